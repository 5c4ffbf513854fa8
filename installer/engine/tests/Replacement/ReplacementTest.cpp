// Replacement installers: the hand-over at start-up, the ownership checks, the arguments and the
// launch at quit.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Corvanta/Installer/Engine/Replacement.h"
#include "Corvanta/Installer/Engine/Test/ReplacementTesting.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/Foundation/Test/TrustTesting.h"
#include "Corvanta/Installer/Foundation/Version.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/LogTesting.h"
#include "Corvanta/Test/TempDir.h"

namespace ReplacementTests {
namespace {

using namespace Corvanta;
using namespace Corvanta::Installer;

// The one path whose owner the fake reports as another user; everything else as lstat says.
std::string plantedPath;
// Looks at the path itself, as lstat does, so a link is reported as a link and not as its target.
// The path must match plantedPath character for character, and an empty plantedPath matches no
// file. Faking the owner here spares the tests a chown, which needs special rights.
bool PlantedFacts(const std::string& path, struct stat* out) {
  if (::lstat(path.c_str(), out) != 0) return false;
  if (path == plantedPath) out->st_uid = 4242;
  return true;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The engine keeps its symbols, bundle path, chosen replacement, logs and bridge outside the
// fixture, so SetUp and TearDown both reset them and no test inherits from the one before.
class ReplacementTest : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    // Just the name: the folder comes into being when Plant makes the bundle below it, and one
    // test points the variable elsewhere before anything is made.
    shared = temp.Join("shared");
    ::setenv("CORVANTA_SHARED_DIR", shared.c_str(), 1);
    System::SetLogFolderOverride(temp.MakeFolder("logs").c_str());
    Log::Testing::Reset();
    Installer::Testing::ResetReplacementState();
    Installer::SetBridge(&bridge);
    Symbols.Clear();
    InstallerProductDefs.Clear();
    // These two codes must agree with the "/GRV2/enUS/" that BundleUnder builds, or no planted
    // bundle would be found.
    Symbols.Set("ProductCode", "GRV2");
    InstallerProductDefs.Set("LocCode", "enUS");
    ResetBootstrapValues();
    // BuildReplacementArguments adds this path as "--path=". Its spaces also show whether an
    // argument survives the launch in one piece.
    SetBundlePath("/opt/Gravok II Installer.app");
    GetInstallLog().ClearInstallLog();
    ownVersion = Installer::Version::GetOwnVersion().ToString();
  }
  void TearDown() override {
    // A failed ASSERT leaves a test before its own clean-up, so the faked owner is taken away here
    // as well.
    Installer::Testing::SetTrustFileFacts(nullptr);
    plantedPath.clear();
    // The bridge is a member and dies with the fixture; the engine must let go of the pointer
    // first.
    Installer::SetBridge(nullptr);
    // Closes the log while its folder is still in place and the override still names it.
    Log::Testing::Reset();
    Installer::Testing::ResetReplacementState();
    System::SetLogFolderOverride("");
    ::unsetenv("CORVANTA_SHARED_DIR");
    ResetBootstrapValues();
    Symbols.Clear();
    InstallerProductDefs.Clear();
    GetInstallLog().ClearInstallLog();
  }

  std::string Replacements() const { return shared + "/Corvanta Entertainment/InstallerReplacements"; }
  // The version here is the folder name under which the bundle is filed. It is independent of the
  // version that the bundle's Info.plist states.
  std::string BundleUnder(const std::string& version) const {
    return Replacements() + "/GRV2/enUS/" + version + "/Installer.app";
  }

  // A replacement bundle of the given version (no Info.plist for null) whose program writes its
  // arguments, one per line, to the file "launched".
  std::string Plant(const std::string& filedUnder, const char* version = "7.0.0.1") {
    const std::string bundle = BundleUnder(filedUnder);
    // The TempDir helpers take paths relative to their root, so the root and the slash after it
    // are cut off: with the root "/tmp/x", "/tmp/x/shared/a" loses 7 characters and becomes
    // "shared/a".
    temp.MakeFolder(bundle.substr(temp.Path().size() + 1) + "/Contents/MacOS");
    if (version)
      temp.WriteFile(bundle.substr(temp.Path().size() + 1) + "/Contents/Info.plist",
                     std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>CFBundleExecutable</key><string>Installer</string>"
                                 "<key>CorvantaFileVersion</key><string>") +
                         version + "</string></dict></plist>\n");
    // Also the start of the walk below, which drops one path part at a time and ends once the path
    // is shorter than the shared folder's, so that folder gets its mode too.
    const std::string program = bundle + "/Contents/MacOS/Installer";
    // The script writes to "launched.part" and then renames it, so a test that waits for
    // "launched" cannot read a half-written file.
    temp.WriteFile(program.substr(temp.Path().size() + 1),
                   "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + temp.Join("launched.part") + "'\nmv '" +
                       temp.Join("launched.part") + "' '" + temp.Join("launched") + "'\n");
    // Only the owner may write anywhere on the way, whatever the umask gave.
    for (std::string path = program; path.size() >= shared.size(); path = path.substr(0, path.find_last_of('/')))
      ::chmod(path.c_str(), 0755);
    ::chmod((bundle + "/Contents/Info.plist").c_str(), 0644);
    return bundle;
  }

