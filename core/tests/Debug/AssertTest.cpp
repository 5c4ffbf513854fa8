/*
 * Exercises the assertion path from the formatting of a report to the stop of the process. Since
 * an assertion ends in SIGABRT, the failing code runs in a child process, and the parent then
 * examines its status, its error output and the files it left. The fixture points the log folder
 * at a scratch folder before a child starts, so Errors/Assert.log can be prepared beforehand and
 * read afterwards.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "Corvanta/Debug.h"
#include "Corvanta/Log.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/DebugTesting.h"
#include "Corvanta/Time.h"
#include "System/SystemTestSupport.h"

namespace Corvanta::Debug {
namespace {
using SystemTest::CountOf;
using SystemTest::ReadFile;
using SystemTest::RunInChild;

// The value-initialised calendar leaves the nanoseconds at zero, so the result falls on a whole
// second.
int64_t At(int year, int month, int day, int hour, int minute, int second) {
  Time::Calendar c{};
  c.year = year;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  c.second = second;
  return Time::FromCalendar(c);
}

TEST(AssertionLine, FormatOfTheReport) {
  char line[2048];
  FormatAssertion(line, sizeof line, At(2009, 3, 7, 14, 5, 9), "n > 0", "", "x\\y", 42);
  // The backslash in the source path comes out as a slash, and an empty message still prints its
  // pair of quotes.
  EXPECT_STREQ(line, "2009/03/07 14:05:09  x/y(42) : Assertion failed: n > 0  \"\"\n");
  FormatAssertion(line, sizeof line, At(2011, 12, 31, 23, 59, 59), "p", "no memory", "/src/a.cpp", 7);
  EXPECT_STREQ(line, "2011/12/31 23:59:59  /src/a.cpp(7) : Assertion failed: p  \"no memory\"\n");
  // Long source paths keep their last 255 characters; an overlong line still ends the report.
  std::string source = "/" + std::string(300, 'd') + "/file.cpp";
  std::string message(3000, 'm');
  FormatAssertion(line, sizeof line, 0, "e", message.c_str(), source.c_str(), 1);
  std::string text(line);
  EXPECT_EQ(text.size(), 2047u);
  EXPECT_EQ(text.back(), '\n');
  // The path has 310 characters, so its last 255 are 246 times 'd' and "/file.cpp". The two
  // leading spaces in the search text prove that the cut falls exactly there.
  EXPECT_NE(text.find("  " + source.substr(source.size() - 255) + "(1)"), std::string::npos);
}

class AssertTest : public ::testing::Test {
 protected:
  void SetUp() override { System::SetLogFolderOverride(scratch.path().c_str()); }
  void TearDown() override { System::SetLogFolderOverride(""); }
  SystemTest::ScratchFolder scratch;
};

TEST_F(AssertTest, WritesOneLineToTheErrorStreamAndAssertLogThenStops) {
  ASSERT_EQ(mkdir((scratch / "Errors").c_str(), 0755), 0);
  ASSERT_TRUE(SystemTest::WriteFile(scratch / "Errors/Assert.log", "earlier\n"));
  // Two runs are needed to show that the second report is added after the first and does not
  // replace it.
  for (int run = 0; run < 2; ++run) {
    auto child = RunInChild([] { CORVANTA_ASSERT(1 + 1 == 3); });
    EXPECT_TRUE(child.Signalled(SIGABRT)) << child.status;
    EXPECT_EQ(CountOf(child.errorOutput, "Assertion failed: 1 + 1 == 3  \"\"\n"), 1u) << child.errorOutput;
  }
  std::string log = ReadFile(scratch / "Errors/Assert.log");
  EXPECT_EQ(log.compare(0, 8, "earlier\n"), 0);
  EXPECT_EQ(CountOf(log, "\n"), 3u);  // one line per failed run, appended
  EXPECT_EQ(CountOf(log, std::string(__FILE__) + "("), 2u) << log;
}

TEST_F(AssertTest, AnAssertLogPastItsBoundKeepsItsNewestLines) {
  ASSERT_EQ(mkdir((scratch / "Errors").c_str(), 0755), 0);
  std::string earlier;
  // Stops at the first line that takes the text over the bound, so the log is too long by less
  // than one line.
  for (int i = 0; earlier.size() <= Log::kMaxLogBytes; ++i) earlier += "earlier report " + std::to_string(i) + "\n";
  ASSERT_TRUE(SystemTest::WriteFile(scratch / "Errors/Assert.log", earlier));
  auto child = RunInChild([] { Assert("bounded", "c.cpp", 4); });
  EXPECT_TRUE(child.Signalled(SIGABRT));
  const std::string log = ReadFile(scratch / "Errors/Assert.log");
  // The extra 1000 bytes leave room for the new report on top of the kept tail.
  EXPECT_LT(log.size(), Log::kKeptLogBytes + 1000);
  // The last 100 bytes of the old text must survive, which shows that trimming removes lines from
  // the front.
  EXPECT_NE(log.find(earlier.substr(earlier.size() - 100)), std::string::npos);
  EXPECT_EQ(CountOf(log, "c.cpp(4) : Assertion failed: bounded"), 1u);
  EXPECT_EQ(log.back(), '\n');
}

TEST_F(AssertTest, FolderIsPrivateAndALinkIsNotFollowed) {
  // With an empty umask the folder gets exactly the mode its creator asks for, so 0755 cannot be a
  // product of the caller's mask. The old mask is put back before any check can leave the test.
  mode_t old = umask(0);
  auto first = RunInChild([] { Assert("first", "a.cpp", 1); });
  umask(old);
  EXPECT_TRUE(first.Signalled(SIGABRT));
  struct stat info {};
  ASSERT_EQ(stat((scratch / "Errors").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);

  ASSERT_EQ(unlink((scratch / "Errors/Assert.log").c_str()), 0);
  std::string target = scratch / "target.txt";
  ASSERT_TRUE(SystemTest::WriteFile(target, "precious\n"));
  // The log's name now leads to another file. The report must still reach the error stream while
  // the target keeps its contents.
  ASSERT_EQ(symlink(target.c_str(), (scratch / "Errors/Assert.log").c_str()), 0);
  auto second = RunInChild([] { Assert("second", "a.cpp", 2); });
  EXPECT_TRUE(second.Signalled(SIGABRT));
  EXPECT_NE(second.errorOutput.find("Assertion failed: second"), std::string::npos);
  EXPECT_EQ(ReadFile(target), "precious\n");
}

TEST_F(AssertTest, UnwritableFolderStillReportsAndStops) {
  std::string blocker = scratch / "file";
  ASSERT_TRUE(SystemTest::WriteFile(blocker, ""));
  // A regular file in the path makes folder creation fail for a privileged user too, which
  // permission bits would not.
  System::SetLogFolderOverride(blocker.c_str());  // "Errors" cannot be made inside a file
  auto child = RunInChild([] { AssertMessage("ok", "broken", "b.cpp", 3); });
  EXPECT_TRUE(child.Signalled(SIGABRT));
  EXPECT_EQ(CountOf(child.errorOutput, "  b.cpp(3) : Assertion failed: ok  \"broken\"\n"), 1u) << child.errorOutput;
}

TEST_F(AssertTest, LogEntriesWrittenBeforeTheStopReachTheirFile) {
  std::string log = scratch / "Logs/run.log";
  auto child = RunInChild([&log] {
    // SIGABRT runs no exit handlers, so the entry is in the file afterwards only if the assertion
    // path lets it get there before the stop.
    Log::Printf(0, log.c_str(), "last entry before the assertion\n");
    Assert("stop", "c.cpp", 4);
  });
  EXPECT_TRUE(child.Signalled(SIGABRT)) << child.errorOutput;
  std::string text = ReadFile(log);
  EXPECT_EQ(CountOf(text, "System started at"), 1u) << text;
  EXPECT_EQ(CountOf(text, "last entry before the assertion\n"), 1u) << text;
}

// The inner assertion has to return for the next line to be printed. Forwarding to
// AssertionHandler afterwards gives the outer assertion its normal report and stop.
void NestingHandler(const char* expression, const char* message, const char* file, int32_t line) {
  Assert("inner", "nested.cpp", 1);  // raised inside the handler: not reported
  fputs("handler went on\n", stderr);
  AssertionHandler(expression, message, file, line);
}

TEST_F(AssertTest, AssertionInsideTheHandlerIsNotReported) {
  auto child = RunInChild([] {
    Testing::SetHandler(NestingHandler);
    Assert("outer", "outer.cpp", 9);
  });
  EXPECT_TRUE(child.Signalled(SIGABRT));
  EXPECT_EQ(CountOf(child.errorOutput, "Assertion failed"), 1u) << child.errorOutput;
  EXPECT_NE(child.errorOutput.find("handler went on\n"), std::string::npos);
  EXPECT_NE(child.errorOutput.find("Assertion failed: outer"), std::string::npos);
  EXPECT_EQ(CountOf(ReadFile(scratch / "Errors/Assert.log"), "\n"), 1u);
}

// These flags order the two threads: the second asserts only once the first is inside the handler,
// and the handler goes on only once the second is about to assert.
std::atomic<bool> handlerEntered{false};
std::atomic<bool> secondAsserting{false};
std::atomic<bool> secondWentOn{false};

void SlowHandler(const char* expression, const char* message, const char* file, int32_t line) {
  handlerEntered.store(true);
  while (!secondAsserting.load()) usleep(1000);
  // secondAsserting is set just before the second assertion, so the pause must also cover the call
  // itself. A thread that got past it would set secondWentOn in this time.
  usleep(200000);  // time for the second thread to run past its assertion, if it would
  fputs(secondWentOn.load() ? "second thread went on\n" : "second thread waits\n", stderr);
  AssertionHandler(expression, message, file, line);
}

TEST_F(AssertTest, SecondAssertingThreadWaitsForTheFirst) {
  auto child = RunInChild([] {
    Testing::SetHandler(SlowHandler);
    std::thread second([] {
      while (!handlerEntered.load()) usleep(1000);
      secondAsserting.store(true);
      Assert("second", "two.cpp", 2);
      secondWentOn.store(true);
    });
    // Destroying a joinable std::thread calls std::terminate, which by default also raises SIGABRT
    // and could hide a first assertion that returned.
    second.detach();
    Assert("first", "one.cpp", 1);
  });
  EXPECT_TRUE(child.Signalled(SIGABRT)) << child.errorOutput;
  EXPECT_NE(child.errorOutput.find("second thread waits\n"), std::string::npos) << child.errorOutput;
  EXPECT_EQ(CountOf(child.errorOutput, "Assertion failed"), 1u) << child.errorOutput;
  EXPECT_NE(child.errorOutput.find("one.cpp(1)"), std::string::npos);
}

}  // namespace
}  // namespace Corvanta::Debug
