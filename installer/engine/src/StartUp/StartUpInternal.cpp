/*
 * Gives start-up its bundle path, its way of filling the data tables and its failure boxes. A
 * bundle path set by tests is kept under a lock and, while it is not empty, is returned before the
 * system is asked.
 */
#include "StartUp/StartUpInternal.h"

#include <mutex>

#include "Corvanta/Installer/Engine/Test/StartUpTesting.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/System.h"

namespace Corvanta::Installer {
namespace {

struct BundleOverride {
  std::mutex mutex;
  std::string path;  // guarded by mutex
};

// Built on the first call, which C++ makes thread-safe, so it does not depend on the order of
// static initialisation.
BundleOverride& Override() {
  static BundleOverride value;
  return value;
}

}  // namespace

void Testing::SetMainBundlePath(const std::string& path) {
  std::lock_guard<std::mutex> hold(Override().mutex);
  Override().path = path;
}

std::string StartUp::MainBundlePath() {
  {
    std::lock_guard<std::mutex> hold(Override().mutex);
    if (!Override().path.empty()) return Override().path;
  }
  char bundle[4096];
  if (!System::GetMainBundlePath(bundle, int32_t(sizeof bundle))) return "";
  return bundle;
}

// An external file replaces the archive's file altogether: when it fails to load, its status is
// returned and the archive is not tried. Option 0 means that no external file can be named.
InstallerStatus StartUp::LoadDataFile(SymbolTable& table, const char* element, bool clearFirst, int32_t option,
                                      ArchiveHandle archive, const char* name, bool optional) {
  SymbolTableParser parser(table, element, clearFirst);
  const std::string external = option > 0 ? InstallerGetOption(option) : "";
  if (!external.empty()) return parser.LoadFromFile(external.c_str());
  return parser.LoadFromPath(archive, name, optional);
}

void StartUp::ShowFailure(const std::vector<InstallerStatus>& statuses, const std::string& heading,
                          const std::string& button) {
  (void)ShowMessages(statuses, heading.c_str(), button.c_str(), nullptr, 1);  // one button: nothing to decide
}

void StartUp::ShowLocalizedFailure(const std::vector<InstallerStatus>& statuses) {
  ShowFailure(statuses, FormatLocalizedString("{UnableToStartUp}"), FormatLocalizedString("{OK}"));
}

}  // namespace Corvanta::Installer
