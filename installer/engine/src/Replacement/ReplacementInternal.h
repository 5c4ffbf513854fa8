// Shared internals of the replacement installers.
#pragma once
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <vector>

namespace Corvanta::Installer::Internal {

// Components 1 and 2 below the shared folder, and the bundle's name.
inline constexpr char kReplacementCompany[] = "Corvanta Entertainment";
inline constexpr char kReplacementsFolder[] = "InstallerReplacements";
inline constexpr char kReplacementBundle[] = "Installer.app";

// The shared user-data folder without a final '/'; false when it cannot be found.
[[nodiscard]] bool GetSharedFolder(std::string* out);
// The path made of the folder and the components, each joined with one separator; false when it
// does not fit into a path buffer of 1024 bytes.
[[nodiscard]] bool JoinComponents(const std::string& folder, const std::vector<std::string>& components,
                                  std::string* out);

// What lstat says of a path; tests that cannot give files away replace it (ReplacementTesting.h).
using FileFactsSource = bool (*)(const std::string& path, struct stat* out);
FileFactsSource GetFileFactsSource();
void SetFileFactsSource(FileFactsSource source);

// Whether the folder and the components below it, each as far as it exists, belong to root or to
// the user the installer runs for and are writable by no one else; with wholeTree the last one
// must exist and everything inside it must pass too, links refused. *why says what failed.
[[nodiscard]] bool IsTrustedChain(const std::string& sharedFolder, const std::vector<std::string>& components,
                                  bool wholeTree, std::string* why);

// IsTrustedChain over the whole path of the product's replacement and its bundle.
[[nodiscard]] bool IsRunnableReplacement(const std::string& productCode, std::string* why);

// The process-wide state of the replacement: chosen at start-up, the quitting flag.
extern std::atomic<bool> replacementChosen;
extern std::atomic<bool> replacementQuitting;

// Forgets the chosen replacement and the log path, for a second start-up in one process.
void ResetReplacementState();

}  // namespace Corvanta::Installer::Internal
