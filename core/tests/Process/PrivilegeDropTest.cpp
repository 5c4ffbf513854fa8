// Running as root for a user (sudo, pkexec): programs start as that user, not as root.
#include <pwd.h>

#include "Corvanta/Error.h"
#include "Corvanta/Platform/Authorization.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/SystemTesting.h"
#include "Process/ProcessFixture.h"
#include "System/SystemTestSupport.h"

namespace Corvanta::Process::Test {
namespace {

class PrivilegeDropTest : public ProcessTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "starting programs as another user needs root";
    ProcessTest::SetUp();
    passwd* entry = getpwnam("nobody");
    if (!entry) GTEST_SKIP() << "no user nobody";
    nobody = entry->pw_uid;
    nobodyGroup = entry->pw_gid;
    // The user must reach the helper and have a folder to write into.
    chmod(root.c_str(), 0755);
    out = root + "/out";
    std::filesystem::create_directory(out);
    ASSERT_EQ(chown(out.c_str(), nobody, nobodyGroup), 0);
  }

  // The ids the helper ran with, as "uid gid euid egid".
  std::string IdsOf(const std::function<bool(const std::string& idsFile)>& launch) {
    std::string file = out + "/ids-" + std::to_string(++runs);
    if (!launch(file)) return "not started";
    return ReadFile(file);
  }

  uid_t nobody = 0;
  gid_t nobodyGroup = 0;
  std::string out;
  int runs = 0;
};

TEST_F(PrivilegeDropTest, EveryOrdinaryRouteStartsTheProgramAsTheInvokingUser) {
  const std::string expected = std::to_string(nobody) + " " + std::to_string(nobodyGroup) + " " +
                               std::to_string(nobody) + " " + std::to_string(nobodyGroup) + "\n";
  std::string uid = std::to_string(nobody), gid = std::to_string(nobodyGroup);
  auto task = [&](const std::string& file) {
    LaunchOptions options = TaskOptions({"--ids", file.c_str()});
    options.wait = 1;
    LaunchResult result;
    return LaunchEx(executable.c_str(), &options, &result) && result.state.load() == kStateFinished;
  };
  auto shortForm = [&](const std::string& file) {
    return LaunchWithArguments(bundle.c_str(), ("--ids\n" + file).c_str(), nullptr, 0, 0, nullptr, 1);
  };
  auto application = [&](const std::string& file) {
    LaunchOptions options;
    options.arguments = {"--ids", file.c_str()};
    options.privilegeMode = 1;
    options.wait = 1;
    LaunchResult result;
    return LaunchEx(executable.c_str(), &options, &result);
  };
  {
    ScopedEnvironment sudo("SUDO_UID", uid.c_str()), group("SUDO_GID", gid.c_str());
    EXPECT_EQ(IdsOf(task), expected);
    EXPECT_EQ(IdsOf(shortForm), expected);  // privilege mode 0 does not ask for rights for a user
    EXPECT_EQ(IdsOf(application), expected);
  }
  {
    ScopedEnvironment pkexec("PKEXEC_UID", uid.c_str());  // the group comes from the passwd entry
    EXPECT_EQ(IdsOf(task), expected);
  }
}

