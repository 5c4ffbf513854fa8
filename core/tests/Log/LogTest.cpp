/*
 * Drives the log through Printf in a scratch folder, under a clock that moves only when a test
 * advances it, and compares the files on disk with expected text. SetUp resets the module, so a
 * test may end in Shutdown, after which entries are dropped, without affecting the next one. Text
 * is sure to be on disk only once its file is closed, so tests call Shutdown, CloseStaleNow or
 * wait for the flush thread before reading. Expected text is put together from Header or DateBlock
 * and time prefixes that follow the advances made so far.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/Log.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/LogTesting.h"
#include "Corvanta/Time.h"
#include "System/SystemTestSupport.h"

namespace Corvanta::Log {
namespace {
using SystemTest::ReadFile;

std::string MachineName() {
  char name[256] = "";
  // The log has to print the same fallback when the machine has no name, or the header comparisons
  // fail.
  if (gethostname(name, sizeof name) != 0 || !name[0]) return "<unknown>";
  // gethostname need not end a shortened name with a zero byte.
  name[255] = '\0';
  return name;
}

const char kRule[] = "#-----------------------------------------------------------\n";

// 2009-03-07 14:05:09.1234567 UTC, as the module's start time.
int64_t StartTime() {
  Time::Calendar c{};
  c.year = 2009;
  c.month = 3;
  c.day = 7;
  c.hour = 14;
  c.minute = 5;
  c.second = 9;
  // Prefixes show four digits of the fraction, cut and not rounded: .123456789 appears as .1234.
  c.nanosecond = 123456789;
  return Time::FromCalendar(c);
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Testing::Reset();
    fakeClock = std::make_unique<::Corvanta::Test::FakeClock>(StartTime());
    fakeClock->SetTimestamp(StartTime());
    System::SetLogFolderOverride(scratch.path().c_str());
  }
  void TearDown() override {
    Testing::Reset();  // stops the flush thread before the clock goes
    SetTextCallback(nullptr);
    System::SetLogFolderOverride("");
    fakeClock.reset();
  }
  std::string Path(const std::string& name) { return scratch / name; }
  // The block in front of the first entry a slot writes in a run. It begins with an empty line,
  // which sets it apart from text left by an earlier run.
  std::string Header() {
    return std::string("\n") + kRule + "# System started at 2009-03-07 14:05:09.1234\n# system: " + MachineName() +
           "\n" + kRule;
  }
  // The shorter block for a file that has to be created after its slot has already written the
  // started block.
  std::string DateBlock() { return std::string("\n") + kRule + "# 2009-03-07\n# system: " + MachineName() + "\n" + kRule; }

  SystemTest::ScratchFolder scratch;
  std::unique_ptr<::Corvanta::Test::FakeClock> fakeClock;
};

TEST_F(LogTest, FirstEntryAppendsTheStartedBlockThenThePrefixedText) {
  ASSERT_EQ(mkdir(Path("Logs").c_str(), 0755), 0);
  // Existing content shows that the log appends and does not truncate.
  ASSERT_TRUE(SystemTest::WriteFile(Path("Logs/repair-on-demand.log"), "earlier run\n"));
  Printf(0, "Logs/repair-on-demand.log", "repaired %d sectors\n", 3);
  Printf(0, "Logs/repair-on-demand.log", "done\n");
  EXPECT_EQ(Testing::SlotPath("Logs/repair-on-demand.log"), Path("Logs/repair-on-demand.log"));
  Shutdown();  // closes, and so flushes, the file
  EXPECT_EQ(ReadFile(Path("Logs/repair-on-demand.log")),
            "earlier run\n" + Header() + "14:05:09.1234 repaired 3 sectors\n14:05:09.1234 done\n");
  // Shut down for good: nothing more is written.
  Printf(0, "Logs/repair-on-demand.log", "late\n");
  EXPECT_FALSE(LockModule(0));
  EXPECT_EQ(ReadFile(Path("Logs/repair-on-demand.log")).find("late"), std::string::npos);
}

TEST_F(LogTest, FlushThreadClosesIdleFiles) {
  Printf(0, "Logs/x.log", "one\n");
  ASSERT_TRUE(Testing::SlotOpen("Logs/x.log"));
  // The thread notes its start time when it first runs, so the clock moves in steps past the
  // 5 s check interval until the idle limit of 15 s has passed for it.
  bool closed = false;
  // At most 40 steps of up to 300 ms real waiting each, so a flush thread that does nothing fails
  // the test after about 12 s.
  for (int i = 0; i < 40 && !closed; ++i) {
    fakeClock->AdvanceMs(6000);
    for (int wait = 0; wait < 30 && !closed; ++wait) {
      closed = !Testing::SlotOpen("Logs/x.log");
      if (!closed) usleep(10000);
    }
  }
  ASSERT_TRUE(closed) << "the flush thread did not close the idle file";
  EXPECT_EQ(ReadFile(Path("Logs/x.log")), Header() + "14:05:09.1234 one\n");  // on disk without a flush
}

TEST_F(LogTest, ReopeningWritesNoSecondHeaderButTheDateBlockForANewFile) {
  Printf(0, "Logs/x.log", "one\n");
  // 40 s is past both the idle and the open limit of type 0, and moves the next prefix from
  // 14:05:09 to 14:05:49.
  fakeClock->AdvanceMs(40000);
  Testing::CloseStaleNow();
  ASSERT_FALSE(Testing::SlotOpen("Logs/x.log"));
  Printf(0, "Logs/x.log", "two\n");
  fakeClock->AdvanceMs(40000);
  Testing::CloseStaleNow();
  EXPECT_EQ(ReadFile(Path("Logs/x.log")), Header() + "14:05:09.1234 one\n14:05:49.1234 two\n");

  // Deleted meanwhile: the date block comes first.
  ASSERT_EQ(unlink(Path("Logs/x.log").c_str()), 0);
  Printf(0, "Logs/x.log", "three\n");
  Shutdown();
  EXPECT_EQ(ReadFile(Path("Logs/x.log")), DateBlock() + "14:06:29.1234 three\n");
}

TEST_F(LogTest, OpenAndIdleLimitsOfTheBuiltInTypes) {
  Printf(1, "Logs/one.log", "a\n");
  Printf(0, "Logs/zero.log", "b\n");
  fakeClock->AdvanceMs(2);
  Testing::CloseStaleNow();
  EXPECT_FALSE(Testing::SlotOpen("Logs/one.log"));  // type 1 stays open for 1 ms only
  EXPECT_TRUE(Testing::SlotOpen("Logs/zero.log"));
  for (int i = 0; i < 3; ++i) {  // written every 10 s: never idle, but open at most 30 s
    // With the 2 ms from above, three steps of 9999 ms make 29999 ms since opening. The 2 ms added
    // later make 30001, just over the limit, while the last write is only 2 ms old, so idleness
    // cannot be what closes the file.
    fakeClock->AdvanceMs(9999);
    Printf(0, "Logs/zero.log", "c\n");
  }
  Testing::CloseStaleNow();
  EXPECT_TRUE(Testing::SlotOpen("Logs/zero.log"));  // 29999 ms after opening
  fakeClock->AdvanceMs(2);
  Testing::CloseStaleNow();
  EXPECT_FALSE(Testing::SlotOpen("Logs/zero.log"));
}

// %Y gives the date, %T date and time, and %% a percent sign. An unknown code such as %x and a
// lone % at the end vanish, and backslashes become slashes.
TEST_F(LogTest, NamePatternsUseTheStartTime) {
  struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"Logs/run-%Y.log", "Logs/run-090307.log"},   {"Logs/run-%T.log", "Logs/run-090307-140509.log"},
      {"Logs/100%%.log", "Logs/100%.log"},          {"Logs/a%xb.log", "Logs/ab.log"},
      {"Logs\\sub\\end%", "Logs/sub/end"},          {"top.log", "top.log"},
  };
  for (const auto& c : cases) {
    Printf(0, c.name, "x\n");
    // The slot is looked up by the unexpanded name, while its path holds the expanded one.
    EXPECT_EQ(Testing::SlotPath(c.name), Path(c.file)) << c.name;
  }
  Shutdown();
  for (const auto& c : cases) EXPECT_EQ(ReadFile(Path(c.file)), Header() + "14:05:09.1234 x\n") << c.file;
}

TEST_F(LogTest, SlotsCompareNamesAsGivenAndAbsoluteNamesIgnoreTheFolder) {
  Printf(0, "Logs\\x.log", "back\n");
  Printf(0, "Logs/x.log", "forward\n");
  // The two spellings take a slot each although both lead to the same file.
  EXPECT_EQ(Testing::OpenFileCount(), 2);
  EXPECT_EQ(Testing::SlotPath("Logs\\x.log"), Testing::SlotPath("Logs/x.log"));
  std::string absolute = Path("elsewhere/abs.log");
  // The folder does not exist yet, so the log has to create it outside Logs as well.
  Printf(5, absolute.c_str(), "abs\n");
  EXPECT_EQ(Testing::SlotPath(absolute.c_str()), absolute);
  Shutdown();
  EXPECT_EQ(ReadFile(absolute), Header() + "14:05:09.1234 abs\n");
}

TEST_F(LogTest, SeventeenthNameTakesTheClosedSlotWrittenLongestAgo) {
  // Fills all slots, with writes 10 ms apart so that their ages differ.
  for (int i = 0; i < 16; ++i) {
    Printf(0, ("n" + std::to_string(i) + ".log").c_str(), "first\n");
    fakeClock->AdvanceMs(10);
  }
  EXPECT_EQ(Testing::OpenFileCount(), kMaxOpenFiles);
  fakeClock->AdvanceMs(20000);
  Testing::CloseStaleNow();
  EXPECT_EQ(Testing::OpenFileCount(), 0);
  // Reopens 14 files and leaves n0 and n1 as the only closed slots. The new name must take n0's,
  // which gives 14 + 1 = 15 open files.
  for (int i = 2; i < 16; ++i) Printf(0, ("n" + std::to_string(i) + ".log").c_str(), "again\n");
  Printf(0, "n16.log", "new\n");
  EXPECT_EQ(Testing::SlotPath("n0.log"), "");  // n0 was written before n1
  EXPECT_EQ(Testing::SlotPath("n1.log"), Path("n1.log"));
  EXPECT_EQ(Testing::OpenFileCount(), 15);
}

TEST_F(LogTest, SeventeenthNameClosesTheOpenFileWrittenLongestAgo) {
  for (int i = 0; i < 16; ++i) {
    Printf(0, ("n" + std::to_string(i) + ".log").c_str(), "first\n");
    fakeClock->AdvanceMs(10);
  }
  Printf(0, "n0.log", "fresh\n");  // n1 is now the one written longest ago
  // No slot is closed now, so an open file has to give way. n0 was rewritten at 160 ms, which
  // leaves n1, written at 10 ms, as the oldest.
  Printf(0, "n16.log", "new\n");
  EXPECT_EQ(Testing::OpenFileCount(), kMaxOpenFiles);
  EXPECT_EQ(Testing::SlotPath("n1.log"), "");
  EXPECT_TRUE(Testing::SlotOpen("n0.log"));
  // Its text reached the disk when it was closed.
  EXPECT_EQ(ReadFile(Path("n1.log")), Header() + "14:05:09.1334 first\n");
  // The slot's header flag stays: the new file, created later in the run, gets the date block.
  Shutdown();
  // Sixteen steps of 10 ms turn .1234 into .2834.
  EXPECT_EQ(ReadFile(Path("n16.log")), DateBlock() + "14:05:09.2834 new\n");
}

// Shared with Collect, which is a plain function and has no other place to keep what it receives.
// A test has to clear it before use.
std::vector<std::string> callbackTexts;
void Collect(const char* name, const char* text) { callbackTexts.push_back(std::string(name) + ":" + text); }

TEST_F(LogTest, DisabledAndCallbackTypesWriteNoFileAndHighTypesGrowTheTable) {
  Printf(3, "Logs/three.log", "dropped\n");
  // Without a callback, type 4 drops its text just as type 3 does.
  Printf(4, "Logs/four.log", "dropped\n");
  callbackTexts.clear();
  SetTextCallback(Collect);
  Printf(4, "Logs/four.log", "to callback %d\n", 4);
  // The callback gets the name as given and the formatted text without a time prefix.
  EXPECT_EQ(callbackTexts, std::vector<std::string>{"Logs/four.log:to callback 4\n"});
  EXPECT_EQ(Testing::TypeCount(), 6);
  Printf(9, "Logs/nine.log", "nine\n");
  // Using type 9 extends the table to indexes 0 through 9, and the added type writes to a file
  // like type 0.
  EXPECT_EQ(Testing::TypeCount(), 10);
  Printf(-1, "Logs/neg.log", "refused\n");
  Shutdown();
  EXPECT_EQ(access(Path("Logs/three.log").c_str(), F_OK), -1);
  EXPECT_EQ(access(Path("Logs/four.log").c_str(), F_OK), -1);
  EXPECT_EQ(access(Path("Logs/neg.log").c_str(), F_OK), -1);
  EXPECT_EQ(ReadFile(Path("Logs/nine.log")), Header() + "14:05:09.1234 nine\n");
}

TEST_F(LogTest, RefusesLinksAndOverlongPathsAndMakesPrivateFolders) {
  // With no mask the folders show exactly the mode the log asks for; under a usual mask of 022 a
  // request for 0777 would look like 0755 too. The mask belongs to the whole process, so it is
  // restored right after the entry.
  mode_t old = umask(0);
  Printf(0, "Logs/deep/a.log", "x\n");
  umask(old);
  struct stat info {};
  ASSERT_EQ(stat(Path("Logs").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  ASSERT_EQ(stat(Path("Logs/deep").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);

  std::string target = Path("target.txt");
  ASSERT_TRUE(SystemTest::WriteFile(target, "precious\n"));
  ASSERT_EQ(symlink(target.c_str(), Path("Logs/link.log").c_str()), 0);
  Printf(0, "Logs/link.log", "planted\n");
  // A refused name must not leave its slot open.
  EXPECT_FALSE(Testing::SlotOpen("Logs/link.log"));

  std::string longName = "Logs/" + std::string(1100, 'n') + ".log";
  Printf(0, longName.c_str(), "too long\n");
  EXPECT_FALSE(Testing::SlotOpen(longName.c_str()));
  Shutdown();
  EXPECT_EQ(ReadFile(target), "precious\n");
}

// The lines of a text, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line without a line end is kept as it is: "a\nb" gives "a\n" and "b".
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Must match the log's own note exactly, since it is compared as a whole line.
const char kCutNote[] = "# Older entries were removed here: this log keeps its newest lines only.\n";

// A run of damaged reads logs hundreds of megabytes; the log keeps its newest lines instead.
TEST_F(LogTest, ALogPastItsBoundKeepsItsNewestLines) {
  const std::string filler(1000, 'r');
  // The filler alone comes to one and a half times the bound, so at least one cut has to happen.
  const int entries = int(kMaxLogBytes * 3 / 2 / filler.size());
  for (int i = 0; i < entries; ++i) Printf(0, "Logs/repair-on-demand.log", "entry %d %s\n", i, filler.c_str());
  Shutdown();
  const std::string text = ReadFile(Path("Logs/repair-on-demand.log"));
  EXPECT_LE(text.size(), kMaxLogBytes);
  // Guards against a cut that throws away far more than intended.
  EXPECT_GE(text.size(), kKeptLogBytes / 2);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_GT(lines.size(), 2u);
  // The note takes the top of the file; the header was among the oldest lines and is gone.
  EXPECT_EQ(lines[0], kCutNote);
  // Whole entries only, the newest last, in order.
  int previous = -1;
  for (size_t i = 1; i < lines.size(); ++i) {
    int number = -1;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "14:05:09.1234 entry %d ", &number), 1) << lines[i].substr(0, 40);
    // Prefix, digits and 1000 filler characters fix the length, so an entry that lost its middle
    // or end is noticed even when its number can be read.
    EXPECT_EQ(lines[i].size(), std::string("14:05:09.1234 entry  \n").size() + std::to_string(number).size() + 1000);
    // Any number may come first after the cut; from then on each must be one higher than the last.
    EXPECT_EQ(number, previous < 0 ? number : previous + 1);
    previous = number;
  }
  EXPECT_EQ(previous, entries - 1);
}

TEST_F(LogTest, AnOversizedLogOfAnEarlierRunIsCutBeforeTheFirstEntry) {
  ASSERT_EQ(mkdir(Path("Logs").c_str(), 0755), 0);
  std::string earlier;
  // Stops with the first line that takes the text over the bound.
  for (int i = 0; earlier.size() <= kMaxLogBytes; ++i) earlier += "old " + std::to_string(i) + "\n";
  ASSERT_TRUE(SystemTest::WriteFile(Path("Logs/x.log"), earlier));
  ASSERT_EQ(chmod(Path("Logs/x.log").c_str(), 0600), 0);
  Printf(0, "Logs/x.log", "new\n");
  Shutdown();
  const std::string text = ReadFile(Path("Logs/x.log"));
  // The 1000 bytes leave room for the note, the header and the new entry on top of the kept text.
  ASSERT_LT(text.size(), kKeptLogBytes + 1000);
  // sizeof counts the closing zero byte of the array, which is not in the file.
  EXPECT_EQ(text.compare(0, sizeof kCutNote - 1, kCutNote), 0);
  EXPECT_EQ(text.substr(sizeof kCutNote - 1, 4), "old ");  // from a line's start
  const std::string tail = Header() + "14:05:09.1234 new\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // The last 1000 bytes of the earlier run must survive unbroken.
  EXPECT_NE(text.find(earlier.substr(earlier.size() - 1000)), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(Path("Logs/x.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // the cut file keeps who may read it
}

TEST_F(LogTest, BoundingLeavesSmallMissingAndForeignFilesAlone) {
  ASSERT_TRUE(SystemTest::WriteFile(Path("small.log"), "small\n"));
  // A file within the bound counts as success and stays as it is. So does a missing one, which
  // must not be created by the call.
  EXPECT_TRUE(BoundLogFile(Path("small.log").c_str()));
  EXPECT_EQ(ReadFile(Path("small.log")), "small\n");
  EXPECT_TRUE(BoundLogFile(Path("missing.log").c_str()));
  struct stat info {};
  EXPECT_NE(lstat(Path("missing.log").c_str(), &info), 0);
  // A link is never followed: what it points at is not this log's to cut.
  const std::string target = Path("target.txt");
  // Large enough to be cut if it were named directly, so only the link can explain the refusal.
  ASSERT_TRUE(SystemTest::WriteFile(target, std::string(kMaxLogBytes + 10, 'p')));
  ASSERT_EQ(symlink(target.c_str(), Path("link.log").c_str()), 0);
  EXPECT_FALSE(BoundLogFile(Path("link.log").c_str()));
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(uint64_t(info.st_size), kMaxLogBytes + 10);
  EXPECT_FALSE(BoundLogFile(""));
  // Nothing is left under the cut's temporary name.
  DIR* folder = opendir(scratch.path().c_str());
  ASSERT_NE(folder, nullptr);
  while (dirent* entry = readdir(folder)) EXPECT_EQ(std::strstr(entry->d_name, ".cut-"), nullptr) << entry->d_name;
  closedir(folder);
}

TEST_F(LogTest, EntriesLeaveTheCallersErrorAndErrno) {
  ASSERT_EQ(mkdir(Path("Logs").c_str(), 0755), 0);
  ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("Logs/link.log").c_str()), 0);
  const std::string longName = "Logs/" + std::string(1100, 'n') + ".log";
  // A new file (and folder), a refused link, an overlong name: the caller's failure stands.
  for (const char* name : {"Logs/sub/new.log", "Logs/link.log", longName.c_str()}) {
    // Three distinct values are set right before each entry, because the file calls inside the log
    // could overwrite any of them.
    Error::SetLastError(77);
    Error::SetSystemError(EPIPE);
    errno = EINTR;
    Printf(0, name, "after a failure\n");
    EXPECT_EQ(Error::GetLastError(), 77u) << name;
    EXPECT_EQ(Error::GetSystemError(), EPIPE) << name;
    EXPECT_EQ(errno, EINTR) << name;
  }
  // Shows that the first name really went through folder and file creation, so the checks above
  // covered a successful entry as well.
  EXPECT_TRUE(Testing::SlotOpen("Logs/sub/new.log"));
  EXPECT_FALSE(Testing::SlotOpen("Logs/link.log"));
}

// The count includes the dot entries and the descriptor used for the listing itself. That surplus
// is the same in each call, so only differences between two counts mean anything.
int OpenDescriptors() {
  int count = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (readdir(folder)) ++count;
    closedir(folder);
  }
  return count;
}

TEST_F(LogTest, NoDescriptorOutlivesShutdown) {
  int before = OpenDescriptors();
  // Four names more than there are slots, so files get closed and replaced along the way.
  for (int i = 0; i < 20; ++i) Printf(0, ("Logs/f" + std::to_string(i) + ".log").c_str(), "x\n");  // slots reused
  Printf(0, "/dev/null", "not a regular file\n");
  EXPECT_FALSE(Testing::SlotOpen("/dev/null"));
  Printf(0, "Logs", "a folder\n");
  EXPECT_FALSE(Testing::SlotOpen("Logs"));
  EXPECT_LE(Testing::OpenFileCount(), kMaxOpenFiles);
  // One descriptor for each open slot and none left from the two refused names.
  EXPECT_EQ(OpenDescriptors(), before + Testing::OpenFileCount());
  Shutdown();
  EXPECT_EQ(OpenDescriptors(), before);
}

// The flush thread closes type-1 files at every check while writers keep reopening them.
TEST_F(LogTest, FlushThreadClosingWhileThreadsWriteLosesNothing) {
  constexpr int kThreads = 4, kEntries = 400;
  ASSERT_TRUE(LockModule(0));  // started before the clock moves: the header shows the start time
  UnlockModule();
  std::atomic<int> done{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t, &done] {
      for (int i = 0; i < kEntries; ++i) {
        // Even and odd threads share a file in pairs, so writers compete with each other as well
        // as with the flush thread.
        Printf(1, (t % 2) ? "Logs/busy-a.log" : "Logs/busy-b.log", "thread %d entry %d\n", t, i);
        // Short pauses give the flush thread a chance to close files between entries.
        if (i % 50 == 0) usleep(1000);
      }
      done.fetch_add(1);
    });
  while (done.load() < kThreads) {
    fakeClock->AdvanceMs(6000);  // past the check interval every time
    usleep(500);
  }
  for (std::thread& w : writers) w.join();
  // The writers' last entries may have reopened files after the final check, so the clock keeps
  // moving until those are closed too.
  for (int wait = 0; wait < 3000 && Testing::OpenFileCount() > 0; ++wait) {  // within 30 s
    fakeClock->AdvanceMs(6000);
    usleep(10000);
  }
  EXPECT_EQ(Testing::OpenFileCount(), 0) << "the flush thread did not close the files";
  for (const char* name : {"Logs/busy-a.log", "Logs/busy-b.log"}) {
    std::string text = ReadFile(Path(name));
    ASSERT_EQ(text.compare(0, Header().size(), Header()), 0) << name;  // one header: no file was recreated
    size_t lines = 0, position = Header().size();
    while (position < text.size()) {
      size_t end = text.find('\n', position);
      ASSERT_NE(end, std::string::npos) << "cut entry in " << name;
      std::string line = text.substr(position, end - position);
      // Checks only the shape of the prefix, because the clock moves during the writing:
      // separators at positions 2, 5, 8 and 13, then the text from 14.
      EXPECT_EQ(line.size() > 14 && line[2] == ':' && line[5] == ':' && line[8] == '.' && line[13] == ' ' &&
                    line.compare(14, 7, "thread ") == 0,
                true)
          << line;
      ++lines;
      position = end + 1;
    }
    // Two threads with 400 entries each make 800 lines per file; fewer would mean an entry was
    // lost in a close.
    EXPECT_EQ(lines, size_t(2 * kEntries)) << name;
  }
}

// "14:05:09.1234 thread <0-3> entry <number>"
bool IsRaceEntry(const std::string& line) {
  const std::string head = "14:05:09.1234 thread ";
  // After the head come one thread digit, the 7 characters of " entry " and at least one digit of
  // the number, hence 9. The length is checked before any later character is read.
  if (line.compare(0, head.size(), head) != 0 || line.size() < head.size() + 9) return false;
  char thread = line[head.size()];
  if (thread < '0' || thread > '3' || line.compare(head.size() + 1, 7, " entry ") != 0) return false;
  std::string number = line.substr(head.size() + 8);
  // Anything but digits up to the end of the line means that two entries ran into each other.
  return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
}

TEST_F(LogTest, EntriesRacingShutdownAreWholeOrDropped) {
  constexpr int kThreads = 4;
  std::atomic<int> written[kThreads] = {};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t, &written] {
      for (int i = 0; i < 2000; ++i) {
        // The clock stands still in this test, so every entry must carry the start time and
        // IsRaceEntry can compare it literally.
        Printf(0, (t % 2) ? "Logs/race-a.log" : "Logs/race-b.log", "thread %d entry %d\n", t, i);
        written[t].fetch_add(1);
      }
    });
  for (auto& count : written)  // every thread is writing
    while (count.load() < 20) std::this_thread::yield();
  // Called while the writers may still be in Printf; their remaining calls must return without
  // writing.
  Shutdown();
  for (std::thread& w : writers) w.join();
  for (const char* name : {"Logs/race-a.log", "Logs/race-b.log"}) {
    std::string text = ReadFile(Path(name));
    ASSERT_EQ(text.compare(0, Header().size(), Header()), 0) << name;
    size_t position = Header().size();
    while (position < text.size()) {
      size_t end = text.find('\n', position);
      ASSERT_NE(end, std::string::npos) << "cut entry in " << name;
      // Lines are checked for form only. How many there are depends on when Shutdown took effect,
      // so no count is expected.
      EXPECT_TRUE(IsRaceEntry(text.substr(position, end - position))) << text.substr(position, end - position);
      position = end + 1;
    }
  }
}

}  // namespace
}  // namespace Corvanta::Log
