/*
 * Checks how file and folder paths are read back from registry values. A stored path is returned
 * only if it exists on disk, in backslash form and, for a folder, with a closing separator;
 * otherwise the result is empty. The values are saved below one key and read by key and name, by a
 * joined spec, or through the variants that try the machine-wide root before the user's.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Test/TempDir.h"
#include "Registry/RegistryTestSupport.h"

namespace Corvanta::Installer {
namespace {

class RegistryPaths : public RegistryTest::RegistryFixture {
 protected:
  // A failed assertion here leaves only this helper; the calling test carries on with its reads.
  static void Save(const char* name, const std::string& value, int root = kRegistryRootCurrentUser) {
    ASSERT_TRUE(SRegSaveString("Software\\Game", name, root, value.c_str()));
  }
};

TEST_F(RegistryPaths, OnlyExistingPathsComeBackInInternalForm) {
  const std::string folder = temp.MakeFolder("Games/Gravok");
  const std::string file = temp.WriteFile("Games/Gravok/game.exe", "x");
  // Every "/." adds two characters and still names the same folder. At about 1100 characters the
  // path can be opened and must come back complete; at about 4200 it is over the 4096 bytes Linux
  // accepts for a path and counts as missing.
  std::string longer = folder, tooLong = folder;
  while (longer.size() < 1100) longer += "/.";
  while (tooLong.size() < 4200) tooLong += "/.";
  Save("Folder", folder);
  Save("FolderInInternalForm", PathToWindows(folder) + "\\");
  Save("File", file);
  Save("Missing", temp.Join("Games/Other"));
  Save("Long", longer);
  Save("TooLong", tooLong);
  ASSERT_TRUE(SRegSaveNumber("Software\\Game", "Number", kRegistryRootCurrentUser, 7));
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"Folder", PathToWindows(folder) + "\\"},
      {"FolderInInternalForm", PathToWindows(folder) + "\\"},
      {"File", PathToWindows(file)},
      {"Missing", ""},
      {"Long", PathToWindows(longer) + "\\"},  // whole, not cut to a shorter path that exists too
      {"TooLong", ""},
      {"Number", ""},
      {"Absent", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadRegistryPath("Software\\Game", c.name, kRegistryRootCurrentUser), c.path);
    // The joined spec splits at its last separator into the same key and name, so both readers
    // must agree on every row.
    EXPECT_EQ(ReadRegistryPathFromSpec((std::string("Software\\Game\\") + c.name).c_str(), kRegistryRootCurrentUser),
              c.path);
  }
}

TEST_F(RegistryPaths, TheMachineWideValueComesFirstThenTheUsers) {
  const std::string machine = temp.MakeFolder("machine");
  const std::string user = temp.MakeFolder("user");
  Save("Both", user);
  Save("Both", machine, kRegistryRootLocalMachine);
  Save("UserOnly", user);
  // The machine-wide value is present but its folder is not. Existence decides, not presence, so
  // the lookup goes on to the user's value.
  Save("MachineGone", temp.Join("gone"), kRegistryRootLocalMachine);
  Save("MachineGone", user);
  EXPECT_EQ(ReadRegistryPathAnyRoot("Software\\Game", "Both"), PathToWindows(machine) + "\\");
  EXPECT_EQ(ReadRegistryPathAnyRoot("Software\\Game", "UserOnly"), PathToWindows(user) + "\\");
  EXPECT_EQ(ReadRegistryPathFromSpecAnyRoot("Software\\Game\\MachineGone"), PathToWindows(user) + "\\");
  EXPECT_EQ(ReadRegistryPathFromSpecAnyRoot("Software\\Game\\Nothing"), "");
}

}  // namespace
}  // namespace Corvanta::Installer
