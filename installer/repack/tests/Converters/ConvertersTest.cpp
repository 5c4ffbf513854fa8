#include <gtest/gtest.h>

#include <atomic>

#include "Converters/ConverterFixture.h"

namespace RepackTests {
namespace {

TEST(CreateConverterTest, TypesAndTheirSettings) {
  struct Case {
    const char* type;
    uint32_t flags;
    float diskSpace;
    float duration;
    int32_t accepted;  // the one input count accepted among 0, 1, 2; 2 also for "more than one"
  } cases[] = {
      {"raw", 1, 1.0f, 1.0f, 1},   {"emptyfile", 2, 1.0f, 1.0f, 0}, {"vrkcopy", 1, 1.0f, 0.2f, 1},
      {"deletemarker", 2, 1.0f, 1.0f, 0}, {"ogg", 1, 1.9f, 18.0f, 1}, {"patch", 1, 1.0f, 1.5f, 2},
      {"copypatch", 1, 1.0f, 1.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<Converter> converter = CreateConverter(c.type);
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->GetFlags(), c.flags);
    EXPECT_EQ(converter->GetDiskSpaceFactor(), c.diskSpace);
    EXPECT_EQ(converter->GetDurationFactor(), c.duration);
    for (int32_t n = 0; n <= 2; ++n) EXPECT_EQ(converter->AcceptsInputCount(n), n == c.accepted) << n;
    if (c.accepted == 2) {
      EXPECT_TRUE(converter->AcceptsInputCount(8));
    }
  }
  for (const char* unknown : {"", "Raw", "copy", "raw "}) EXPECT_EQ(CreateConverter(unknown), nullptr) << unknown;
}

// An empty entry is opened with size 0 and closed; nothing is written into it.
TEST_F(ConverterTest, EmptyFileOpensAndClosesAZeroLengthEntry) {
  CallLogTarget target;
  RepackSetup setup(target);
  setup.to = "Data\\Empty.dat";
  setup.options = "type_and_creator/TEXTttxt";
  EXPECT_EQ(setup.Run("emptyfile").level, InstallerStatus::kSuccess);
  EXPECT_EQ(target.calls, "open(Data\\Empty.dat,,0,type_and_creator/TEXTttxt,0) close ");
}

// A direct write closes a complete entry and discards one whose write went wrong, even when only
// warned about; an open that fails is the result, with nothing to close.
TEST_F(ConverterTest, WriteOutputClosesOrDiscards) {
  Corvanta::Util::Buffer data(5);
  ASSERT_EQ(data.size, 5u);
  struct Case {
    const char* label;
    InstallerStatus open;
    InstallerStatus write;
    InstallerStatus::Level level;
    std::string calls;
  } cases[] = {
      {"written", {}, {}, InstallerStatus::kSuccess, "open(e,src,5,o,0) write(5,-1) close "},
      {"write warned", {}, InstallerStatus::MakeWarning("slow"), InstallerStatus::kWarning,
       "open(e,src,5,o,0) write(5,-1) discard "},
      {"write failed", {}, InstallerStatus::MakeError("full"), InstallerStatus::kError,
       "open(e,src,5,o,0) write(5,-1) discard "},
      {"open failed", InstallerStatus::MakeError("locked"), {}, InstallerStatus::kError, "open(e,src,5,o,0) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CallLogTarget target;
    target.openAnswer = c.open;
    target.writeAnswer = c.write;
    EXPECT_EQ(Converter::WriteOutput(target, data, "e", "src", "o").level, c.level);
    EXPECT_EQ(target.calls, c.calls);
  }
}

// A delete marker needs an archive: a file target answers with its error and is not touched.
TEST_F(ConverterTest, DeleteMarkerGoesIntoTheTargetArchiveOnly) {
  CallLogTarget file;
  RepackSetup onFile(file);
  onFile.to = "Gone.txt";
  const InstallerStatus refused = onFile.Run("deletemarker");
  EXPECT_EQ(refused.level, InstallerStatus::kError);
  EXPECT_EQ(refused.message, "Current target is not an VRK archive. (RepackTarget::GetVRKArchive)");
  EXPECT_EQ(file.calls, "");

  // The marker hides the name in the archives below the target's.
  PushSource({{"Data\\Gone.txt", "old", false}});
  ASSERT_EQ(SFileHasFile(0, "Data\\Gone.txt", 0, nullptr), kLookupArchived);
  VRKTarget* archive = MakeArchiveTarget();
  RepackSetup onArchive(*archive);
  onArchive.to = "Data\\Gone.txt";
  EXPECT_EQ(onArchive.Run("deletemarker").level, InstallerStatus::kSuccess);
  ASSERT_EQ(archive->ReleaseTarget().level, InstallerStatus::kSuccess);
  ArchiveHandle written = 0;
  ASSERT_TRUE(SFileOpenArchive(targetPath.c_str(), 9000, 0, &written));
  EXPECT_EQ(SFileHasFile(0, "Data\\Gone.txt", 0, nullptr), kLookupNotFound);
  EXPECT_EQ(SFileHasFile(GetInstallerState().GetCurrentArchive()->handle, "Data\\Gone.txt", 0, nullptr),
            kLookupArchived);
  EXPECT_TRUE(SFileCloseArchive(written));
}

// Back-pressure after a graph is queued: above the high limit the install thread waits until the
// low limit is reached; at the limit, or after a failed build, it goes on at once.
int g_jobsToQueue = 0;
InstallerStatus g_builderResult;
std::atomic<int> g_jobsRun{0};

class CountingJob final : public InstallerJob {
 public:
  CountingJob() : InstallerJob(0, 0) {}
  bool Execute() override {
    g_jobsRun.fetch_add(1);
    return true;
  }
  uint32_t GetPoolId() const override { return kJobRead; }
};

InstallerStatus QueueingBuilder(const LookedUpInput&, uint32_t, InstallerState& state, const RepackParams::Inputs&,
                                const RepackParams::Output&, const RepackParams::Job&) {
  for (int i = 0; i < g_jobsToQueue; ++i) {
    RefPtr<CountingJob> job(new CountingJob);
    EXPECT_TRUE(state.GetJobController().Schedule(job.get()));
  }
  return g_builderResult;
}

TEST_F(ConverterTest, BackPressureWaitsAboveTheHighLimitOnly) {
  InstallerJobController& controller = GetInstallerJobController();
  ASSERT_TRUE(controller.Setup());
  ASSERT_TRUE(controller.SetQueueLimits(50, 200));
  struct Case {
    const char* label;
    int queued;
    InstallerStatus result;
    bool waits;
  } cases[] = {
      {"201 pending", 201, {}, true},
      {"200 pending", 200, {}, false},
      {"201 pending after a failed build", 201, InstallerStatus::MakeError("no graph"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_jobsToQueue = c.queued;
    g_builderResult = c.result;
    g_jobsRun = 0;
    CallLogTarget target;
    RepackSetup setup(target);
    setup.names[0] = "anything.txt";
    const InstallerStatus status = Converter::RunJobGraph(QueueingBuilder, setup.Inputs(), setup.Output(), setup.Job());
    EXPECT_EQ(status.level, c.result.level);
    // Nothing starts a job once the install thread has gone on: what is pending now was then.
    const int32_t pending = controller.GetPendingCount();
    if (c.waits) {
      EXPECT_LE(pending, 50);
      EXPECT_GE(g_jobsRun.load(), 201 - 50 - 1);
    } else {
      EXPECT_EQ(pending, c.queued);
    }
    EXPECT_EQ(GetInstallerEngine().WaitForJobs(false).level, InstallerStatus::kSuccess);
    EXPECT_EQ(g_jobsRun.load(), c.queued);
  }
}

}  // namespace
}  // namespace RepackTests
