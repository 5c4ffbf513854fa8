#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Corvanta/Installer/Paths.h"
#include "Corvanta/Installer/Registry.h"
#include "Corvanta/Test/TempDir.h"
#include "Registry/RegistryTesting.h"

namespace Corvanta::Installer {
namespace {

std::string Internal(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

class RegistryPaths : public Test::TempDirTest {
 protected:
  void SetUp() override {
    ::setenv("CORVANTA_HOME", temp.Join("home").c_str(), 1);
    ::setenv("CORVANTA_SHARED_DIR", temp.Join("shared").c_str(), 1);
    Registry::Testing::ForgetFolders();
    Registry::Testing::DiscardTables();
  }
  void TearDown() override {
    Registry::Testing::DiscardTables();
    Registry::Testing::ForgetFolders();
    ::unsetenv("CORVANTA_HOME");
    ::unsetenv("CORVANTA_SHARED_DIR");
  }
  static void Save(const char* name, const std::string& value, int root = kRegistryRootCurrentUser) {
    ASSERT_TRUE(SRegSaveString("Software\\Game", name, root, value.c_str()));
  }
};

TEST_F(RegistryPaths, OnlyExistingPathsComeBackInInternalForm) {
  const std::string folder = temp.MakeFolder("Games/Gravok");
  const std::string file = temp.WriteFile("Games/Gravok/game.exe", "x");
  std::string longer = folder, tooLong = folder;
  while (longer.size() < 1100) longer += "/.";
  while (tooLong.size() < 4200) tooLong += "/.";
  Save("Folder", folder);
  Save("FolderInInternalForm", Internal(folder) + "\\");
  Save("File", file);
  Save("Missing", temp.Join("Games/Other"));
  Save("Long", longer);
  Save("TooLong", tooLong);
  ASSERT_TRUE(SRegSaveNumber("Software\\Game", "Number", kRegistryRootCurrentUser, 7));
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"Folder", Internal(folder) + "\\"},
      {"FolderInInternalForm", Internal(folder) + "\\"},
      {"File", Internal(file)},
      {"Missing", ""},
      {"Long", Internal(longer) + "\\"},  // whole, not cut to a shorter path that exists too
      {"TooLong", ""},
      {"Number", ""},
      {"Absent", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadRegistryPath("Software\\Game", c.name, kRegistryRootCurrentUser), c.path);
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
  Save("MachineGone", temp.Join("gone"), kRegistryRootLocalMachine);
  Save("MachineGone", user);
  EXPECT_EQ(ReadRegistryPathAnyRoot("Software\\Game", "Both"), Internal(machine) + "\\");
  EXPECT_EQ(ReadRegistryPathAnyRoot("Software\\Game", "UserOnly"), Internal(user) + "\\");
  EXPECT_EQ(ReadRegistryPathFromSpecAnyRoot("Software\\Game\\MachineGone"), Internal(user) + "\\");
  EXPECT_EQ(ReadRegistryPathFromSpecAnyRoot("Software\\Game\\Nothing"), "");
}

}  // namespace
}  // namespace Corvanta::Installer
