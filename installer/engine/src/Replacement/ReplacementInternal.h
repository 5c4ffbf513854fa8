// Shared internals of the replacement installers.
#pragma once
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

// IsTrustedChain (Trust.h) over the whole path of the product's replacement and its bundle.
[[nodiscard]] bool IsRunnableReplacement(const std::string& productCode, std::string* why);

// The process-wide state of the replacement: chosen at start-up, the quitting flag.
extern std::atomic<bool> replacementChosen;
extern std::atomic<bool> replacementQuitting;

}  // namespace Corvanta::Installer::Internal
