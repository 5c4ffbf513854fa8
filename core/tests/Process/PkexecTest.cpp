// The system's authorisation provider on its pkexec route, with a scripted pkexec in place of the
// system's: how pkexec's outcomes become the provider's answers and the launch's.
#include <fcntl.h>
#include <sys/wait.h>

#include "Corvanta/Error.h"
#include "Corvanta/Platform/Authorization.h"
#include "Corvanta/Platform/Test/AuthorizationTesting.h"
#include "Process/ProcessFixture.h"

namespace Corvanta::Process::Test {
namespace {

using Platform::AuthorizationStatus;

// What one start through the provider left behind. The defaults of -1 must survive a refusal,
// which the tests check.
struct Outcome {
  AuthorizationStatus status = AuthorizationStatus::kFailed;
  int output = -1;
  pid_t processId = -1;
  int error = 0;
};

// Puts a shell script in the place of pkexec and drives the system's provider with it, directly
// through Start or through LaunchEx.
class PkexecTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    std::filesystem::create_directories(root + "/bin");
    // A folder of its own for temporary files, apart from the scripts and argument files, so that
    // HandshakeRemoved can simply expect it to be empty.
    std::filesystem::create_directories(root + "/tmp");
    temporary.emplace("TMPDIR", (root + "/tmp").c_str());
    // Null brings back the system's provider, so that LaunchEx reaches the scripted pkexec too.
    Platform::SetAuthorizationProvider(nullptr);
    Platform::SetAuthorizationHelper(CORVANTA_AUTHORIZE_HELPER);
    Platform::Testing::UsePkexecFrom({root + "/bin"});
  }
  void TearDown() override {
    Platform::Testing::UsePkexecFrom({});
    Platform::SetAuthorizationHelper(nullptr);
    // Restores TMPDIR before the base class clears up. The member is optional so that its lifetime
    // can follow SetUp and TearDown.
    temporary.reset();
    ProcessTest::TearDown();
  }

  // pkexec runs the body with the arguments it was given ("$@": the helper and what follows).
  // Written close-on-exec, so that no program started meanwhile holds it open for writing.
  void ScriptPkexec(const std::string& body) {
    std::string path = root + "/bin/pkexec", text = "#!/bin/sh\n" + body + "\n";
    // Each script becomes a new file: O_EXCL below refuses an existing one, and a shell still
    // reading the earlier script keeps its old content. For the first script there is nothing to
    // remove.
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    ASSERT_EQ(close(fd), 0);
  }

  // Goes through both steps of the provider without a launch around them. After a granted start
  // the caller has to wait for the process and close the output.
  static Outcome Start(const std::string& program, const std::vector<std::string>& arguments) {
    std::unique_ptr<Platform::Authorization> authorization = Platform::SystemAuthorizationProvider().Create();
    Outcome outcome;
    EXPECT_EQ(authorization->CopyAdminRights(), AuthorizationStatus::kGranted);  // pkexec tells at the start
    outcome.status = authorization->ExecuteWithPrivileges(program.c_str(), arguments, &outcome.output,
                                                          &outcome.processId, &outcome.error);
    return outcome;
  }

  bool HandshakeRemoved() { return std::filesystem::is_empty(root + "/tmp"); }

  std::optional<ScopedEnvironment> temporary;
};

