#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/Repack/PatchJobs.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "PatchFixtures.h"
#include "RepackTestSupport.h"

namespace RepackTests {
namespace {

using namespace Corvanta::Installer;
using Corvanta::Installer::RepackTest::Bytes;
using Corvanta::Jobs::JobGraph;
using Corvanta::Lock::RefPtr;
namespace Fixture = Corvanta::Installer::RepackTest;
namespace Pack = Corvanta::ArchiveTools::VrkPack;

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Records what reaches it, with the source name and options the write job passes; optionally
// compresses, with a settable answer for the compressor.
class PatchTarget final : public RepackTarget {
 public:
  struct Entry {
    std::string name, source, options, bytes;
    bool closed = false;
  };

  PatchTarget() : RepackTarget({}, nullptr) {}
  bool IsWholeFileTarget() override { return true; }
  bool UsesCompressor() override { return compresses; }
  bool IsNonfatal() override { return nonfatal; }
  InstallerStatus ConflictCheck(const char*) override { return {}; }
  InstallerStatus ConflictCheckTarget() override { return {}; }
  OpenResult Open(const char* name, const char* source, uint32_t, const char* options, uint32_t) override {
    std::lock_guard<std::mutex> hold(mutex);
    entries.push_back({name, source, options, "", false});
    return {};
  }
  InstallerStatus Write(ArchiveFileHandle*, const void* data, uint32_t length, int64_t) override {
    std::lock_guard<std::mutex> hold(mutex);
    entries.back().bytes.append(static_cast<const char*>(data), length);
    return {};
  }
  InstallerStatus Close(ArchiveFileHandle*) override {
    std::lock_guard<std::mutex> hold(mutex);
    entries.back().closed = true;
    return {};
  }
  InstallerStatus OpenCompressor(uint32_t, uint32_t, ArchiveFileHandle**) override { return compressorAnswer; }
  InstallerStatus Discard(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Preflight(const char*) override { return {}; }
  InstallerStatus Postflight(const char*) override { return {}; }
  InstallerStatus ReleaseTarget() override { return {}; }
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }

  std::mutex mutex;
  std::vector<Entry> entries;
  bool compresses = false;
  bool nonfatal = false;
  InstallerStatus compressorAnswer;
};

struct Inputs {
  std::array<int32_t, kRepackInputCount> channels{};
  std::array<std::string, kRepackInputCount> names;
  std::array<Md5Digest, kRepackInputCount> digests{};
};

class PatchSetupJobTest : public testing::Test {
 protected:
  PatchSetupJobTest() {
    EXPECT_TRUE(GetInstallerJobController().Setup());
    GetInstallerJobController().GetStatusQueue().Clear();
    GetInstallLog().ClearInstallLog();
    GetInstallerState().basePath = "Data\\";
  }
  // The state closes the archives it was given.
  ~PatchSetupJobTest() override {
    GetInstallerState().Reset();
    GetInstallerState().basePath.clear();
    GetInstallerState().SetCurrentRepackTarget(nullptr);
    GetInstallerJobController().GetStatusQueue().Clear();
  }

  // An archive of the files {name, bytes} below the base path, zlib-compressed, opened for reading.
  ArchiveHandle Archive(const std::string& fileName, const std::vector<std::pair<std::string, Bytes>>& files) {
    const std::string path = dir.Join(fileName);
    std::string error;
    ArchiveHandle archive = 0;
    EXPECT_TRUE(Pack::CreateArchive(path, {}, &archive, &error)) << error;
    for (const auto& [name, bytes] : files)
      EXPECT_TRUE(Pack::AddBytes(archive, "Data\\" + name, bytes.data(), bytes.size(), {}, &error)) << error;
    EXPECT_TRUE(Pack::CloseArchive(archive, path, &error)) << error;
    EXPECT_TRUE(Pack::OpenArchive(path, &archive, &error)) << error;
    return archive;
  }