// Only an instance of the user the program would run as can take a request: another user's
// program at the same path is no reason to start nothing.
TEST_F(PrivilegeDropTest, ReuseConsidersOnlyInstancesOfTheSameUser) {
  std::string uid = std::to_string(nobody), gid = std::to_string(nobodyGroup);
  struct Case {
    const char* name;
    bool instanceAsUser;  // the running instance: nobody's, else root's
    bool launchForUser;   // the launcher acts for nobody, else for itself
  } cases[] = {{"another user's instance", true, false}, {"root's instance, launching for a user", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchResult running;
    {
      std::optional<ScopedEnvironment> sudo, group;
      if (c.instanceAsUser) {
        sudo.emplace("SUDO_UID", uid.c_str());
        group.emplace("SUDO_GID", gid.c_str());
      }
      LaunchOptions first = TaskOptions({"--sleep", "5000"});
      ASSERT_TRUE(LaunchEx(executable.c_str(), &first, &running));
    }
    std::string link = "/proc/" + std::to_string(running.processId.load()) + "/exe";
    ASSERT_TRUE(WaitUntil([&] {
      std::error_code ignored;
      return std::filesystem::read_symlink(link, ignored) == executable;
    }));

    std::string written = out + "/second-" + std::to_string(++runs);
    std::optional<ScopedEnvironment> sudo, group;
    if (c.launchForUser) {
      sudo.emplace("SUDO_UID", uid.c_str());
      group.emplace("SUDO_GID", gid.c_str());
    }
    LaunchOptions options;
    options.arguments = {"--write", written.c_str()};
    options.privilegeMode = 1;
    options.reuse = 1;
    options.wait = 1;
    LaunchResult reused;
    EXPECT_TRUE(LaunchEx(bundle.c_str(), &options, &reused));
    EXPECT_EQ(reused.state.load(), kStateFinished);
    EXPECT_TRUE(std::filesystem::exists(written));  // a second instance ran
    kill(running.processId.load(), SIGKILL);
    StopMonitor(&running);
    // The next case must not meet this instance while it is still dying.
    EXPECT_TRUE(WaitUntil([&] {
      std::error_code ignored;
      return std::filesystem::read_symlink(link, ignored).empty();
    }));
  }
}

// Where programs cannot get their arguments directly, one started as the invoking user finds what
// its launcher, running as root, saved for it. The program is this test binary, reporting in
// another test what it found.
TEST_F(PrivilegeDropTest, AProgramStartedAsTheUserFindsItsSavedArguments) {
  std::string temporary = root + "/tmp";
  ASSERT_TRUE(std::filesystem::create_directory(temporary));
  ASSERT_EQ(chmod(temporary.c_str(), 0755), 0);
  std::string probe = SystemTest::MakeBundle(root, "Probe", std::filesystem::read_symlink("/proc/self/exe"));
  ASSERT_FALSE(probe.empty());
  std::string report = out + "/report";
  std::string uid = std::to_string(nobody), gid = std::to_string(nobodyGroup);
  ScopedEnvironment temporaryFolder("TMPDIR", temporary.c_str()), filter("GTEST_FILTER", "SystemChild.Report"),
      reportFile("CORVANTA_SYSTEM_CHILD_REPORT", report.c_str()), sudo("SUDO_UID", uid.c_str()),
      group("SUDO_GID", gid.c_str());
  System::Testing::SetOpenApplicationAvailable(false);
  LaunchOptions options;
  options.arguments = {"-from\n\nsaved"};
  options.privilegeMode = 1;
  options.wait = 1;
  options.timeout = 120ull * Time::kNsPerSecond;
  LaunchResult result;
  bool started = LaunchEx((root + "/Probe.app").c_str(), &options, &result);
  System::Testing::SetOpenApplicationAvailable(true);
  ASSERT_TRUE(started);
  EXPECT_EQ(result.state.load(), kStateFinished);
  std::string text = ReadFile(report);
  EXPECT_NE(text.find("saved=-from\nsaved\n"), std::string::npos) << text;
  // The user's own folder and file, as the user's programs expect them.
  struct stat folder {}, file {};
  std::string userFolder = temporary + "/corvanta-" + uid;
  ASSERT_EQ(lstat(userFolder.c_str(), &folder), 0);
  EXPECT_EQ(folder.st_uid, nobody);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  char name[64];
  std::snprintf(name, sizeof name, "/com.corvanta.core.arguments-%08X%08X.plist", 0u, unsigned(getpid()));
  ASSERT_EQ(lstat((userFolder + name).c_str(), &file), 0);
  EXPECT_EQ(file.st_uid, nobody);
}

TEST_F(PrivilegeDropTest, AskingForRightsKeepsRoot) {
  Platform::SetAuthorizationProvider(nullptr);  // the system's: as root the rights are there
  std::string uid = std::to_string(nobody);
  ScopedEnvironment sudo("SUDO_UID", uid.c_str());
  std::string file = root + "/ids";
  LaunchOptions options;
  options.arguments = {"--ids", file.c_str()};
  options.privilegeMode = kPrivilegeAdministrator;
  options.wait = 1;
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  EXPECT_EQ(ReadFile(file), "0 0 0 0\n");
}

TEST_F(PrivilegeDropTest, AnIncompleteIdentityStartsNothing) {
  std::string file = out + "/ids";
  const std::pair<const char*, const char*> cases[] = {{"SUDO_UID", "65534x"}, {"PKEXEC_UID", "4000000"}};
  for (const auto& [name, value] : cases) {
    ScopedEnvironment variable(name, value);  // 4000000 has no passwd entry and so no group
    LaunchOptions options = TaskOptions({"--ids", file.c_str()});
    options.wait = 1;
    LaunchResult result;
    EXPECT_FALSE(LaunchEx(executable.c_str(), &options, &result)) << name;
    EXPECT_EQ(result.error.load(), Error::kLaunchStartFailed) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace Corvanta::Process::Test
