// The administrator route with a scripted authorisation provider.
#include <sys/stat.h>

#include <cstring>

#include "Corvanta/Error.h"
#include "Corvanta/Platform/Authorization.h"
#include "Corvanta/Platform/Spawn.h"
#include "Corvanta/Test/ThreadTesting.h"
#include "Process/ProcessFixture.h"

namespace Corvanta::Process::Test {
namespace {

// Answers as scripted; a granted start runs the program directly with its output in a pipe.
class ScriptedProvider : public Platform::AuthorizationProvider {
 public:
  // When false, Create gives no session at all, so neither of the two answers below is consulted.
  bool create = true;
  // The reply of CopyAdminRights; startAnswer is the reply of ExecuteWithPrivileges. Both start as
  // granted, so a test changes just the step it is about.
  Platform::AuthorizationStatus answer = Platform::AuthorizationStatus::kGranted;
  Platform::AuthorizationStatus startAnswer = Platform::AuthorizationStatus::kGranted;  // pkexec's way
  // Zero lets the program really be spawned. Another value is handed back as the error together
  // with kFailed, and nothing is spawned.
  int executeError = 0;
  // asked counts calls of CopyAdminRights and freed counts destroyed sessions, both added up over
  // all launches of one test. output stays -1 until a spawn has succeeded.
  std::atomic<int> asked{0}, freed{0}, output{-1};
  std::atomic<ino_t> outputInode{0};
  // Recorded on entry to ExecuteWithPrivileges and not cleared between launches, so an empty path
  // proves that the call was never reached.
  std::string path;
  std::vector<std::string> arguments;

  std::unique_ptr<Platform::Authorization> Create() override {
    if (!create) return nullptr;
    return std::make_unique<Session>(this);
  }

 private:
  // Keeps a plain pointer to the provider and writes to it even in its destructor, so the provider
  // must outlive the sessions it creates.
  struct Session : Platform::Authorization {
    explicit Session(ScriptedProvider* provider) : provider(provider) {}
    ~Session() override { ++provider->freed; }
    Platform::AuthorizationStatus CopyAdminRights() override {
      ++provider->asked;
      return provider->answer;
    }
    Platform::AuthorizationStatus ExecuteWithPrivileges(const char* path, const std::vector<std::string>& arguments,
                                                       int* output, pid_t* processId, int* error) override {
      provider->path = path;
      provider->arguments = arguments;
      // Decided after the recording above and before executeError: a refusal at the start leaves
      // the path behind but no process, descriptor or error.
      if (provider->startAnswer != Platform::AuthorizationStatus::kGranted) return provider->startAnswer;
      if (provider->executeError) {
        *error = provider->executeError;
        return Platform::AuthorizationStatus::kFailed;
      }
      Platform::SpawnRequest request;
      request.path = path;
      request.arguments = arguments;
      // Gives the program's output a pipe, whose reading end goes to the caller. The session keeps
      // just the number and never closes it.
      request.captureOutput = true;
      Platform::SpawnedProcess started;
      if (int failed = Platform::Spawn(request, &started)) {
        *error = failed;
        return Platform::AuthorizationStatus::kFailed;
      }
      *output = started.output;
      *processId = started.pid;
      provider->output = started.output;
      // Its identity: once closed, the number may be given to another file of the process.
      struct stat pipe {};
      // If fstat fails the inode stays 0, which the draining test takes as a failure of its own.
      if (fstat(started.output, &pipe) == 0) provider->outputInode = pipe.st_ino;
      return Platform::AuthorizationStatus::kGranted;
    }
    ScriptedProvider* provider;
  };
};

// Runs the launch tests with the scripted provider in place of the system's, so that no real
// authorisation is asked for.
class AdministratorTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    Platform::SetAuthorizationProvider(&provider);
  }
  void TearDown() override {
    // The registration holds the address of a member of this fixture, so it is withdrawn before
    // the fixture is destroyed.
    Platform::SetAuthorizationProvider(nullptr);
    ProcessTest::TearDown();
  }
  // Waits by default, so that state and error are final when LaunchEx returns. A test that needs
  // the running program sets wait back to 0.
  LaunchOptions AdminOptions(std::vector<Text::String> arguments) {
    LaunchOptions options;
    options.arguments = std::move(arguments);
    options.privilegeMode = kPrivilegeAdministrator;
    options.wait = 1;
    options.timeout = 30ull * Time::kNsPerSecond;  // a stuck watch fails the test instead of hanging it
    return options;
  }
  ScriptedProvider provider;
};

