// Test hooks of the registry emulation.
#pragma once
#include <string>

namespace Corvanta::Installer::Registry::Testing {

// The next access looks the preferences and shared folders up again (after a test changed them).
void ForgetFolders();
// Empties the value table and the record of files read, writing nothing.
void DiscardTables();

struct ValueCopy {
  int type = 0;  // 0 none or empty, 1 number, 2 string, 3 bytes
  int number = 0;
  std::string bytes;
};
// The value in the table under a table key ("Current User\Software\Game\InstallPath"), without
// loading any file.
ValueCopy PeekValue(const std::string& tableKey);

}  // namespace Corvanta::Installer::Registry::Testing
