// Finding the program, the arguments it gets, its exit status and the time-out.
#include <sys/resource.h>

#include <cstring>

#include "Corvanta/Error.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/SystemTesting.h"
#include "Process/ProcessFixture.h"
#include "System/SystemInternal.h"

namespace Corvanta::Process::Test {
namespace {

using Arguments = std::vector<std::string>;

TEST_F(ProcessTest, NothingToStartIsErrorOne) {
  std::filesystem::create_directories(root + "/Plain folder");
  // A bundle with its folders in place but neither a property list nor an executable.
  std::filesystem::create_directories(root + "/Empty.app/Contents/MacOS");
  std::filesystem::create_directories(root + "/Escape.app/Contents/MacOS");
  // From Contents/MacOS the three steps up lead to the test's root, so the name points into
  // Helper.app, outside the bundle. Such a name must count as no program.
  std::ofstream(root + "/Escape.app/Contents/Info.plist")
      << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
         "<string>../../../Helper.app/Contents/MacOS/helper</string></dict></plist>";
  const std::string cases[] = {root + "/missing", root + "/Plain folder", root + "/Empty.app", root + "/Escape.app"};
  for (const std::string& path : cases) {
    LaunchResult result;
    LaunchOptions options = TaskOptions({});
    EXPECT_FALSE(LaunchEx(path.c_str(), &options, &result)) << path;
    EXPECT_EQ(result.error.load(), Error::kLaunchNoProgram) << path;
    EXPECT_EQ(result.state.load(), kStateNotStarted) << path;
    EXPECT_EQ(result.monitor, nullptr);
  }
  LaunchResult result;
  // Null options are accepted, and a null path gives the same error as a missing file.
  EXPECT_FALSE(LaunchEx(nullptr, nullptr, &result));
  EXPECT_EQ(result.error.load(), Error::kLaunchNoProgram);
}

TEST_F(ProcessTest, PathLongerThanTheBufferIsRefusedNotCut) {
  // An executable whose path is exactly as long as a path may be; one character more must not
  // start it by cutting the path back to it.
  std::string folder = root;
  while (folder.size() + 201 < kMaxPathLength - 20) folder += "/" + std::string(200, 'd');
  std::filesystem::create_directories(folder);
  // The loop adds 201 characters at a time and stops with 21 to 221 left, provided the root itself
  // is short enough. Less the slash, the file name gets 20 to 220 characters, which stays below
  // the usual limit of 255 for one name.
  std::string longest = folder + "/" + std::string(kMaxPathLength - folder.size() - 1, 'x');
  ASSERT_EQ(longest.size(), kMaxPathLength);
  std::filesystem::copy_file(CORVANTA_LAUNCH_HELPER, longest);
  std::string written = root + "/written";
  LaunchOptions options = TaskOptions({"--write", written.c_str()});
  options.wait = 1;

  // The path that is too long goes first: the file does not exist yet, so its absence proves that
  // the shorter path was not started instead.
  LaunchResult tooLong;
  EXPECT_FALSE(LaunchEx((longest + "y").c_str(), &options, &tooLong));
  EXPECT_EQ(tooLong.error.load(), Error::kLaunchNoProgram);
  EXPECT_FALSE(std::filesystem::exists(written));

  // The same options with the path at exactly the limit show that the refusal above came from the
  // one extra character.
  LaunchResult fits;
  ASSERT_TRUE(LaunchEx(longest.c_str(), &options, &fits));
  EXPECT_EQ(fits.state.load(), kStateFinished);
  EXPECT_TRUE(std::filesystem::exists(written));
}

TEST_F(ProcessTest, TaskRouteCapturesExitStatusFromBundleFileOrBackslashPath) {
  std::string backslashed = executable;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  // The three ways to name the same executable: its bundle, the file itself, and the file with
  // backslashes as separators. The differing exit codes also name the argument files, such as
  // args-7, so no case can read another's.
  const std::pair<std::string, int> cases[] = {{bundle, 7}, {executable, 0}, {backslashed, 42}};
  for (const auto& [path, code] : cases) {
    std::string written = root + "/args-" + std::to_string(code);
    LaunchOptions options = TaskOptions({"--write", written.c_str(), "--exit", std::to_string(code).c_str()});
    options.wait = 1;
    LaunchResult result;
    ASSERT_TRUE(LaunchEx(path.c_str(), &options, &result)) << path;
    EXPECT_EQ(result.state.load(), kStateFinished);
    EXPECT_EQ(result.error.load(), Error::kLaunchNoError);
    EXPECT_EQ(result.exitStatus.load(), code);
    EXPECT_GT(result.processId.load(), 0);
    // argv[0] is always the executable itself.
    auto arguments = ReadArguments(written);
    // ReadArguments may come back empty-handed, so this must hold before the result is
    // dereferenced.
    ASSERT_TRUE(arguments) << path;
    EXPECT_EQ(arguments->front(), executable);
  }
}

TEST_F(ProcessTest, TaskRouteStartFailureIsErrorThree) {
  std::string text = root + "/not-executable";
  // A file written this way gets no execute permission. It is found, so the launch gets past
  // kLaunchNoProgram and fails in starting it.
  std::ofstream(text) << "#!/bin/sh\n";
  LaunchOptions options = TaskOptions({});
  LaunchResult result;
  EXPECT_FALSE(LaunchEx(text.c_str(), &options, &result));
  EXPECT_EQ(result.error.load(), Error::kLaunchStartFailed);
  EXPECT_EQ(result.state.load(), kStateNotStarted);
}

TEST_F(ProcessTest, TaskRouteUsesTheWorkingFolder) {
  std::filesystem::create_directories(root + "/work");
  std::string written = root + "/cwd";
  LaunchOptions options = TaskOptions({"--cwd", written.c_str()});
  // The named string keeps the text behind c_str() alive until the launch is over.
  std::string folder = root + "/work";
  options.workingFolder = folder.c_str();
  options.wait = 1;
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  // The current folder is reported with symbolic links resolved, so the expected path is made
  // canonical too. The helper ends its text with a line feed.
  EXPECT_EQ(ReadFile(written), std::filesystem::canonical(folder).string() + "\n");
}

TEST_F(ProcessTest, ArgumentTextIsCutAtRunsOfLineFeeds) {
  std::string written = root + "/args";
  // Gives four arguments: neither the doubled line feed nor the one at the end makes an empty one.
  std::string text = "--write\n" + written + "\n-a\n\n-b\n";
  // The last argument makes the call wait for the program, so the file is complete when it is read
  // below.
  ASSERT_TRUE(LaunchWithArguments(executable.c_str(), text.c_str(), nullptr, 0, 0, nullptr, 1));
  EXPECT_EQ(ReadArguments(written), (Arguments{executable, "--write", written, "-a", "-b"}));

  // The task route splits every entry the same way.
  std::string splitWritten = root + "/split";
  // Three entries become five arguments: line feeds at the start of an entry vanish, and the end
  // of an entry separates as well.
  LaunchOptions options = TaskOptions({("--write\n" + splitWritten).c_str(), "\n\nx\ny", "z"});
  options.wait = 1;
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  EXPECT_EQ(ReadArguments(splitWritten), (Arguments{executable, "--write", splitWritten, "x", "y", "z"}));
}

TEST_F(ProcessTest, ApplicationRouteHandsEachEntryOverAsItStands) {
  std::string written = root + "/args";
  LaunchOptions options;
  // The opposite of the task route: the inner line feed and the empty last entry must both arrive,
  // so four entries stay four arguments.
  options.arguments = {"--write", written.c_str(), "two\nlines", ""};
  options.privilegeMode = 1;
  options.wait = 1;
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(bundle.c_str(), &options, &result));
  EXPECT_EQ(result.state.load(), kStateFinished);
  EXPECT_GT(result.processId.load(), 0);
  EXPECT_EQ(result.exitStatus.load(), -1);  // learnt on the task route only
  EXPECT_EQ(ReadArguments(written), (Arguments{executable, "--write", written, "two\nlines", ""}));
}

TEST_F(ProcessTest, TimeOutEndsTheWatchAndLeavesTheStateStarted) {
  // The program sleeps far longer than the bound below, which leaves a busy machine time to spare.
  LaunchOptions options = TaskOptions({"--sleep", "120000"});
  options.timeout = 1000000;  // 1 ms
  options.wait = 1;
  LaunchResult result;
  auto begin = std::chrono::steady_clock::now();
  // A time-out is no failed launch: the program did start, so the call returns true and the
  // time-out shows in the error alone.
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
  EXPECT_EQ(result.error.load(), Error::kLaunchTimedOut);
  EXPECT_EQ(result.state.load(), kStateStarted);
  pid_t pid = result.processId.load();
  // The pid goes to kill below, where 0 or -1 would signal a whole group of processes instead of
  // one.
  ASSERT_GT(pid, 0);
  // Stopping a watch that has already timed out must not replace its error with kLaunchCancelled.
  StopMonitor(&result);
  EXPECT_EQ(result.error.load(), Error::kLaunchTimedOut);
  // The watch is over, but the program is still reaped when it ends.
  kill(pid, SIGKILL);
  EXPECT_TRUE(WaitReaped(pid));
}

TEST_F(ProcessTest, WaitingForTheProgramTakesNoProcessorTime) {
  LaunchOptions options = TaskOptions({"--sleep", "400"});
  options.wait = 1;
  options.timeout = 20ull * Time::kNsPerSecond;
  // RUSAGE_SELF sums up all threads of the test, a monitor thread included, but not the launched
  // program.
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  LaunchResult result;
  ASSERT_TRUE(LaunchEx(executable.c_str(), &options, &result));
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(result.state.load(), kStateFinished);
  auto micros = [](const rusage& usage) {
    // User and system time together in microseconds: 0 s and 50000 µs of user time plus 10000 µs
    // of system time give 60000, below the limit of 100000.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000ll + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
  };
  // A watch that spins would burn about the whole 400 ms.
  EXPECT_LT(micros(after) - micros(before), 100000);
}

TEST_F(ProcessTest, ArgumentsGoThroughTheSavedFileWhereProgramsCannotGetThemDirectly) {
  ScopedEnvironment temporary("TMPDIR", root.c_str());
  // A switch that outlasts this test. Both launches store their results in variables, and the
  // checks come after it is set back, since an ASSERT in between could leave it off for later
  // tests.
  System::Testing::SetOpenApplicationAvailable(false);
  LaunchOptions options;
  options.arguments = {"-a\n\n-b", "-c"};
  options.privilegeMode = 1;
  options.wait = 1;
  LaunchResult result;
  bool started = LaunchEx(bundle.c_str(), &options, &result);
  // The saved arguments are looked up by the launcher's process id and the bundle's path.
  std::string saved = System::Internal::LoadSavedArgumentsOf(uint32_t(getpid()), bundle);

  LaunchOptions none;
  none.privilegeMode = 1;
  none.wait = 1;
  LaunchResult second;
  bool startedAgain = LaunchEx(bundle.c_str(), &none, &second);
  // The process id and the bundle are the same as before, so arguments left over from the first
  // launch would turn up here.
  std::string savedAfter = System::Internal::LoadSavedArgumentsOf(uint32_t(getpid()), bundle);
  System::Testing::SetOpenApplicationAvailable(true);

  EXPECT_TRUE(started);
  EXPECT_EQ(result.state.load(), kStateFinished);
  // Two entries end up as three lines: the doubled line feed is reduced to one, and the entries
  // are joined by another.
  EXPECT_EQ(saved, "-a\n-b\n-c");
  EXPECT_TRUE(startedAgain);
  EXPECT_EQ(savedAfter, "");  // a start without arguments leaves none for the program
}

}  // namespace
}  // namespace Corvanta::Process::Test
