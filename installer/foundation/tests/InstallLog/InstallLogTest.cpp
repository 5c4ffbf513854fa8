/*
 * Checks how log lines are gathered in memory, escaped for HTML and written out above the text of
 * an earlier log. A run reads the earlier log first, then adds lines, then writes; the write
 * either replaces the named file or fills an existing one in place. The tests share a fixture that
 * supplies the log, its file name, and the product name and translated words that appear in the
 * text. Injected faults show what stays on the disk and in memory when a read or write fails. The
 * last tests build the file's name from the product data and keep it inside the install folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/ServicesTesting.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

using Corvanta::Test::TempDir;

InstallerStatus Status(int32_t level, const char* message) { return {level, message, InstallerStatus::NoAction}; }

// The inode number stays the same when a file is written in place and differs once another file
// has been moved over it. A failed stat gives 0.
ino_t Identity(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class InstallLogTest : public Test::TempDirTest {
 protected:
  // The translated words differ from the English ones, so a prefix in the log can be seen to come
  // from the localization.
  void SetUp() override {
    InstallerProductData.Set("DisplayProductName", "Gravok II");
    InstallerLocalization.Set("Error", "Fehler");
    InstallerLocalization.Set("Warning", "Warnung");
  }
  // Both tables are global and outlive the fixture, so their values would otherwise reach the
  // tests that run next.
  void TearDown() override {
    InstallerProductData.Clear();
    InstallerLocalization.Clear();
  }
  InstallLog log;
  // temp belongs to the base class and is therefore ready when this initializer runs.
  const std::string name = temp.Join("Gravok II Log.html");
};

TEST_F(InstallLogTest, EachInstallPutsItsLinesAboveTheEarlierOnes) {
  log.AppendLogLine("Installed <Data> & \"Maps\"");
  log.LogStatus(Status(InstallerStatus::kWarning, "Slow disc"));
  EXPECT_EQ(log.ReadExistingInstallLog(name).level, InstallerStatus::kSuccess);  // none yet
  ASSERT_EQ(log.WriteInstallLog(name).level, InstallerStatus::kSuccess);
  // Clearing makes the rest act as a new run: the first run's lines can return only by way of the
  // file.
  log.ClearInstallLog();
  EXPECT_TRUE(log.IsInstallLogEmpty());

  ASSERT_EQ(log.ReadExistingInstallLog(name).level, InstallerStatus::kSuccess);
  // The message is printed, never taken as a format or as keys.
  log.LogStatus(Status(InstallerStatus::kError, "{Warning} at 100%s"));
  log.LogStatus(Status(InstallerStatus::kMessage, "Moved a > b"));
  // A success without a message adds no line, so the four statuses give three lines below.
  log.LogStatus(Status(InstallerStatus::kSuccess, ""));
  log.LogStatus(Status(InstallerStatus::kCancel, "Stopped"));
  EXPECT_FALSE(log.IsInstallLogEmpty());
  ASSERT_EQ(log.WriteInstallLog(name).level, InstallerStatus::kSuccess);

  // The earlier text is carried over as it is: its &lt; is not escaped a second time into
  // &amp;lt;. The product name stands before each run's first line with no line break, and only
  // errors and warnings get a word in front.
  EXPECT_EQ(TempDir::ReadFile(name),
            "Gravok IIFehler: {Warning} at 100%s\r\n"
            "Moved a &gt; b\r\n"
            "Stopped\r\n"
            "Gravok IIInstalled &lt;Data&gt; &amp; &quot;Maps&quot;\r\n"
            "Warnung: Slow disc\r\n");
}

TEST_F(InstallLogTest, OnlyEarlierLogsBelowTheLimitAreCarriedOver) {
  struct Case {
    const char* name;
    size_t size;  // of the earlier log; npos: none
    bool failRead;
    bool carried;
    int32_t level;
  } cases[] = {
      {"one byte", 1, false, true, InstallerStatus::kSuccess},
      {"one byte short of the limit", InstallLog::kMaxPreviousSize - 1, false, true, InstallerStatus::kSuccess},
      {"at the limit", InstallLog::kMaxPreviousSize, false, false, InstallerStatus::kSuccess},
      {"empty", 0, false, false, InstallerStatus::kSuccess},
      {"missing", std::string::npos, false, false, InstallerStatus::kSuccess},
      {"unreadable", 100, true, false, InstallerStatus::kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)TempDir::RemoveTree(name);
    const std::string earlier = c.size == std::string::npos ? "" : std::string(c.size, 'x');
    if (c.size != std::string::npos) temp.WriteFile("Gravok II Log.html", earlier);
    {
      Corvanta::Test::FaultInjection faults;
      // The fault covers the reading only and ends with the block, so the write below shows that
      // an unreadable earlier log does not stop the new one.
      if (c.failRead) faults.FailFrom(Corvanta::Test::FileFault::kRead, 1);
      EXPECT_EQ(log.ReadExistingInstallLog(name).level, c.level);
    }
    log.AppendLogLine("new");
    ASSERT_EQ(log.WriteInstallLog(name).level, InstallerStatus::kSuccess);
    EXPECT_EQ(TempDir::ReadFile(name), "Gravok IInew\r\n" + (c.carried ? earlier : std::string()));
    // The log object serves all the cases; without this, "new" would appear twice in the next one.
    log.ClearInstallLog();
  }
}

TEST_F(InstallLogTest, AFailedWriteLeavesTheEarlierLogAndNoPartialFile) {
  temp.WriteFile("Gravok II Log.html", "earlier run\r\n");
  ASSERT_EQ(log.ReadExistingInstallLog(name).level, InstallerStatus::kSuccess);
  log.AppendLogLine("this run");
  {
    Corvanta::Test::FaultInjection faults;
    // The first write goes through and the second fails, so the fault strikes when work on the new
    // file has already begun.
    faults.FailNth(Corvanta::Test::FileFault::kWrite, 2, ENOSPC);
    EXPECT_GE(log.WriteInstallLog(name).level, InstallerStatus::kError);
  }
  EXPECT_EQ(TempDir::ReadFile(name), "earlier run\r\n");
  // A name that cannot be replaced: the old object stays, the temporary goes.
  const std::string folder = temp.MakeFolder("Taken.html/inside");
  // Taken.html is a folder with another inside it, so no file can be renamed over it.
  EXPECT_GE(log.WriteInstallLog(temp.Join("Taken.html")).level, InstallerStatus::kError);
  EXPECT_TRUE(TempDir::Exists(folder));
  // Nothing but the two objects of the test is left in the folder.
  EXPECT_FALSE(TempDir::Exists(name + ".partial"));
  EXPECT_FALSE(TempDir::Exists(temp.Join("Taken.html.partial")));
  // The lines stay for a later attempt.
  EXPECT_FALSE(log.IsInstallLogEmpty());
  // There is no second read here: the carried text has to survive the failed attempts along with
  // the new line.
  ASSERT_EQ(log.WriteInstallLog(name).level, InstallerStatus::kSuccess);
  EXPECT_EQ(TempDir::ReadFile(name), "Gravok IIthis run\r\nearlier run\r\n");
}

// The write into a file made to be moved into place later: the same text as the whole write, in
// the same file (its identity is what records of it know it by), at the text's length.
TEST_F(InstallLogTest, AWriteInPlaceFillsTheFileItselfWithTheWholeLog) {
  temp.WriteFile("Gravok II Log.html", "earlier run\r\n");
  ASSERT_EQ(log.ReadExistingInstallLog(name).level, InstallerStatus::kSuccess);
  log.AppendLogLine("this run");
  const std::string made = temp.WriteFile("made.html", "a longer text than the log, none of which may stay");
  const ino_t identity = Identity(made);
  ASSERT_EQ(log.WriteInstallLogInPlace(made).level, InstallerStatus::kSuccess);
  // The log comes to 9 + 10 + 13 = 32 bytes and the file held 50, so the last 18 must be cut off
  // and not merely left after the new text.
  EXPECT_EQ(TempDir::ReadFile(made), "Gravok IIthis run\r\nearlier run\r\n");
  EXPECT_EQ(Identity(made), identity);
  // Writing in place uses nothing up, so the same lines can still be written the other way.
  ASSERT_EQ(log.WriteInstallLog(name).level, InstallerStatus::kSuccess);
  EXPECT_EQ(TempDir::ReadFile(name), TempDir::ReadFile(made));
  // Only a file that is there is written.
  EXPECT_GE(log.WriteInstallLogInPlace(temp.Join("missing.html")).level, InstallerStatus::kError);
  EXPECT_FALSE(TempDir::Exists(temp.Join("missing.html")));
}

TEST_F(InstallLogTest, AFailedWriteInPlaceLeavesTheFileEmpty) {
  struct Case {
    const char* name;
    // Failing write 1 stops the log before any text goes out, while failing write 2 strikes after
    // the space has been reserved. Both have to end with an empty file.
    uint32_t failedWrite;  // the reservation is the first
    int error;
  } cases[] = {{"full disk", 1, ENOSPC}, {"write error", 2, EIO}};
  log.AppendLogLine("this run");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string made = temp.WriteFile("made.html", "");
    Corvanta::Test::FaultInjection faults;
    faults.FailNth(Corvanta::Test::FileFault::kWrite, c.failedWrite, c.error);
    EXPECT_GE(log.WriteInstallLogInPlace(made).level, InstallerStatus::kError);
    // Shows that the planned write was reached; an error from some earlier step would otherwise
    // pass for the one under test.
    EXPECT_EQ(faults.Injected(), 1u);
    EXPECT_TRUE(TempDir::Exists(made));
    EXPECT_EQ(TempDir::ReadFile(made), "");
  }
}

TEST_F(InstallLogTest, LinesOfManyThreadsArriveWholeAndInTheirOrder) {
  constexpr int kThreads = 8, kLines = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i) {
        const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i);
        // Odd lines go in by one method and even ones by the other. A kMessage status adds no word
        // in front, so both give the same form of line and must keep one common order.
        if (i % 2)
          log.AppendLogLine(line);
        else
          log.LogStatus(Status(InstallerStatus::kMessage, line.c_str()));
      }
    });
  // A write while jobs append takes what was there when it began.
  EXPECT_EQ(log.WriteInstallLog(name).level, InstallerStatus::kSuccess);
  for (std::thread& thread : threads) thread.join();
  // With the threads joined, this write has to hold every line, including those the write above
  // already took.
  ASSERT_EQ(log.WriteInstallLog(name).level, InstallerStatus::kSuccess);

  std::string text = TempDir::ReadFile(name);
  ASSERT_EQ(text.compare(0, 9, "Gravok II"), 0);
  text.erase(0, 9);
  // Holds the line number expected next from each thread. Threads may interleave freely, but a
  // lost, doubled or swapped line breaks its own thread's count.
  std::vector<int> next(kThreads, 0);
  size_t at = 0, lines = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(text.substr(at, end - at).c_str(), "thread %d line %d", &t, &i), 2) << text.substr(at, end - at);
    // Has to stop the test, because t is the index into next on the following line.
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(i, next[t]++);
    ++lines;
    at = end + 2;
  }
  // 8 threads with 2000 lines each make 16000; the count catches lines missing from a thread's
  // end, which the order check cannot see.
  EXPECT_EQ(lines, size_t(kThreads * kLines));
}

class InstallFolder : public InstallerStateService {
 public:
  std::string GetInstallFolder() override { return "\\opt\\Gravok II\\"; }
};

TEST_F(InstallLogTest, TheFileIsNamedByTheProductInTheInstallFolder) {
  InstallFolder folder;
  // folder is declared first, so it is destroyed after the registration that points to it.
  Testing::ScopedService<InstallerStateService, SetInstallerStateService> scoped(&folder);
  EXPECT_EQ(GetLogFileName(), "");
  InstallerProductData.Set("LogFileName", "Gravok II Install Log");
  EXPECT_EQ(GetLogFileName(), "/opt/Gravok II/Gravok II Install Log.html");
  // A ".." is allowed while the path stays inside the install folder, and it is kept in the result
  // as written.
  InstallerProductData.Set("LogFileName", "Logs\\..\\Install Log");
  EXPECT_EQ(GetLogFileName(), "/opt/Gravok II/Logs/../Install Log.html");
}

// The name comes from the product's data: like a file-list path it never leads outside the
// install folder, and the caller learns why there is no log.
TEST_F(InstallLogTest, ANameThatLeadsOutsideTheInstallFolderNamesNoFile) {
  InstallFolder folder;
  Testing::ScopedService<InstallerStateService, SetInstallerStateService> scoped(&folder);
  // The third name goes down one level and up two, so it ends one above the install folder
  // although it starts inside it.
  for (const char* name : {"..\\..\\..\\Install Log", "../Install Log", "Logs\\..\\..\\Install Log"}) {
    SCOPED_TRACE(name);
    InstallerProductData.Set("LogFileName", name);
    EXPECT_EQ(GetLogFileName(), "");
    // Starts as a success, so the error checked below can only have been set by the call.
    InstallerStatus refused = InstallerStatus::OK;
    EXPECT_EQ(GetLogFileName(&refused), "");
    EXPECT_EQ(refused.level, InstallerStatus::kError);
    EXPECT_NE(refused.message.find("leads outside the folder \"/opt/Gravok II/\""), std::string::npos)
        << refused.message;
  }
}

}  // namespace
}  // namespace Corvanta::Installer