TEST_F(PkexecTest, OutcomesBeforeAndAfterTheProgramStarts) {
  std::string written = root + "/args";
  struct Case {
    const char* name;
    const char* pkexec;
    std::vector<std::string> arguments;
    AuthorizationStatus status;
    // Exit codes 126 and 127 mean dismissed and refused only if the program never started. Once it
    // has, the answer stays granted and the same numbers are just the exit status of the process.
    int exitCode;  // of the process to wait for, when the program started
  } cases[] = {
      {"dismissed", "exit 126", {}, AuthorizationStatus::kCancelled, 0},
      {"refused", "exit 127", {}, AuthorizationStatus::kDenied, 0},
      {"ended otherwise", "exit 3", {}, AuthorizationStatus::kFailed, 0},
      {"granted", "exec \"$@\"", {"--write", written}, AuthorizationStatus::kGranted, 0},
      {"granted, the program exits 127", "exec \"$@\"", {"--exit", "127"}, AuthorizationStatus::kGranted, 127},
      {"granted, the program exits 126", "exec \"$@\"", {"--exit", "126"}, AuthorizationStatus::kGranted, 126},
      {"granted, pkexec exits 126 after the program", "\"$@\"\nexit 126", {"--sleep", "50"},
       AuthorizationStatus::kGranted, 126},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptPkexec(c.pkexec);
    // Taken anew for each case, so that a pkexec process left unreaped by this start shows up as a
    // difference.
    std::set<pid_t> before = Children();
    Outcome outcome = Start(executable, c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    if (outcome.status == AuthorizationStatus::kGranted) {
      ASSERT_GT(outcome.processId, 0);
      EXPECT_GE(outcome.output, 0);
      int status = -1;
      // With exec the program takes the shell's place under the same process id, so its own exit
      // code arrives here. In the last case the shell stays, and its 126 is what arrives.
      ASSERT_EQ(waitpid(outcome.processId, &status, 0), outcome.processId);
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
      close(outcome.output);
    } else {
      EXPECT_EQ(outcome.processId, -1);
      EXPECT_EQ(outcome.output, -1);
      EXPECT_EQ(Children(), before);  // pkexec has been reaped
    }
    // Holds for every outcome: whatever the start put into the temporary folder is gone again,
    // whether the program ran or not.
    EXPECT_TRUE(HandshakeRemoved());
  }
  // One case alone passes --write, so the file still holds that case's arguments after the later
  // ones have run.
  EXPECT_EQ(ReadArguments(written), (std::vector<std::string>{executable, "--write", written}));
}

TEST_F(PkexecTest, NothingRunsWhenTheProgramCannotStart) {
  ScriptPkexec("exec \"$@\"");
  std::string text = root + "/not-executable";
  // Written without execute permission, so the rights are granted but the program cannot be
  // executed.
  std::ofstream(text) << "#!/bin/sh\n";
  std::set<pid_t> before = Children();
  Outcome notExecutable = Start(text, {});
  EXPECT_EQ(notExecutable.status, AuthorizationStatus::kFailed);
  EXPECT_EQ(notExecutable.error, EACCES);  // the helper's exec, after the rights were granted
  EXPECT_EQ(Children(), before);
  EXPECT_TRUE(HandshakeRemoved());

  // The script still executes what it is given, but the helper's path leads nowhere, so the error
  // is ENOENT and not the EACCES from above.
  Platform::SetAuthorizationHelper((root + "/missing-helper").c_str());
  Outcome noHelper = Start(executable, {});
  EXPECT_EQ(noHelper.status, AuthorizationStatus::kFailed);
  EXPECT_EQ(noHelper.error, ENOENT);

  // Without a pkexec in the folders searched, the rights are denied at the first step, before a
  // start is tried.
  Platform::Testing::UsePkexecFrom({root + "/nowhere"});
  EXPECT_EQ(Platform::SystemAuthorizationProvider().Create()->CopyAdminRights(), AuthorizationStatus::kDenied);
}

// The launch answers only once pkexec has told whether the program runs.
TEST_F(PkexecTest, TheLaunchAnswersWithPkexecsOutcome) {
  std::string written = root + "/args";
  LaunchOptions options;
  options.arguments = {"--write", written.c_str()};
  options.privilegeMode = kPrivilegeAdministrator;
  options.wait = 1;
  options.timeout = 30ull * Time::kNsPerSecond;
  // The provider tells these two apart as cancelled and denied, but the launch reports
  // kLaunchDenied for both.
  for (const char* refusal : {"exit 126", "exit 127"}) {
    SCOPED_TRACE(refusal);
    ScriptPkexec(refusal);
    LaunchResult result;
    EXPECT_FALSE(LaunchEx(executable.c_str(), &options, &result));
    EXPECT_EQ(result.error.load(), Error::kLaunchDenied);
    EXPECT_EQ(result.state.load(), kStateNotStarted);
  }
  // An exit code other than 126 and 127 before the program runs counts as a failed start, not as a
  // denial.
  ScriptPkexec("exit 1");
  LaunchResult failed;
  EXPECT_FALSE(LaunchEx(executable.c_str(), &options, &failed));
  EXPECT_EQ(failed.error.load(), Error::kLaunchStartFailed);
  // Checked before the granted launch below, which writes this very file: none of the three failed
  // launches may have run the program.
  EXPECT_FALSE(std::filesystem::exists(written));

  ScriptPkexec("exec \"$@\"");
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  EXPECT_EQ(result.error.load(), Error::kLaunchNoError);
  EXPECT_EQ(result.state.load(), kStateFinished);
  EXPECT_EQ(ReadArguments(written), (std::vector<std::string>{executable, "--write", written}));
}

}  // namespace
}  // namespace Corvanta::Process::Test
