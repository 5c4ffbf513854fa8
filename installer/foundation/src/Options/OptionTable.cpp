// Reading and setting options by number.
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Test/OptionsTesting.h"
#include "Options/OptionsInternal.h"

namespace Corvanta::Installer {
namespace Options {
// The static is initialised once even when threads race to the first call; table.mutex guards the
// contents from then on.
Table& GetTable() {
  static Table* table = new Table;  // never destroyed: options are read until the process ends
  return *table;
}
}  // namespace Options

namespace {
bool InRange(int32_t number) { return number >= 0 && number < kOptionCount; }
}  // namespace

std::string InstallerGetOption(int32_t number) {
  if (!InRange(number)) return "";
  Options::Table& table = Options::GetTable();
  Lock::ScopedLock lock(table.mutex);
  // The returned copy is made before the lock is released, so a later InstallerSetOption cannot
  // change it.
  return table.values[number];
}

bool InstallerSetOption(const char* value, int32_t number) {
  if (!InRange(number)) return false;
  Options::Table& table = Options::GetTable();
  Lock::ScopedLock lock(table.mutex);
  // Null is stored as an empty string, so InstallerGetOption cannot tell a cleared option from one
  // never set. The patch list is not touched here; the command-line callback fills it.
  table.values[number] = value ? value : "";
  return true;
}

std::vector<std::string> InstallerGetPatchList() {
  Options::Table& table = Options::GetTable();
  Lock::ScopedLock lock(table.mutex);
  return table.patchList;
}

void Testing::ResetOptions() {
  Options::Table& table = Options::GetTable();
  Lock::ScopedLock lock(table.mutex);
  for (std::string& value : table.values) value.clear();
  table.patchList.clear();
  // With this false the next InstallerParseCommandLine parses again instead of returning the
  // stored result.
  table.parsed = false;
  table.parseResult = InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