TEST_F(AdministratorTest, OutcomesOfTheAuthorisation) {
  using Platform::AuthorizationStatus;
  const std::pair<AuthorizationStatus, int32_t> refusals[] = {{AuthorizationStatus::kDenied, Error::kLaunchDenied},
                                                              {AuthorizationStatus::kCancelled, Error::kLaunchDenied},
                                                              {AuthorizationStatus::kFailed, Error::kLaunchStartFailed}};
  for (const auto& [answer, error] : refusals) {
    provider.answer = answer;
    LaunchOptions options = AdminOptions({});
    LaunchResult result;
    EXPECT_FALSE(LaunchEx(executable.c_str(), &options, &result));
    EXPECT_EQ(result.error.load(), error);
    // The three answers give two errors: denied and cancelled both become kLaunchDenied, while
    // failed becomes kLaunchStartFailed. In each case the state stays at not started.
    EXPECT_EQ(result.state.load(), kStateNotStarted);
  }
  EXPECT_TRUE(provider.path.empty());  // nothing was started
  // One session for each of the three refusals, each freed although its rights were never granted.
  EXPECT_EQ(provider.freed.load(), 3);

  provider.answer = AuthorizationStatus::kGranted;
  // The rights are now granted and the start itself fails, which is reported as a failed start and
  // not as a denial, even for EACCES.
  provider.executeError = EACCES;
  LaunchOptions options = AdminOptions({});
  LaunchResult failed;
  EXPECT_FALSE(LaunchEx(executable.c_str(), &options, &failed));
  EXPECT_EQ(failed.error.load(), Error::kLaunchStartFailed);

  // executeError is still set but plays no part, because without a session nothing can be
  // executed.
  provider.create = false;
  LaunchResult uncreated;
  EXPECT_FALSE(LaunchEx(executable.c_str(), &options, &uncreated));
  EXPECT_EQ(uncreated.error.load(), Error::kLaunchStartFailed);
  // The failed start added the fourth freed session. The launch without a session added none.
  EXPECT_EQ(provider.freed.load(), 4);
}

// Where the rights are asked for only when the program starts, a refusal there is the launch's
// answer: nothing was started.
TEST_F(AdministratorTest, ARefusalAtTheStartIsTheLaunchsAnswer) {
  using Platform::AuthorizationStatus;
  const std::pair<AuthorizationStatus, int32_t> refusals[] = {{AuthorizationStatus::kDenied, Error::kLaunchDenied},
                                                              {AuthorizationStatus::kCancelled, Error::kLaunchDenied},
                                                              {AuthorizationStatus::kFailed, Error::kLaunchStartFailed}};
  for (const auto& [answer, error] : refusals) {
    // answer keeps its granted default, so the refusal can come from ExecuteWithPrivileges alone.
    provider.startAnswer = answer;
    CallbackCounter counter;
    LaunchOptions options = AdminOptions({});
    options.callback = CallbackCounter::Run;
    options.callbackArgument = counter.Argument();
    LaunchResult result;
    EXPECT_FALSE(LaunchEx(executable.c_str(), &options, &result));
    EXPECT_EQ(result.error.load(), error);
    EXPECT_EQ(result.state.load(), kStateNotStarted);
    EXPECT_EQ(result.monitor, nullptr);
    // The callback announces the end of a program, so a launch that started none must not run it.
    EXPECT_EQ(counter.Runs(), 0);
  }
  EXPECT_EQ(provider.freed.load(), 3);
}

// Once started with the rights the program may be beyond reach: without a monitor thread it is
// not started at all.
TEST_F(AdministratorTest, WithoutAMonitorThreadNothingIsStarted) {
  LaunchOptions options = AdminOptions({"--sleep", "5000"});
  LaunchResult result;
  // The gate returns false, which refuses the thread, for names that begin with these 22
  // characters. Threads with other names can still be created.
  Thread::Testing::SetCreateGate(
      [](const char* name) { return std::strncmp(name, "Process Monitor Thread", 22) != 0; });
  bool started = LaunchEx(executable.c_str(), &options, &result);
  // The gate applies beyond this launch, so it is lifted before the results are checked.
  Thread::Testing::SetCreateGate(nullptr);
  EXPECT_FALSE(started);
  EXPECT_EQ(result.error.load(), Error::kLaunchStartFailed);
  EXPECT_EQ(result.state.load(), kStateNotStarted);
  EXPECT_EQ(result.monitor, nullptr);
  EXPECT_TRUE(provider.path.empty());
  // A session had been created by then and was freed, although ExecuteWithPrivileges was never
  // reached.
  EXPECT_EQ(provider.freed.load(), 1);
}

