// The copy-patch job: streaming an input into the target in 10 MiB chunks, refusing a patch, and
// every failure leaving no entry behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "Corvanta/Installer/Repack/CopyPatchJob.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "PatchFixtures.h"
#include "RepackTestSupport.h"

namespace Corvanta::Installer {
namespace {

using namespace RepackTest;
using Corvanta::Test::FileFault;

// A target that keeps what was written to its one entry and answers chosen failures.
class EntryTarget final : public RepackTarget {
 public:
  EntryTarget() : RepackTarget({}, nullptr) {}
  ~EntryTarget() override = default;

  // A status left at its default has a level of zero, which counts as success; a test sets one of
  // these to make that call fail.
  InstallerStatus failOpen, failWrite, failClose;
  bool nonfatal = false;

  std::string openedName, openedSource, openedOptions;
  uint32_t openedSize = 0;
  int opens = 0;
  std::vector<uint32_t> writes;  // the length of each
  Bytes data;
  bool closed = false, discarded = false;

  bool IsWholeFileTarget() override { return true; }
  bool IsNonfatal() override { return nonfatal; }
  InstallerStatus ConflictCheck(const char*) override { return {}; }
  InstallerStatus ConflictCheckTarget() override { return {}; }
  OpenResult Open(const char* name, const char* source, uint32_t size, const char* options, uint32_t) override {
    ++opens;
    openedName = name;
    // A null argument is kept as a visible marker, since building a std::string from a null
    // pointer is undefined behaviour.
    openedSource = source ? source : "<null>";
    openedOptions = options ? options : "<null>";
    openedSize = size;
    // The handle is only a non-null token that the other methods ignore. It is returned even
    // together with failOpen, so the job has to go by the status and not by the handle.
    return {failOpen, reinterpret_cast<ArchiveFileHandle*>(this)};
  }
  InstallerStatus Write(ArchiveFileHandle*, const void* bytes, uint32_t length, int64_t) override {
    // The length is noted before the failure is answered, so a refused write still counts as one
    // attempt while its bytes stay out of data.
    writes.push_back(length);
    if (failWrite.level) return failWrite;
    data.insert(data.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
    return {};
  }
  InstallerStatus Close(ArchiveFileHandle*) override {
    // Set even when failClose is returned: closed means that Close was called, not that it
    // succeeded.
    closed = true;
    return failClose;
  }
  InstallerStatus Discard(ArchiveFileHandle*) override {
    discarded = true;
    data.clear();
    return {};
  }
  InstallerStatus Preflight(const char*) override { return {}; }
  InstallerStatus Postflight(const char*) override { return {}; }
  InstallerStatus ReleaseTarget() override { return {}; }
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }
};

struct Outcome {
  bool ok = false;
  std::vector<InstallerStatus> statuses;
};

// Runs a copy-patch job on the bytes, stored unchanged in a new archive and opened from it.
Outcome RunCopy(const Bytes& bytes, EntryTarget& target, const std::function<void()>& beforeRun = {}) {
  // Declared before the archive so that the directory is destroyed after it, once nothing reads
  // from the file any more.
  Corvanta::Test::TempDir temp;
  RepackTests::SourceArchive source(temp, {{"Data\\Big.bin", std::string(bytes.begin(), bytes.end()), false}});
  JobStatusQueue queue;
  Outcome outcome;
  {
    // The job lives in an inner scope, so this reference is gone before the statuses are
    // collected, and the queue it was given outlives it.
    Lock::RefPtr<CopyPatchJob> job(
        new CopyPatchJob(12, &target, "Game\\Big.bin", "Data\\Big.bin", "type_and_creator/ABCDWXYZ", queue));
    EXPECT_TRUE(job->SetInput(0, source.Open("Data\\Big.bin", 0).get()));
    // Runs once the archive is written and its entry opened, so faults armed here count from the
    // job's own reads: FailNth(kRead, 1) hits the first read inside Execute.
    if (beforeRun) beforeRun();
    outcome.ok = job->Execute();
  }
  // Pops until the queue is empty; the reset in the loop step keeps fields of one status from
  // lingering in the next.
  for (InstallerStatus status; queue.Pop(status); status = {}) outcome.statuses.push_back(status);
  return outcome;
}

// The sizes sit on the chunk boundary. An empty input is still opened and closed but never
// written, exactly 10485760 bytes make one write with no empty one after it, and 10485761 bytes
// make a second write of length 1.
TEST(CopyPatchJob, StreamsTheInputInChunksOfTenMegabytes) {
  struct Case {
    const char* name;
    size_t size;
    std::vector<uint32_t> writes;
  } cases[] = {
      {"empty", 0, {}},
      {"one chunk", CopyPatchJob::kChunkSize, {CopyPatchJob::kChunkSize}},
      {"one chunk and a byte", CopyPatchJob::kChunkSize + 1, {CopyPatchJob::kChunkSize, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryTarget target;
    Bytes bytes = Text(c.size, 4);
    Outcome outcome = RunCopy(bytes, target);
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.statuses.empty());
    EXPECT_EQ(target.openedName, "Game\\Big.bin");
    EXPECT_EQ(target.openedSource, "Data\\Big.bin");
    EXPECT_EQ(target.openedOptions, "type_and_creator/ABCDWXYZ");
    // The whole size is announced at Open, before any chunk is written: 10485761 in the last case,
    // although no single write is that long.
    EXPECT_EQ(target.openedSize, c.size);
    EXPECT_EQ(target.writes, c.writes);
    EXPECT_TRUE(target.data == bytes);
    EXPECT_TRUE(target.closed);
    EXPECT_FALSE(target.discarded);
  }
}

// The refusal falls between Open and the first Write: the entry exists and has to be discarded,
// yet none of the patch's bytes reach the target.
TEST(CopyPatchJob, RefusesAnInputThatBeginsWithAPatch) {
  Bytes patch = CopyPatch(Text(1000, 5));
  EntryTarget target;
  Outcome outcome = RunCopy(patch, target);
  EXPECT_FALSE(outcome.ok);
  ASSERT_EQ(outcome.statuses.size(), 1u);
  EXPECT_EQ(outcome.statuses[0].level, InstallerStatus::kError);
  EXPECT_EQ(outcome.statuses[0].action.kind, InstallerStatus::kActionNone);
  EXPECT_NE(outcome.statuses[0].message.find("Game\\Big.bin"), std::string::npos);
  EXPECT_NE(outcome.statuses[0].message.find("(Unknown patch type: 1498435395.) "), std::string::npos)
      << outcome.statuses[0].message;
  EXPECT_TRUE(target.writes.empty());
  EXPECT_TRUE(target.discarded) << "no entry of a refused input stays";
  EXPECT_FALSE(target.closed);

  // Only the first chunk is looked at: a patch further in is data like any other.
  Bytes later = Text(CopyPatchJob::kChunkSize, 6);
  // The patch now starts at offset kChunkSize, the very first byte of the second chunk, which is
  // the closest it can come without being recognised.
  later.insert(later.end(), patch.begin(), patch.end());
  EntryTarget copied;
  EXPECT_TRUE(RunCopy(later, copied).ok);
  EXPECT_TRUE(copied.data == later);
}

// What cleanup is due depends on how far the entry got. A failed open leaves nothing to discard, a
// failed write needs a discard, and a failed close is not followed by one, because the close was
// already the last call on the entry.
TEST(CopyPatchJob, TargetFailuresAreReportedAndLeaveNoEntry) {
  InstallerStatus refused = InstallerStatus::MakeError("refused");
  struct Case {
    const char* name;
    // A pointer to member, so that each row picks the status that the loop overwrites in a fresh
    // target.
    InstallerStatus EntryTarget::*failure;
    bool opened, discarded;
  } cases[] = {
      {"open", &EntryTarget::failOpen, false, false},
      {"write", &EntryTarget::failWrite, true, true},
      {"close", &EntryTarget::failClose, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryTarget target;
    target.*c.failure = refused;
    // 5000 bytes fit in one chunk, so an entry that opened sees exactly one write, whether that
    // write or the later close fails.
    Outcome outcome = RunCopy(Text(5000, 7), target);
    EXPECT_FALSE(outcome.ok);
    ASSERT_EQ(outcome.statuses.size(), 1u);
    EXPECT_EQ(outcome.statuses[0].message, "refused");
    EXPECT_EQ(target.writes.size(), c.opened ? 1u : 0u) << "an entry that did not open is not written";
    EXPECT_EQ(target.discarded, c.discarded);
  }
}

TEST(CopyPatchJob, FailedReadsAreRetriedThenReported) {
  Bytes bytes = Text(70000, 8);
  {
    SCOPED_TRACE("failing once");
    EntryTarget target;
    Corvanta::Test::FaultInjection faults;
    Outcome outcome = RunCopy(bytes, target, [&] { faults.FailNth(FileFault::kRead, 1); });
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.statuses.empty());
    EXPECT_TRUE(target.data == bytes);
    // Shows that the fault really fired, so the success above came from a second read and not from
    // a fault that missed.
    EXPECT_EQ(faults.Injected(), 1u);
  }
  {
    SCOPED_TRACE("failing for good: three attempts, no disc to ask for");
    EntryTarget target;
    Corvanta::Test::FaultInjection faults;
    Outcome outcome = RunCopy(bytes, target, [&] { faults.FailFrom(FileFault::kRead, 1); });
    EXPECT_FALSE(outcome.ok);
    ASSERT_EQ(outcome.statuses.size(), 1u);
    EXPECT_EQ(outcome.statuses[0].level, InstallerStatus::kError);
    // Unlike the refused patch, which carries kActionNone, a read failure carries an action.
    EXPECT_EQ(outcome.statuses[0].action.kind, InstallerStatus::kActionOpen);
    EXPECT_NE(outcome.statuses[0].message.find("(CopyPatchJob::Execute)"), std::string::npos);
    EXPECT_TRUE(target.discarded);
    EXPECT_FALSE(target.closed);
  }
}

TEST(CopyPatchJob, ANonfatalTargetOnlyLogsReadsThatTimedOut) {
  // Declared before the faults because their hook keeps a pointer to it and must not outlast it.
  Corvanta::Test::FakeClock clock;
  EntryTarget target;
  target.nonfatal = true;
  // The global state holds a plain pointer to this local target, so it is set back to null right
  // after the run, before any check and before the target goes out of scope.
  GetInstallerState().SetCurrentRepackTarget(&target);
  Corvanta::Test::FaultInjection faults;
  // Each read fails 61 seconds after the one before: the third gives up on time.
  faults.SetHook([](FileFault fault, const File::Request*, void* context) {
    // Only reads move the clock, so three failed reads bring it to 183000 ms whatever other file
    // operations take place.
    if (fault == FileFault::kRead) static_cast<Corvanta::Test::FakeClock*>(context)->AdvanceMs(61000);
  }, &clock);
  Outcome outcome = RunCopy(Text(70000, 9), target, [&] { faults.FailFrom(FileFault::kRead, 1); });
  GetInstallerState().SetCurrentRepackTarget(nullptr);
  EXPECT_FALSE(outcome.ok);
  // The failure shows in the result of Execute alone, with the queue left empty. The message
  // indexes the first status only when the check fails, that is, when there is one.
  EXPECT_TRUE(outcome.statuses.empty()) << outcome.statuses[0].message;
  EXPECT_TRUE(target.discarded);
  Corvanta::Test::TempDir temp;
  // The log names the file with a forward slash, though it was opened with a backslash, and has
  // one line for all the attempts together.
  EXPECT_EQ(RepackTests::CountOf(RepackTests::InstallLogText(temp), "reading Data/Big.bin from disk"), 1u);
}

}  // namespace
}  // namespace Corvanta::Installer