  // The first stage as the patch builder makes it: input k read from its archive (stored
  // compressed) and handed to a set-up job. Runs every job; the most severe status reported.
  InstallerStatus Install(const Inputs& inputs, uint32_t first, const Bytes& firstPatch,
                          ArchiveHandle sourceArchive = 0) {
    EXPECT_TRUE(GetInstallerJobController().Setup());  // resumes the pools the last run's cancel left
    const ArchiveHandle archive = Archive("first" + std::to_string(++installs) + ".vrk", {{"first", firstPatch}});
    GetInstallerState().PushArchive(7, archive);  // closed with the state
    RefPtr<HSFileJobData> file(new HSFileJobData);
    EXPECT_NE(SFileOpenFileEx(archive, "Data\\first", nullptr, kOpenRaw, &file->handle, nullptr, -1), 0u);
    RefPtr<PatchSetupData> data(new PatchSetupData(inputs.channels, inputs.names, inputs.digests, first, &target,
                                                   "Game\\new.bin", "type_and_creator", 0.0f, sourceArchive, -1, -1));
    RefPtr<PatchSetupJob> setup(new PatchSetupJob(9));
    EXPECT_TRUE(setup->SetInput(1, data.get()));
    EXPECT_TRUE(setup->IsRunInline());
    JobGraph* graph = JobGraph::Create();
    int32_t index = -1;
    EXPECT_EQ(AddReadJob(graph, 9, file.get(), index).level, InstallerStatus::kSuccess);
    EXPECT_EQ(AddDecompressJob(graph, 9, "Data\\first", nullptr, archive, 1, index).level, InstallerStatus::kSuccess);
    EXPECT_TRUE(JobGraph::Connect(graph, index, JobGraph::AddJob(graph, setup.get()), 0));
    EXPECT_TRUE(JobGraph::Submit(graph, &GetInstallerJobController()));
    JobGraph::Destroy(graph);
    InstallerEngine engine(GetInstallerJobController());
    InstallerStatus result = engine.WaitForJobs(false);
    engine.ClearStatusQueue();
    return result;
  }

  static RefPtr<ManagedBuffer> Buffer(const Bytes& bytes) {
    RefPtr<ManagedBuffer> buffer(new ManagedBuffer(bytes.size()));
    if (!bytes.empty()) std::memcpy(buffer->data(), bytes.data(), bytes.size());
    return buffer;
  }

