// The installer's platform-facing checks around the install folder: where the product is installed
// already, the judgement of a folder chosen as the install folder, and the hooks other platforms
// run at fixed points.
//
// Detection and validation run on the main thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

class VRKArchive;

// The folder of the earlier install that detection looks into ('\' form, trailing '\'):
// "OriginalInstallPath" of Symbols, else the registry's "Gravok II" "InstallPath", a path that
// names a file cut back to its folder; "" without one.
std::string GetEarlierInstallFolder();
// Sets (true) or clears (false) one persistent condition.
using ConditionSetter = std::function<void(const char* name, bool value)>;
// Tests which parts of the product lie in the earlier install folder (GetEarlierInstallFolder) and
// sets "G2Installed", "Installed", "G2MusicInstalled", "G2MoviesInstalled" and "G2CharInstalled".
// Without a folder only the first two are cleared; the others keep their state.
// When the product data names a version file ("InstalledVersionFile", a file name in the install
// folder), the version on its first line (letters, digits, '.', '-', '_'; at most 32) sets
// "InstalledVersion-<version>", and the version condition an earlier detection set is cleared.
void DetectInstalledProduct(const ConditionSetter& setCondition);
// The same on a conditions object (anything with SetCondition(name, flag)).
template <class ConditionsT>
void DetectInstalledProduct(ConditionsT& conditions) {
  DetectInstalledProduct([&conditions](const char* name, bool value) { conditions.SetCondition(name, value); });
}

// a and b joined, cut to 4095 characters.
std::string ConcatStrings(const char* a, const char* b);

// The disc volume search is the foundation's FindVolumeByName (Services.h), which the start-up may
// replace.

// The rule a folder check applies (the engine derives it from the product data).
constexpr int32_t kFolderMustExist = 1;
constexpr int32_t kFolderMustNotExist = 2;
constexpr int32_t kFolderNotInsideEarlier = 3;
constexpr int32_t kFolderNewAndNotInsideEarlier = 4;

// Codes of a folder check.
constexpr int32_t kFolderUsable = 0;
constexpr int32_t kFolderInvalidCharacters = 1;
constexpr int32_t kFolderNotEnoughSpace = 2;
constexpr int32_t kFolderDoesNotExist = 3;
constexpr int32_t kFolderExists = 4;
constexpr int32_t kFolderInsideEarlier = 5;
constexpr int32_t kFolderNotWritable = 7;

// The code (0 to 5, or 7) for the path (either separator) as the install folder; the first
// failing test decides: characters, free space, writability and the immutable flag of the nearest
// existing folder, then the rule.
int32_t ValidateInstallFolder(const char* path, uint64_t requiredBytes, int32_t rule);

class InstallFolderCheck {
 public:
  int32_t Check(const char* path, uint64_t requiredBytes, int32_t rule) {
    code = ValidateInstallFolder(path, requiredBytes, rule);
    return code;
  }
  bool IsValid() const { return code == kFolderUsable; }
  int32_t GetResult() const { return code; }

  int32_t code = kFolderUsable;
};

// The localised message of a code; "" for 0, 6 and unknown codes.
std::string InstallFolderErrorKey(int32_t code);

// Hooks where another platform runs a step; here they have fixed results.
InstallerStatus PlatformBootstrapHook(VRKArchive& archive);                       // OK, archive untouched
bool IsDatasetSelected(const std::vector<std::string>& openDatasets);             // true
int32_t PlatformInstallFolderHook(std::string& folder);                           // 0, folder untouched
// The file whose presence marks a folder as an installation of the product: the install log
// ("{LogFileName}.html" of the product data), which every install writes into its folder. "" when
// the product keeps no log: then the folder itself is what gets tested.
std::string GetInstallMarkerFileName();

}  // namespace Corvanta::Installer