  // Gives an empty string when nothing was logged, which some tests check for.
  std::string ReplacementLogText() {
    Log::Testing::Reset();  // closes, and so flushes, the log
    std::string path = GetReplacementLogPath();
    // A relative path is the log beside the installer; SetUp's override sends it to the "logs"
    // folder of the temporary directory.
    if (path[0] != '/') path = temp.Join("logs/" + path);
    return Corvanta::Test::TempDir::ReadFile(path);
  }

  std::string shared;
  std::string ownVersion;
  Corvanta::Test::RecordingBridge bridge;
};

TEST_F(ReplacementTest, HandsOverToTheReplacementFiledUnderItsOwnVersion) {
  const std::string bundle = Plant(ownVersion);
  EXPECT_EQ(GetReplacementInstallerPath("GRV2"), bundle);
  EXPECT_TRUE(TryLaunchReplacementInstaller());
  EXPECT_TRUE(Installer::Testing::ReplacementChosen());
  EXPECT_EQ(bridge.Calls("RequestQuit").size(), 1u);
  const std::string line = "Launching replacement installer version '7.0.0.1' at '" + bundle + "'.";
  EXPECT_TRUE(Contains(ReplacementLogText(), line + "\n"));
  EXPECT_EQ(GetReplacementLogPath(), Replacements() + "/InstallerReplacement.log");
  EXPECT_FALSE(GetInstallLog().IsInstallLogEmpty());
}

TEST_F(ReplacementTest, AReplacementFiledUnderAnotherVersionIsNotFound) {
  Installer::Version::FileVersion next = Installer::Version::GetOwnVersion();
  next[3] += 1;
  Plant(next.ToString());
  EXPECT_FALSE(TryLaunchReplacementInstaller());
  EXPECT_TRUE(bridge.Calls("RequestQuit").empty());
  EXPECT_TRUE(Contains(ReplacementLogText(), "No local replacement installer.\n"));
}

TEST_F(ReplacementTest, WithoutASharedFolderNothingIsFoundAndTheLogGoesBesideTheInstaller) {
  // A plain file stands where a parent folder is needed, so making the shared folder fails
  // whatever rights the test runs with.
  temp.WriteFile("plain", "");
  ::setenv("CORVANTA_SHARED_DIR", temp.Join("plain/shared").c_str(), 1);  // cannot be made
  EXPECT_EQ(GetReplacementFolder("GRV2", "enUS"), "");
  EXPECT_FALSE(TryLaunchReplacementInstaller());
  EXPECT_EQ(GetReplacementLogPath(), "InstallerReplacement.log");
  EXPECT_TRUE(Contains(ReplacementLogText(), "No local replacement installer.\n"));
}

// The order is the ProductCode symbol, then ProductTypeCode from the product definitions, then an
// empty string.
TEST_F(ReplacementTest, ProductCodeComesFromTheSymbolsFirst) {
  InstallerProductDefs.Set("ProductTypeCode", "TYPE");
  EXPECT_EQ(GetReplacementProductCode(), "GRV2");
  Symbols.Set("ProductCode", "");
  EXPECT_EQ(GetReplacementProductCode(), "") << "defined but empty still wins";
  // With a bundle in place, the failure to find one comes from the empty code and not from an
  // empty folder.
  Plant(ownVersion);
  EXPECT_FALSE(FindReplacementInstaller());
  EXPECT_EQ(ReplacementLogText(), "") << "no search, no log entry";
  Symbols.Clear();
  EXPECT_EQ(GetReplacementProductCode(), "TYPE");
  InstallerProductDefs.Clear();
  EXPECT_EQ(GetReplacementProductCode(), "");
}