TEST_F(AdministratorTest, GrantedStartGetsSplitArgumentsAndAnAbsolutePath) {
  std::string written = root + "/args";
  // One entry becomes three arguments: it is cut at the line feeds, and the doubled one before -x
  // gives no empty argument.
  LaunchOptions options = AdminOptions({("--write\n" + written + "\n\n-x").c_str()});
  LaunchResult result;
  // Relative to the test's current folder. The provider must still receive the absolute path, as
  // checked below.
  std::string relative = std::filesystem::relative(executable).string();
  ASSERT_TRUE(LaunchEx(relative.c_str(), &options, &result));
  EXPECT_EQ(result.state.load(), kStateFinished);
  EXPECT_EQ(result.error.load(), Error::kLaunchNoError);
  EXPECT_EQ(result.processId.load(), -1);  // not learnt on this route
  EXPECT_EQ(provider.path, executable);
  EXPECT_EQ(provider.arguments, (std::vector<std::string>{"--write", written, "-x"}));
  // The program's own list begins with argv[0], so it has one element more than the list the
  // provider received.
  EXPECT_EQ(ReadArguments(written), (std::vector<std::string>{executable, "--write", written, "-x"}));
  EXPECT_EQ(provider.freed.load(), 1);
}

TEST_F(AdministratorTest, AtMostFortyNineArguments) {
  std::vector<Text::String> arguments;
  // 49 entries without line feeds give 49 arguments, the largest number accepted. The one added
  // below makes 50, and the launch then fails with kLaunchArguments.
  for (int i = 0; i < 49; ++i) arguments.emplace_back("-v");
  LaunchOptions options = AdminOptions(arguments);
  LaunchResult result;
  EXPECT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  EXPECT_EQ(result.state.load(), kStateFinished);

  options.arguments.push_back("-v");
  LaunchResult tooMany;
  EXPECT_FALSE(LaunchEx(executable.c_str(), &options, &tooMany));
  EXPECT_EQ(tooMany.error.load(), Error::kLaunchArguments);
}

TEST_F(AdministratorTest, OutputIsDrainedAndClosed) {
  // Far more output than a pipe holds: an undrained pipe would stop the program.
  LaunchOptions options = AdminOptions({"--lines", "100000"});
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  EXPECT_EQ(result.error.load(), Error::kLaunchNoError);
  EXPECT_EQ(result.state.load(), kStateFinished);
  int output = provider.output.load();
  // Needed for the last check: fstat on -1 would fail and look just like a closed pipe.
  ASSERT_GE(output, 0);
  // With an inode of 0 on record, a pipe still open would differ from it and pass the last check
  // unnoticed.
  ASSERT_NE(provider.outputInode.load(), ino_t(0));
  // Closed: the number is free, or another thread of the test has opened something else under it.
  struct stat now {};
  EXPECT_TRUE(fstat(output, &now) != 0 || now.st_ino != provider.outputInode.load()) << "the pipe is still open";
}

// A process the program left behind may keep its output open for long: the watch ends with the
// program all the same.
TEST_F(AdministratorTest, TheWatchFollowsTheProgramNotItsOutput) {
  std::string lingerer = root + "/lingerer";
  LaunchOptions options = AdminOptions({"--linger", lingerer.c_str()});
  options.timeout = 20ull * Time::kNsPerSecond;  // far below the 60 s the output stays open
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  pid_t left = pid_t(std::atoi(ReadFile(lingerer).c_str()));
  // atoi gives 0 for text without a number, and kill with 0 would signal the test's own process
  // group.
  ASSERT_GT(left, 0);
  // Ended before the results are checked, so that the process does not outlive the test by the
  // rest of its 60 s.
  kill(left, SIGKILL);
  EXPECT_EQ(result.error.load(), Error::kLaunchNoError);
  EXPECT_EQ(result.state.load(), kStateFinished);
}

TEST_F(AdministratorTest, WithoutWaitingTheCallbackRunsWhenTheProgramEnds) {
  CallbackCounter counter;
  LaunchOptions options = AdminOptions({"--sleep", "300"});
  options.wait = 0;
  options.callback = CallbackCounter::Run;
  options.callbackArgument = counter.Argument();
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  // LaunchEx has returned while the program still sleeps its 300 ms, so the callback cannot have
  // run yet.
  EXPECT_EQ(counter.Runs(), 0);
  EXPECT_EQ(counter.WaitFor(1), 1);
  EXPECT_EQ(result.state.load(), kStateFinished);
}

TEST_F(AdministratorTest, PrivilegeModeZeroAsksOnlyAsRoot) {
  // privilegeMode keeps its default here, and the provider is then asked if the effective user is
  // root and left alone otherwise.
  LaunchOptions options;
  options.wait = 1;
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  EXPECT_EQ(provider.asked.load(), geteuid() == 0 ? 1 : 0);

  options.privilegeMode = 1;
  LaunchResult never;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &never));
  // The count runs on from the first launch, so an unchanged value means that mode 1 did not ask,
  // even as root.
  EXPECT_EQ(provider.asked.load(), geteuid() == 0 ? 1 : 0);
}

}  // namespace
}  // namespace Corvanta::Process::Test
