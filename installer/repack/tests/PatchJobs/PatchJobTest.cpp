/*
 * Runs the patch and Ogg jobs in two ways and checks what they hand on. Called directly, a job
 * gets its inputs by slot number, runs in Execute on the test's own thread, and leaves its status
 * in the fixture's private queue. Built by the factories, jobs are chained in a graph, run by the
 * shared controller, and end in a recording target. In both ways the status has to be collected
 * before the next run, or it would be counted there.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Corvanta/Installer/Foundation/Test/OggFixture.h"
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

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Empty input becomes a buffer of size 0, not a null pointer, which is how a job is told that
// there are no old data.
RefPtr<ManagedBuffer> BufferOf(const Bytes& bytes) {
  RefPtr<ManagedBuffer> buffer(new ManagedBuffer(bytes.size()));
  // The data pointer of an empty vector may be null, and memcpy must not be given null even for
  // zero bytes.
  if (!bytes.empty()) std::memcpy(buffer->data(), bytes.data(), bytes.size());
  return buffer;
}

// The copy is not bounds-checked, so Md5 must return exactly as many bytes as the digest holds:
// fewer would leave the rest unset, more would write past its end.
Md5Digest DigestOf(const Bytes& bytes) {
  Md5Digest digest;
  const Bytes md5 = Fixture::Md5(bytes);
  std::copy(md5.begin(), md5.end(), digest.begin());
  return digest;
}

// Reads little-endian, as WAV headers store numbers: 22 56 00 00 gives 0x22 + (0x56 << 8) = 34 +
// 22016 = 22050. Nothing checks the range, so the caller must know that at + 3 lies inside the
// bytes.
uint32_t Read32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

class PatchJobTest : public testing::Test {
 protected:
  PatchJobTest() {
    // The controller must be set up before Run submits a graph to it. A gtest ASSERT_ cannot be
    // used in a constructor, hence the EXPECT_.
    EXPECT_TRUE(GetInstallerJobController().Setup());
    queue.Clear();
  }

  // The most severe status the jobs run directly reported.
  InstallerStatus Queued() {
    // With nothing queued, the status is returned as it was made. The loop also empties the queue,
    // so that one case's error cannot show up in the next.
    InstallerStatus status;
    while (queue.Pop(status)) {
    }
    return status;
  }

  // Submits the graph and waits for it; the most severe status reported.
  static InstallerStatus Run(JobGraph* graph) {
    EXPECT_TRUE(JobGraph::Submit(graph, &GetInstallerJobController()));
    // The graph is gone before the wait begins, so anything a test wants to inspect in it must be
    // read before Run.
    JobGraph::Destroy(graph);
    InstallerEngine engine(GetInstallerJobController());
    // The result is taken before the queue is cleared. Clearing is needed because later tests use
    // the same controller.
    InstallerStatus result = engine.WaitForJobs(false);
    engine.ClearStatusQueue();
    return result;
  }

  JobStatusQueue queue;
  Corvanta::Test::TempDir dir;
  // Write jobs hold a plain pointer to this target. Run returns after the jobs have finished, so
  // they do not outlive it.
  RecordingTarget target;
};

// A patch applied to its old data, or one that carries the whole file, gives the new file; data that
// are no patch stand for the new file only when they match the input's digest, and a damaged patch is
// never installed: the job fails with the patch's ERROR and hands nothing on.
TEST_F(PatchJobTest, AppliesThePatchWithTheInputsDigest) {
  // The lengths differ, 5000 against 5200, so a result of the old length would be noticed.
  // otherOld is asked for at the same 5000 as oldData, so its case turns on content and not on
  // length.
  const Bytes oldData = Fixture::Text(5000, 1);
  const Bytes newData = Fixture::Text(5200, 2);
  const Bytes plain = Fixture::Text(300, 3);
  const Bytes otherOld = Fixture::Text(5000, 9);
  const struct Case {
    const char* name;
    Bytes old, patch;
    Md5Digest digest;
    // Points at the locals above, which must therefore be declared before the table.
    const Bytes* result;  // null: the job fails
  } cases[] = {
      {"difference patch", oldData, Fixture::DifferencePatch(oldData, newData), {}, &newData},
      {"copy patch without old data", {}, Fixture::CopyPatch(newData), {}, &newData},
      {"no patch, no digest", {}, plain, {}, &plain},
      {"no patch matching its digest", {}, plain, DigestOf(plain), &plain},
      {"no patch against another digest", {}, plain, DigestOf(newData), nullptr},
      {"difference patch on other old data", otherOld, Fixture::DifferencePatch(oldData, newData), {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<PatchJob> job(new PatchJob(7, queue));
    RefPtr<PatchJobParams> params(new PatchJobParams("Data\\new.bin", c.digest));
    // Slot 0 takes the old data, slot 1 the patch and slot 2 the parameters. The temporary RefPtr
    // ends with the statement, so the job's own reference has to keep the buffer alive until
    // Execute.
    ASSERT_TRUE(job->SetInput(0, BufferOf(c.old).get()));
    ASSERT_TRUE(job->SetInput(1, BufferOf(c.patch).get()));
    ASSERT_TRUE(job->SetInput(2, params.get()));
    const bool ok = job->Execute();
    const InstallerStatus status = Queued();
    // A job without output gives null here, and the cast passes null through, so both branches can
    // test the same pointer.
    auto* output = dynamic_cast<ManagedBuffer*>(job->GetOutput());
    if (c.result) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
      ASSERT_NE(output, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(output->data()), output->size), AsString(*c.result));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(status.level, InstallerStatus::kError);
      EXPECT_EQ(output, nullptr);
    }
  }
}

// An Ogg Vorbis stream becomes its 16-bit WAV image; anything else is the Ogg ERROR with the
// file-access action, and nothing is handed on.
TEST_F(PatchJobTest, OggJobConvertsToWav) {
  const uint32_t frames = 22050;
  const Bytes ogg = Corvanta::Installer::Test::EncodeSine(22050, 2, frames);
  RefPtr<OggVorbisToWavJob> job(new OggVorbisToWavJob(4, queue));
  ASSERT_TRUE(job->SetInput(0, BufferOf(ogg).get()));
  ASSERT_TRUE(job->Execute());
  EXPECT_EQ(Queued().level, InstallerStatus::kSuccess);
  auto* output = dynamic_cast<ManagedBuffer*>(job->GetOutput());
  ASSERT_NE(output, nullptr);
  const Bytes wav(output->data(), output->data() + output->size);
  // Two channels of 16-bit samples take 4 bytes a frame: 22050 * 4 = 88200, plus the 44-byte
  // header makes 88244. The size is asserted first because the reads below are unchecked.
  ASSERT_EQ(wav.size(), 44u + frames * 4);
  EXPECT_EQ(AsString(Bytes(wav.begin(), wav.begin() + 4)), "RIFF");
  EXPECT_EQ(AsString(Bytes(wav.begin() + 8, wav.begin() + 12)), "WAVE");
  // In a 44-byte WAV header the sample rate stands at offset 24 and the length of the sample data
  // at offset 40.
  EXPECT_EQ(Read32(wav, 24), 22050u);
  EXPECT_EQ(Read32(wav, 40), frames * 4);

  // Sixty bytes keep the beginning of the stream but not the rest, so this input fails later than
  // one that is no Ogg at all.
  const Bytes broken(ogg.begin(), ogg.begin() + 60);
  for (const Bytes& data : {broken, Fixture::Text(500, 4), Bytes{}}) {
    SCOPED_TRACE(data.size());
    RefPtr<OggVorbisToWavJob> failing(new OggVorbisToWavJob(4, queue));
    ASSERT_TRUE(failing->SetInput(0, BufferOf(data).get()));
    EXPECT_FALSE(failing->Execute());
    const InstallerStatus status = Queued();
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_EQ(status.action.kind, InstallerStatus::kActionOpen);
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(status.message.rfind("Couldn't decompress Ogg data. ", 0), 0u) << status.message;
    EXPECT_NE(status.message.find("(InstallerDecompressOgg)"), std::string::npos) << status.message;
    EXPECT_EQ(failing->GetOutput(), nullptr);
  }
}

// The factories' chains from a source archive into the target: a copy patch through the building
// form of AddPatchJob (no old data), and an Ogg stream through AddOggVorbisToWavJob.
TEST_F(PatchJobTest, FactoriesChainFromTheArchive) {
  const Bytes newData = Fixture::Text(70000, 5);
  const Bytes ogg = Corvanta::Installer::Test::EncodeSine(11025, 1, 4000);
  SourceArchive source(dir, {{"Patches\\new.bin.copy", AsString(Fixture::CopyPatch(newData)), true},
                             {"Sound\\tone.ogg", AsString(ogg), false}});
  JobGraph* graph = JobGraph::Create();

  // No predecessor yet. Each factory connects its job to the one at index and then stores its own
  // index there, which is what links the chain.
  int32_t index = -1;
  ASSERT_EQ(AddReadJob(graph, 3, source.Open("Patches\\new.bin.copy", kOpenRaw).get(), index).level,
            InstallerStatus::kSuccess);
  // The raw open delivers the bytes as stored, so the compressed patch needs this step. The Ogg
  // entry is stored uncompressed and goes straight from its read job to the converter.
  ASSERT_EQ(AddDecompressJob(graph, 3, "Patches\\new.bin.copy", nullptr, source.handle, 1, index).level,
            InstallerStatus::kSuccess);
  const int32_t decompress = index;
  ASSERT_EQ(AddPatchJob(graph, 3, index, "Patches\\new.bin.copy").level, InstallerStatus::kSuccess);
  EXPECT_NE(index, decompress);
  RefPtr<Corvanta::Jobs::Job> patch = JobGraph::GetJob(graph, index);
  ASSERT_NE(dynamic_cast<PatchJob*>(patch.get()), nullptr);
  // Slot 0 must hold an empty buffer. Slot 1 is left out here because the edge from the decompress
  // job fills it at run time.
  auto* noOld = dynamic_cast<ManagedBuffer*>(patch->GetInput(0));
  ASSERT_NE(noOld, nullptr);
  EXPECT_EQ(noOld->size, 0u);
  auto* params = dynamic_cast<PatchJobParams*>(patch->GetInput(2));
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->name, "Patches\\new.bin.copy");
  WriteJobParams write;
  write.entryName = "new.bin";
  ASSERT_EQ(AddWriteJob(graph, 3, &target, write, 1, index).level, InstallerStatus::kSuccess);

  // Starts a second chain in the same graph, independent of the first.
  index = -1;
  ASSERT_EQ(AddReadJob(graph, 3, source.Open("Sound\\tone.ogg", kOpenRaw).get(), index).level,
            InstallerStatus::kSuccess);
  ASSERT_EQ(AddOggVorbisToWavJob(graph, 3, 0, index).level, InstallerStatus::kSuccess);
  // The first write job must have copied its parameters: the name changes here before any job has
  // run, yet both names are expected in the target.
  write.entryName = "tone.wav";
  ASSERT_EQ(AddWriteJob(graph, 3, &target, write, 1, index).level, InstallerStatus::kSuccess);

  EXPECT_EQ(Run(graph).level, InstallerStatus::kSuccess);
  ASSERT_EQ(target.entries.size(), 2u);
  // The two chains may finish in either order, so entries are told apart by name and not by
  // position.
  for (const RecordingTarget::Entry& entry : target.entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_TRUE(entry.closed);
    if (entry.name == "new.bin") {
      EXPECT_TRUE(entry.bytes == AsString(newData));
    } else {
      EXPECT_EQ(entry.name, "tone.wav");
      // One channel of 16-bit samples: 44 + 4000 * 2 = 8044 bytes.
      EXPECT_EQ(entry.bytes.size(), 44u + 4000 * 2);
      EXPECT_EQ(entry.bytes.substr(0, 4), "RIFF");
    }
  }
}

// A refused connection is the install-failed ERROR and leaves the predecessor index as it was.
TEST_F(PatchJobTest, RefusedConnectionIsAnError) {
  const struct {
    const char* name;
    // Lambdas without captures convert to plain function pointers, which gives both factories one
    // signature.
    InstallerStatus (*add)(JobGraph*, int32_t&);
  } factories[] = {
      {"ogg", [](JobGraph* g, int32_t& i) { return AddOggVorbisToWavJob(g, 1, 0, i); }},
      {"patch", [](JobGraph* g, int32_t& i) { return AddPatchJob(g, 1, i, "p"); }},
  };
  for (const auto& f : factories) {
    SCOPED_TRACE(f.name);
    JobGraph* graph = JobGraph::Create();
    int32_t index = 5;  // no such job
    const InstallerStatus status = f.add(graph, index);
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_EQ(status.message, MakeInstallFailedStatus());
    // A caller can go on using its index after a refusal, because it still names the job it named
    // before.
    EXPECT_EQ(index, 5);
    JobGraph::Destroy(graph);
  }
}

}  // namespace
}  // namespace RepackTests
