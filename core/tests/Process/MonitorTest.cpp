// The watch: the completion callback, cancelling, reaping, and an instance that already runs.
#include <cstring>

#include "Corvanta/Error.h"
#include "Corvanta/Test/ThreadTesting.h"
#include "Process/ProcessFixture.h"

namespace Corvanta::Process::Test {
namespace {

// Every way of starting a program with a callback runs it exactly once, after the program ended.
TEST_F(ProcessTest, CompletionCallbackRunsExactlyOnce) {
  struct Case {
    const char* name;
    std::function<bool(const std::string& path, CallbackCounter* counter)> launch;
  };
  const Case cases[] = {
      {"Launch", [](const std::string& path, CallbackCounter* counter) {
         return Launch(path.c_str(), CallbackCounter::Run, counter->Argument(), 0, nullptr);
       }},
      {"LaunchWithArguments", [](const std::string& path, CallbackCounter* counter) {
         return LaunchWithArguments(path.c_str(), "--sleep\n100", CallbackCounter::Run, counter->Argument(), 0,
                                    nullptr, 0);
       }},
      {"LaunchWithArguments waiting", [](const std::string& path, CallbackCounter* counter) {
         bool started = LaunchWithArguments(path.c_str(), "--sleep\n50", CallbackCounter::Run, counter->Argument(), 0,
                                            nullptr, 1);
         EXPECT_EQ(counter->Runs(), 1);  // the wait includes the callback
         return started;
       }},
      {"task route, result stopped at once", [](const std::string& path, CallbackCounter* counter) {
         // Long enough that the program is surely still running when the watch is stopped.
         LaunchOptions options = TaskOptions({"--sleep", "2000"});
         options.callback = CallbackCounter::Run;
         options.callbackArgument = counter->Argument();
         LaunchResult result;
         bool started = LaunchEx(path.c_str(), &options, &result);
         StopMonitor(&result);
         EXPECT_EQ(result.error.load(), Error::kLaunchCancelled);
         return started;
       }},
      {"task route, time-out passed", [](const std::string& path, CallbackCounter* counter) {
         // Long enough that the program is surely still running when the launch has returned.
         LaunchOptions options = TaskOptions({"--sleep", "2000"});
         options.callback = CallbackCounter::Run;
         options.callbackArgument = counter->Argument();
         options.timeout = 1000000;
         options.wait = 1;
         LaunchResult result;
         bool started = LaunchEx(path.c_str(), &options, &result);
         EXPECT_EQ(result.error.load(), Error::kLaunchTimedOut);
         EXPECT_EQ(counter->Runs(), 0);  // the program has not ended yet
         return started;
       }},
      {"no result", [](const std::string& path, CallbackCounter* counter) {
         LaunchOptions options = TaskOptions({"--sleep", "50"});
         options.callback = CallbackCounter::Run;
         options.callbackArgument = counter->Argument();
         return LaunchEx(path.c_str(), &options, nullptr);
       }},
  };
  for (const Case& c : cases) {
    CallbackCounter counter;
    ASSERT_TRUE(c.launch(executable, &counter)) << c.name;
    EXPECT_EQ(counter.WaitFor(1), 1) << c.name;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(counter.Runs(), 1) << c.name;
  }
}

bool RefuseMonitorThreads(const char* name) { return std::strncmp(name, "Process Monitor Thread", 22) != 0; }

// A program nobody watches would never be reaped: without a monitor thread the launch fails, and
// the program it started is stopped and reaped at once.
TEST_F(ProcessTest, WithoutAMonitorThreadTheLaunchFailsAndLeavesNoProcess) {
  LaunchOptions application;
  application.arguments = {"--sleep", "5000"};
  application.privilegeMode = 1;
  const std::pair<const char*, LaunchOptions> cases[] = {{"task route", TaskOptions({"--sleep", "5000"})},
                                                         {"application route", application}};
  for (const auto& [name, options] : cases) {
    SCOPED_TRACE(name);
    CallbackCounter counter;
    LaunchOptions withCallback = options;
    withCallback.callback = CallbackCounter::Run;
    withCallback.callbackArgument = counter.Argument();
    std::set<pid_t> before = Children();
    LaunchResult result;
    Thread::Testing::SetCreateGate(RefuseMonitorThreads);
    bool started = LaunchEx(executable.c_str(), &withCallback, &result);
    Thread::Testing::SetCreateGate(nullptr);
    EXPECT_FALSE(started);
    EXPECT_EQ(result.error.load(), Error::kLaunchStartFailed);
    EXPECT_EQ(result.state.load(), kStateNotStarted);
    EXPECT_EQ(result.monitor, nullptr);
    EXPECT_EQ(Children(), before);
    EXPECT_EQ(counter.Runs(), 0);
  }
}

TEST_F(ProcessTest, CancelledWatchStillReapsTheProgram) {
  LaunchOptions options = TaskOptions({"--sleep", "5000"});
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  pid_t pid = result.processId.load();
  ASSERT_GT(pid, 0);
  ASSERT_NE(result.monitor, nullptr);
  StopMonitor(&result);
  EXPECT_EQ(result.cancel.load(), 1);
  EXPECT_EQ(result.error.load(), Error::kLaunchCancelled);
  EXPECT_EQ(result.state.load(), kStateStarted);
  EXPECT_EQ(result.monitor, nullptr);
  kill(pid, SIGKILL);
  EXPECT_TRUE(WaitReaped(pid));
  EXPECT_EQ(result.state.load(), kStateStarted);  // the result no longer follows the program
}

TEST_F(ProcessTest, StopMonitorAfterTheEndOnlySetsTheCancelFlag) {
  LaunchOptions options = TaskOptions({"--exit", "3"});
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  ASSERT_TRUE(WaitUntil([&] { return result.state.load() == kStateFinished; }));
  StopMonitor(&result);
  EXPECT_EQ(result.cancel.load(), 1);
  EXPECT_EQ(result.state.load(), kStateFinished);
  EXPECT_EQ(result.error.load(), Error::kLaunchNoError);
  EXPECT_EQ(result.exitStatus.load(), 3);
}

TEST_F(ProcessTest, AResultUsedAgainFollowsOnlyTheNewProgram) {
  LaunchOptions first = TaskOptions({"--sleep", "5000"});
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &first, &result));
  pid_t earlier = result.processId.load();
  LaunchOptions second = TaskOptions({"--exit", "4"});
  second.wait = 1;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &second, &result));
  EXPECT_EQ(result.error.load(), Error::kLaunchNoError);
  EXPECT_EQ(result.state.load(), kStateFinished);
  EXPECT_EQ(result.exitStatus.load(), 4);
  EXPECT_NE(result.processId.load(), earlier);
  kill(earlier, SIGKILL);
  EXPECT_TRUE(WaitReaped(earlier));
  EXPECT_EQ(result.exitStatus.load(), 4);
}