// Both codes become parts of a path: ".." would climb out of the replacements folder, and a
// separator would add levels to it. The last check shows that ordinary codes still give a folder.
TEST_F(ReplacementTest, CodesThatAreNoFolderNameFindNothing) {
  for (const char* code : {"..", "GRV2/../..", "a\\b"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(GetReplacementFolder(code, "enUS"), "");
    EXPECT_EQ(GetReplacementFolder("GRV2", code), "");
  }
  EXPECT_EQ(GetReplacementFolder("GRV2", "enUS"), Replacements() + "/GRV2/enUS");
}

TEST_F(ReplacementTest, ABundleWithoutAReadableVersionIsIgnoredSilently) {
  Plant(ownVersion, nullptr);
  EXPECT_FALSE(TryLaunchReplacementInstaller());
  // Neither the "Ignoring" line nor the "No local replacement installer." line is written in this
  // case.
  EXPECT_EQ(ReplacementLogText(), "");
}

TEST_F(ReplacementTest, AReplacementSomeoneElseCouldHavePlantedIsLoggedAndIgnored) {
  // The "V" in a path stands for the installer's own version, known only at run time. The log
  // moves beside the installer when the fault is in the shared folder or the replacements folder,
  // since the log's usual place is directly inside the latter; a fault further down leaves it
  // there.
  struct Case {
    const char* name;
    std::string relative;  // below the shared folder ("" for the shared folder itself)
    enum { kOtherOwner, kWritableByGroup, kWritableByAll, kLink } how;
    // The log stays out of a folder that someone else could point at another file.
    bool logBesideTheInstaller = false;
  } cases[] = {
      {"bundle of another user", "Corvanta Entertainment/InstallerReplacements/GRV2/enUS/V/Installer.app",
       Case::kOtherOwner},
      {"folder of another user on the way", "Corvanta Entertainment/InstallerReplacements/GRV2", Case::kOtherOwner},
      {"program of another user", "Corvanta Entertainment/InstallerReplacements/GRV2/enUS/V/Installer.app/Contents/MacOS/Installer",
       Case::kOtherOwner},
      {"shared folder that everyone can write to", "", Case::kWritableByAll, true},
      {"replacements folder of another user", "Corvanta Entertainment/InstallerReplacements", Case::kOtherOwner, true},
      {"version folder that everyone can write to", "Corvanta Entertainment/InstallerReplacements/GRV2/enUS/V",
       Case::kWritableByAll},
      {"program that the group can write to", "Corvanta Entertainment/InstallerReplacements/GRV2/enUS/V/Installer.app/Contents/MacOS/Installer",
       Case::kWritableByGroup},
      {"link inside the bundle", "Corvanta Entertainment/InstallerReplacements/GRV2/enUS/V/Installer.app/Contents/MacOS/Installer",
       Case::kLink},
      {"bundle that is a link", "Corvanta Entertainment/InstallerReplacements/GRV2/enUS/V/Installer.app", Case::kLink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left open modes or a link in the tree, and Plant would write
    // through that link.
    Corvanta::Test::TempDir::RemoveTree(shared);
    Log::Testing::Reset();
    Installer::Testing::ResetReplacementState();
    bridge.ClearCalls();
    const std::string bundle = Plant(ownVersion);
    std::string relative = c.relative;
    if (size_t at = relative.find("/V"); at != std::string::npos) relative.replace(at + 1, 1, ownVersion);
    const std::string path = relative.empty() ? shared : shared + "/" + relative;
    switch (c.how) {
      case Case::kOtherOwner:
        plantedPath = path;
        // The other cases change the disk itself and are judged by its real facts.
        Installer::Testing::SetTrustFileFacts(PlantedFacts);
        break;
      case Case::kWritableByGroup:
        ASSERT_EQ(::chmod(path.c_str(), 0775), 0);
        break;
      case Case::kWritableByAll:
        ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
        break;
      case Case::kLink: {
        // The real thing moves aside; a link to it takes its place.
        ASSERT_EQ(::rename(path.c_str(), (path + ".real").c_str()), 0);
        // The target is left unchanged, so a check that followed the link would find nothing to
        // refuse.
        ASSERT_EQ(::symlink((path + ".real").c_str(), path.c_str()), 0);
        break;
      }
    }
    EXPECT_FALSE(TryLaunchReplacementInstaller());
    EXPECT_TRUE(bridge.Calls("RequestQuit").empty());
    // A refused replacement must not stay chosen, or quitting would still start it.
    EXPECT_FALSE(LaunchReplacementInstaller());
    // The line names the bundle even when the fault lies in a folder above it or a file inside it.
    EXPECT_TRUE(Contains(ReplacementLogText(), "Ignoring replacement installer at '" + bundle + "'"))
        << ReplacementLogText();
    EXPECT_EQ(GetReplacementLogPath()[0] != '/', c.logBesideTheInstaller) << GetReplacementLogPath();
    Installer::Testing::SetTrustFileFacts(nullptr);
  }
}

// The program's own name is dropped and the rest is joined with line breaks, so "b c" remains one
// argument without its quotes. A path already given, in capitals or not, keeps the bundle path
// from being added.
TEST_F(ReplacementTest, ArgumentsAreTheProcessArgumentsWithoutQuotesAndThePath) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* bundle;
    std::string text;
  } cases[] = {
      {"quotes removed, path added", {"installer", "a", "\"b c\"", "d"}, "/opt/G.app",
       "a\nb c\nd\n--path=/opt/G.app"},
      {"a path in capitals counts", {"installer", "--PATH=/x"}, "/opt/G.app", "--PATH=/x"},
      {"no arguments", {"installer"}, "/opt/G.app", "--path=/opt/G.app"},
      {"no bundle path", {"installer", "a"}, "", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBundlePath(c.bundle);
    EXPECT_EQ(BuildReplacementArguments(c.arguments), c.text);
  }
}

TEST_F(ReplacementTest, QuitLaunchesTheChosenReplacementWithTheArguments) {
  Plant(ownVersion);
  EXPECT_FALSE(LaunchReplacementInstaller()) << "none chosen yet";
  ASSERT_TRUE(TryLaunchReplacementInstaller());
  ASSERT_TRUE(LaunchReplacementInstaller());
  const std::string launched = temp.Join("launched");
  // The launch returns without waiting for the program, so this polls for its file, for at least
  // 10 seconds (1000 times 10 ms) before giving up.
  for (int i = 0; i < 1000 && !Corvanta::Test::TempDir::Exists(launched); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The script ends each argument with a line break, while the built text has them just between
  // arguments, hence the one added. The bundle path from SetUp ensures there is at least one
  // argument.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(launched), BuildReplacementArguments() + "\n");
}

TEST_F(ReplacementTest, QuitChecksTheReplacementAgainAndLogsAFailedLaunch) {
  const std::string bundle = Plant(ownVersion);
  ASSERT_TRUE(TryLaunchReplacementInstaller());
  ASSERT_EQ(::chmod(bundle.c_str(), 0777), 0);
  EXPECT_FALSE(LaunchReplacementInstaller()) << "changed since it was found";
  // Puts the mode back so that the second attempt passes the ownership check and fails at the
  // start of the program. The refusal before it has not dropped the choice.
  ASSERT_EQ(::chmod(bundle.c_str(), 0755), 0);
  ASSERT_EQ(::unlink((bundle + "/Contents/MacOS/Installer").c_str()), 0);
  EXPECT_FALSE(LaunchReplacementInstaller());
  const std::string log = ReplacementLogText();
  EXPECT_TRUE(Contains(log, "Ignoring replacement installer at '" + bundle + "'")) << log;
  EXPECT_TRUE(Contains(log, "Failed to launch replacement installer from '" + bundle + "'.\n")) << log;
}

// The installer that chose a replacement shows nothing more and ends: why the replacement did not
// take over must reach the user, on the standard error stream.
TEST_F(ReplacementTest, AReplacementThatDoesNotStartSaysWhyOnTheErrorStream) {
  const std::string bundle = Plant(ownVersion);
  ASSERT_TRUE(TryLaunchReplacementInstaller());
  const std::string program = bundle + "/Contents/MacOS/Installer";
  // One choice, made above, serves the whole table. Each case sets the bundle's mode afresh, and
  // the case that deletes the program must come last because nothing plants it again.
  struct Case {
    const char* name;
    mode_t bundleMode;
    mode_t programMode;  // 0: no program
    const char* said;
  } cases[] = {
      {"changed since it was found", 0777, 0755, "Ignoring replacement installer at '"},
      {"not executable", 0755, 0644, "Failed to launch replacement installer from '"},
      {"no program", 0755, 0, "Failed to launch replacement installer from '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chmod(bundle.c_str(), c.bundleMode), 0);
    if (c.programMode) {
      ASSERT_EQ(::chmod(program.c_str(), c.programMode), 0);
    } else {
      ASSERT_EQ(::unlink(program.c_str()), 0);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LaunchReplacementInstaller());
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The expected text ends with the opening quote, so the bundle path and the closing quote
    // complete it.
    EXPECT_TRUE(Contains(said, c.said + bundle + "'")) << said;
    EXPECT_EQ(said.back(), '\n');
    // A message with no reason would end in "'." and a line break, 3 characters beyond the text
    // and the path. Asking for more than 4 means at least two further characters must be there.
    EXPECT_GT(said.size(), std::string(c.said).size() + bundle.size() + 4) << "no reason given: " << said;
  }
}

}  // namespace
}  // namespace ReplacementTests
