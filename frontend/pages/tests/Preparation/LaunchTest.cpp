// Launching the programs pages name through the registry emulation.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Test/RegistryTesting.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// These tests store the paths of small shell scripts in the emulated registry, ask the ui to
// launch them by key and value name, and check what the script wrote or which platform calls the
// bridge recorded. The registry's folders are pointed into the temporary folder by environment
// variables, and its tables are discarded before and after each test so that values do not carry
// over. A program must be written and registered before the launch that names it.
class PagesLaunch : public PagesTest {
 protected:
  PagesLaunch() {
    ::setenv("CORVANTA_HOME", temp.Join("home").c_str(), 1);
    ::setenv("CORVANTA_SHARED_DIR", temp.Join("shared").c_str(), 1);
    // This follows the setting of the variables so that folders worked out earlier are not used in
    // their place.
    Installer::Registry::Testing::ForgetFolders();
    Installer::Registry::Testing::DiscardTables();
  }
  ~PagesLaunch() override {
    Installer::Registry::Testing::DiscardTables();
    Installer::Registry::Testing::ForgetFolders();
    ::unsetenv("CORVANTA_HOME");
    ::unsetenv("CORVANTA_SHARED_DIR");
  }
  // A program that writes its arguments, one a line, beside itself.
  std::string Program(const std::string& name) {
    // A name with a folder in it needs that folder made before the file can be written.
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) temp.MakeFolder(name.substr(0, slash));
    // The script writes to a .tmp file and renames it when done, so Output, which polls for the
    // .out file, cannot read half of it.
    const std::string path =
        temp.WriteFile(name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // A failed ASSERT returns from this function only; the test that called it goes on.
  static void Register(const char* value, const std::string& path) {
    ASSERT_TRUE(Installer::SRegSaveString("Software\\Demo", value, Installer::kRegistryRootCurrentUser, path.c_str()));
  }
  // What the program wrote; "" when it did not run within ten seconds.
  static std::string Output(const std::string& program) {
    // The program runs on its own after the launch returns, so its output is waited for in steps
    // of 10 ms.
    for (int i = 0; i < 1000; ++i) {
      std::ifstream in(program + ".out");
      if (in) {
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }
};

TEST_F(PagesLaunch, TheFirstSpecificationThatNamesAProgramIsStarted) {
  const std::string program = Program("Demo \"Game\" Folder/run game.sh");
  Register("Game", program);
  // The missing first specification is passed over, and the second is found although a slash
  // stands before its value name. Arguments are split at line breaks only, so "first argument"
  // arrives as one, and the quotes and spaces in the program's path survive.
  EXPECT_TRUE(InstallerUI::LaunchApplication("Software\\Demo\\Missing,Software\\Demo/Game", "first argument\nsecond"));
  EXPECT_EQ(Output(program), "first argument\nsecond\n");
  EXPECT_EQ(CountOf("ShowErrorSheet"), 0u);
}

TEST_F(PagesLaunch, NothingFoundIsSilent) {
  // A program is registered so that the empty field case means something: if the search went on
  // past the empty field it would find Game and return true.
  Register("Game", Program("run.sh"));
  struct Case {
    const char* name;
    const char* target;
  } cases[] = {
      {"an empty target", ""},
      {"a trailing comma ends the search", "Software\\Demo\\Missing,"},
      {"an empty field before the program", "Software\\Demo\\Missing,,Software\\Demo\\Game"},
      {"nothing names a program", "Software\\Demo\\Missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(InstallerUI::LaunchApplication(c.target, ""));
  }
  EXPECT_EQ(CountOf("ShowErrorSheet"), 0u);
}

TEST_F(PagesLaunch, AProgramThatCannotStartGivesOneMessage) {
  Installer::InstallerLocalization.Set("CouldntOpenFile%s", "Could not open %s.");
  const std::string broken = temp.WriteFile("not a program", "no");  // not executable
  Register("Broken", broken);
  EXPECT_FALSE(InstallerUI::LaunchApplication("Software\\Demo\\Broken", ""));
  // An ASSERT, as the next line reads the first recorded call.
  ASSERT_EQ(CountOf("ShowErrorSheet"), 1u);
  const std::vector<std::string> texts = bridge.Calls("ShowErrorSheet")[0].texts;
  ASSERT_EQ(texts.size(), 4u);  // heading, the one button, none, the message
  EXPECT_EQ(texts[3], "Could not open " + broken + ".");
  EXPECT_EQ(texts[2], "");
}

TEST_F(PagesLaunch, LaunchAndQuitQuitsOnlyWhenStarted) {
  // A delayed launch is left pending first, to show that a failed launch clears it. The failure
  // plays one sound and requests no quit.
  ui.SetDelayedLaunch("Software\\Demo\\Other", "", 5, 6, true);
  ui.LaunchAppAndQuit("Software\\Demo\\Missing", "");
  EXPECT_TRUE(ui.DelayedLaunch().empty());
  EXPECT_FALSE(ui.QuitAfterLaunch());
  EXPECT_EQ(CountOf("SoundPlayNamed"), 1u);
  EXPECT_EQ(CountOf("RequestQuit"), 0u);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