// A result whose earlier watch was stopped starts the next one uncancelled.
TEST_F(ProcessTest, AResultStoppedEarlierWatchesTheNextProgramUncancelled) {
  LaunchOptions first = TaskOptions({"--exit", "0"});
  first.wait = 1;
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &first, &result));
  StopMonitor(&result);
  ASSERT_EQ(result.cancel.load(), 1);
  LaunchOptions second = TaskOptions({"--sleep", "50", "--exit", "5"});
  second.wait = 1;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &second, &result));
  EXPECT_EQ(result.cancel.load(), 0);
  EXPECT_EQ(result.error.load(), Error::kLaunchNoError);
  EXPECT_EQ(result.state.load(), kStateFinished);
  EXPECT_EQ(result.exitStatus.load(), 5);
}

// The cancel flag is the launcher's way to end a watch: set from another thread, it ends a launch
// that waits for a long-running program, which is still reaped afterwards.
TEST_F(ProcessTest, SettingTheCancelFlagEndsAWaitingLaunch) {
  // The program sleeps far longer than the bounds below, which leave a busy machine time to spare.
  LaunchOptions options = TaskOptions({"--sleep", "120000"});
  options.wait = 1;
  LaunchResult result;
  std::atomic<bool> returned{false};
  bool started = false;
  std::thread launcher([&] {
    started = LaunchEx(executable.c_str(), &options, &result);
    returned = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return result.state.load() == kStateStarted; }));
  auto begin = std::chrono::steady_clock::now();
  result.cancel.store(1);
  bool ended = WaitUntil([&] { return returned.load(); }, std::chrono::seconds(30));
  if (!ended) kill(result.processId.load(), SIGKILL);
  launcher.join();
  ASSERT_TRUE(ended);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
  EXPECT_TRUE(started);
  EXPECT_EQ(result.error.load(), Error::kLaunchCancelled);
  EXPECT_EQ(result.state.load(), kStateStarted);
  pid_t pid = result.processId.load();
  StopMonitor(&result);
  kill(pid, SIGKILL);
  EXPECT_TRUE(WaitReaped(pid));
}

TEST_F(ProcessTest, SignalEndsAreReportedByTheirSignal) {
  LaunchOptions options = TaskOptions({"--sleep", "5000"});
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  kill(result.processId.load(), SIGTERM);
  ASSERT_TRUE(WaitUntil([&] { return result.state.load() == kStateFinished; }));
  EXPECT_EQ(result.exitStatus.load(), SIGTERM);
}

TEST_F(ProcessTest, ReuseHandsTheRequestToTheRunningInstance) {
  LaunchOptions first = TaskOptions({"--sleep", "5000"});
  LaunchResult running;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &first, &running));
  pid_t pid = running.processId.load();
  // The instance shows up in the process table once it has started the helper.
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists("/proc/" + std::to_string(pid) + "/exe") &&
                                     std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe") ==
                                         executable; }));

  std::string written = root + "/second";
  CallbackCounter counter;
  LaunchOptions options;
  options.arguments = {"--write", written.c_str()};
  options.privilegeMode = 1;
  options.reuse = 1;
  options.callback = CallbackCounter::Run;
  options.callbackArgument = counter.Argument();
  LaunchResult reused;
  ASSERT_TRUE(LaunchEx(bundle.c_str(), &options, &reused));
  EXPECT_EQ(reused.state.load(), kStateStarted);
  EXPECT_EQ(reused.processId.load(), -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(std::filesystem::exists(written));  // no second instance
  EXPECT_EQ(counter.Runs(), 0);

  kill(pid, SIGKILL);
  EXPECT_EQ(counter.WaitFor(1), 1);  // the watched instance has gone
  EXPECT_EQ(reused.state.load(), kStateFinished);
  StopMonitor(&reused);
  StopMonitor(&running);
}

}  // namespace
}  // namespace Corvanta::Process::Test