  Corvanta::Test::TempDir dir;
  PatchTarget target;
  int installs = 0;
};

const Bytes kV1 = Fixture::Text(40000, 1);
const Bytes kV2 = Fixture::Text(41000, 2);
const Bytes kV3 = Fixture::Text(42000, 3);
const Bytes kV4 = Fixture::Text(39000, 4);

// The patches are applied in input order, each to the result of the one before, skipping empty
// inputs; the entry takes input 0's name as its source and the operation's options.
TEST_F(PatchSetupJobTest, AppliesEveryPatchInInputOrder) {
  GetInstallerState().PushArchive(0, Archive("base.vrk", {{"old.bin", kV1}, {"p3.bsdp", Fixture::DifferencePatch(kV2, kV3)}}));
  GetInstallerState().PushArchive(2, Archive("update.vrk", {{"p5.bsdp", Fixture::DifferencePatch(kV3, kV4)}}));
  Inputs inputs;
  inputs.names[0] = "old.bin";
  inputs.names[3] = "p3.bsdp";
  inputs.names[5] = "p5.bsdp";
  inputs.channels[5] = 2;
  const Bytes first = Fixture::DifferencePatch(kV1, kV2);

  inputs.names[1] = "p1.bsdp";
  EXPECT_EQ(Install(inputs, 1, first).level, InstallerStatus::kSuccess);
  ASSERT_EQ(target.entries.size(), 1u);
  EXPECT_EQ(target.entries[0].name, "Game\\new.bin");
  EXPECT_EQ(target.entries[0].source, "old.bin");
  EXPECT_EQ(target.entries[0].options, "type_and_creator");
  EXPECT_TRUE(target.entries[0].closed);
  EXPECT_TRUE(target.entries[0].bytes == AsString(kV4));
}

// A first patch that carries the whole file needs no old data: input 0 is never looked for, and a
// known source archive is used as it is, without a lookup.
TEST_F(PatchSetupJobTest, ReadsTheOldFileOnlyWhenThePatchNeedsIt) {
  Inputs inputs;
  inputs.names[0] = "nowhere.bin";
  inputs.names[1] = "p1.copy";
  EXPECT_EQ(Install(inputs, 1, Fixture::CopyPatch(kV2)).level, InstallerStatus::kSuccess);
  ASSERT_EQ(target.entries.size(), 1u);
  EXPECT_TRUE(target.entries[0].bytes == AsString(kV2));
  EXPECT_EQ(target.entries[0].source, "nowhere.bin");

  // The old file lies in an archive of no channel, under its full name.
  const ArchiveHandle elsewhere = Archive("elsewhere.vrk", {{"old.bin", kV1}});
  inputs.names[0] = "Data\\old.bin";
  inputs.names[1] = "p1.bsdp";
  EXPECT_EQ(Install(inputs, 1, Fixture::DifferencePatch(kV1, kV3), elsewhere).level, InstallerStatus::kSuccess);
  ASSERT_EQ(target.entries.size(), 2u);
  EXPECT_TRUE(target.entries[1].bytes == AsString(kV3));
  EXPECT_TRUE(SFileCloseArchive(elsewhere));
}

// Whatever stops the extension is reported once as an ERROR (a warning included, for nothing
// waits for this job and the entry would be missing from an install that succeeds), and nothing of
// the extension runs. For a non-fatal target it is one warning line in the install log instead.
TEST_F(PatchSetupJobTest, EveryStopIsAnError) {
  GetInstallerState().PushArchive(0, Archive("base.vrk", {{"old.bin", kV1}, {"p2.bsdp", Fixture::DifferencePatch(kV2, kV3)}}));
  const struct Case {
    const char* name;
    const char* missing;  // an input that is nowhere
    bool compressorWarns;
    bool nonfatal;
    const char* message;  // part of what is reported
  } cases[] = {
      {"old file missing", "old.bin", false, false, "Data/old.bin"},
      {"later patch missing", "p3.bsdp", false, false, "Data/p3.bsdp"},
      {"compressor warns", nullptr, true, false, "no compressor today"},
      {"non-fatal target", "p3.bsdp", false, true, "Data/p3.bsdp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    target.entries.clear();
    target.compresses = c.compressorWarns;
    target.compressorAnswer = c.compressorWarns ? InstallerStatus::MakeWarning("no compressor today") : InstallerStatus{};
    target.nonfatal = c.nonfatal;
    GetInstallerState().SetCurrentRepackTarget(c.nonfatal ? &target : nullptr);
    GetInstallLog().ClearInstallLog();
    Inputs inputs;
    inputs.names = {"old.bin", "p1.bsdp", "p2.bsdp", "p3.bsdp"};
    if (c.missing) {
      for (std::string& name : inputs.names)
        if (name == c.missing) name = "gone-" + name;
    } else {
      inputs.names[3].clear();
    }
    const InstallerStatus status = Install(inputs, 1, Fixture::DifferencePatch(kV1, kV2));
    EXPECT_TRUE(target.entries.empty());
    const std::string log = InstallLogText(dir);
    if (c.nonfatal) {
      EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
      EXPECT_EQ(CountOf(log, "gone-p3.bsdp"), 1u) << log;
    } else {
      EXPECT_EQ(status.level, InstallerStatus::kError);
      EXPECT_NE(status.message.find(c.missing ? std::string("gone-") : std::string(c.message)), std::string::npos)
          << status.message;
    }
  }
}

// An extension that the controller refuses is an ERROR in its status queue, never a silent loss.
TEST_F(PatchSetupJobTest, RefusedSubmissionIsAnError) {
  InstallerJobController unready;  // no pools: it takes no graph
  Inputs inputs;
  inputs.names[0] = "old.bin";
  inputs.names[1] = "p1.copy";
  RefPtr<PatchSetupData> data(new PatchSetupData(inputs.channels, inputs.names, inputs.digests, 1, &target, "new.bin",
                                                 "", 0.0f, 0, -1, -1));
  RefPtr<PatchSetupJob> setup(new PatchSetupJob(9, unready));
  ASSERT_TRUE(setup->SetInput(0, Buffer(Fixture::CopyPatch(kV2)).get()));
  ASSERT_TRUE(setup->SetInput(1, data.get()));
  EXPECT_FALSE(setup->Execute());
  InstallerStatus status;
  ASSERT_TRUE(unready.GetStatusQueue().Pop(status));
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_EQ(status.message, MakeInstallFailedStatus());
  EXPECT_TRUE(target.entries.empty());
}

// The run-time factories: the old data come from the source job or are an empty buffer; a source
// that cannot be connected gives no job index.
TEST_F(PatchSetupJobTest, ConnectPatchJobWiresTheOldData) {
  JobGraph* graph = JobGraph::Create();
  RefPtr<ManagedBuffer> patch = Buffer(Fixture::CopyPatch(kV2));
  const Md5Digest digest{1, 2, 3};
  const int32_t alone = ConnectPatchJob(graph, -1, "p1", digest, patch.get(), 4);
  ASSERT_GE(alone, 0);
  RefPtr<Corvanta::Jobs::Job> job = JobGraph::GetJob(graph, alone);
  auto* old = dynamic_cast<ManagedBuffer*>(job->GetInput(0));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->size, 0u);
  EXPECT_EQ(job->GetInput(1), patch.get());
  auto* params = dynamic_cast<PatchJobParams*>(job->GetInput(2));
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->name, "p1");
  EXPECT_EQ(params->digest, digest);

  const int32_t chained = ConnectPatchJob(graph, alone, "p2", {}, patch.get(), 4);
  ASSERT_GE(chained, 0);
  EXPECT_EQ(JobGraph::GetJob(graph, chained)->GetInput(0), nullptr);  // fed by the edge
  ASSERT_EQ(graph->GetEdges().size(), 1u);
  EXPECT_EQ(graph->GetEdges()[0].from, uint32_t(alone));
  EXPECT_EQ(graph->GetEdges()[0].slot, 0u);

  EXPECT_EQ(ConnectPatchJob(graph, alone, "p3", {}, patch.get(), 4), -1);  // its output is taken
  EXPECT_EQ(ConnectPatchJob(graph, 99, "p3", {}, patch.get(), 4), -1);
  JobGraph::Destroy(graph);
}

}  // namespace
}  // namespace RepackTests
