// A fixture that points the registry emulation at a private home and shared folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Test/RegistryTesting.h"
#include "Corvanta/Test/TempDir.h"
#include "Support/TestHelpers.h"

namespace Corvanta::Installer::RegistryTest {

using TestHelpers::EntriesOf;
using TestHelpers::ModeOf;

// Each test gets its own temporary folder, but the registry's table and its remembered folders
// belong to the whole process, so they are reset both before and after a test.
class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("CORVANTA_HOME", temp.Join("home").c_str(), 1);
    ::setenv("CORVANTA_SHARED_DIR", temp.Join("shared").c_str(), 1);
    // Must follow the two setenv calls: folders looked up earlier would otherwise stay in use and
    // the test would work in another test's files.
    Registry::Testing::ForgetFolders();
    Registry::Testing::DiscardTables();
  }
  void TearDown() override {
    // Drops values that a test saved but did not flush, so that no later flush writes them.
    Registry::Testing::DiscardTables();
    Registry::Testing::ForgetFolders();
    ::unsetenv("CORVANTA_HOME");
    ::unsetenv("CORVANTA_SHARED_DIR");
  }

  std::string UserFile(const std::string& component) const {
    return temp.Join("home/.config/com.corvanta." + component + ".prefs");
  }
  std::string SharedFile(const std::string& component) const {
    return temp.Join("shared/Corvanta/com.corvanta." + component + ".prefs");
  }
  std::string WriteUserFile(const std::string& component, const std::string& contents) const {
    // The folder is made first because a fresh temporary home has no .config yet.
    temp.MakeFolder("home/.config");
    return temp.WriteFile("home/.config/com.corvanta." + component + ".prefs", contents);
  }
  std::string WriteSharedFile(const std::string& component, const std::string& contents) const {
    temp.MakeFolder("shared/Corvanta");
    return temp.WriteFile("shared/Corvanta/com.corvanta." + component + ".prefs", contents);
  }
  // The table forgets everything, so that the next read comes from the files.
  static void Reload() { Registry::Testing::DiscardTables(); }

  // Returns the text "<missing>" when the read fails. A caller that must tell this from a stored
  // value of the same text passes found. Values of 4096 bytes or more arrive cut.
  static std::string ReadString(const char* key, const char* name, int root, bool* found = nullptr) {
    char buffer[4096] = "";
    bool ok = SRegReadString(key, name, root, buffer, sizeof buffer);
    if (found) *found = ok;
    return ok ? buffer : "<missing>";
  }

  Corvanta::Test::TempDir temp;
};

}  // namespace Corvanta::Installer::RegistryTest
