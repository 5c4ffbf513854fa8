/*
 * Runs two chains of jobs in one graph, both carrying the same text from a source archive into a
 * new one, then reopens the result and compares it. The target below passes the jobs' calls on to
 * the archive being written and turns failed calls into error statuses. The order matters: the
 * jobs must have finished before the archive is closed, and it must be closed before it can be
 * opened again for reading.
 */
#include <gtest/gtest.h>

#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/State/Engine.h"
#include "RepackTestSupport.h"

namespace RepackTests {
namespace {

using namespace Corvanta::Installer;
using Corvanta::Jobs::JobGraph;
namespace Pack = Corvanta::ArchiveTools::VrkPack;

// A target that writes entries into an archive, as an archive target does: entries are created
// with the flags the jobs give, compressed through the archive's own compressor.
class ArchiveTarget final : public RepackTarget {
 public:
  // The handle is borrowed: the target never closes it, and the test does so once the jobs are
  // done.
  explicit ArchiveTarget(ArchiveHandle archive) : RepackTarget({}, nullptr), archive_(archive) {}
  bool IsWholeFileTarget() override { return true; }
  bool UsesCompressor() override { return true; }
  InstallerStatus ConflictCheck(const char*) override { return {}; }
  InstallerStatus ConflictCheckTarget() override { return {}; }
  OpenResult Open(const char* name, const char*, uint32_t size, const char*, uint32_t flags) override {
    OpenResult result;
    if (!SFileCreateFile(archive_, name, size, flags, &result.handle)) result.status = InstallerStatus::MakeError("create");
    return result;
  }
  InstallerStatus Write(ArchiveFileHandle* handle, const void* data, uint32_t length, int64_t) override {
    return SFileWriteFile(handle, data, length) ? InstallerStatus() : InstallerStatus::MakeError("write");
  }
  InstallerStatus Close(ArchiveFileHandle* handle) override {
    return SFileCloseFile(handle) ? InstallerStatus() : InstallerStatus::MakeError("close");
  }
  InstallerStatus Discard(ArchiveFileHandle* handle) override { return Close(handle); }
  InstallerStatus Preflight(const char*) override { return {}; }
  InstallerStatus Postflight(const char*) override { return {}; }
  // The compressor is opened on the archive with a size and flags but no entry name, so data can
  // be compressed before the write job creates the entry.
  InstallerStatus OpenCompressor(uint32_t size, uint32_t flags, ArchiveFileHandle** out) override {
    return SFileOpenVarkoCompressor(archive_, size, flags, out) ? InstallerStatus() : InstallerStatus::MakeError("comp");
  }
  InstallerStatus ReleaseTarget() override { return {}; }
  float GetDurationFactor() override { return 6.0f; }
  float GetDiskSpaceFactor() override { return 0.5f; }

 private:
  ArchiveHandle archive_;
};

// Repeating text that compresses well, with the running length in each line so that no two lines
// are alike: the first ends in 0, the second in 46, the third in 93. The last line is cut to the
// exact size.
std::string Text(size_t size) {
  std::string text;
  while (text.size() < size) text += "the quick brown fox jumps over the lazy dog " + std::to_string(text.size()) + "\n";
  text.resize(size);
  return text;
}

// Into an archive: stored bytes compressed on the way (read, decompress, compress, write) and
// compressed bytes copied block for block (read, block entry, write). Each entry reads back as the
// source and is stored compressed.
TEST(ArchiveChainTest, CompressAndBlockCopyKeepTheBytes) {
  Corvanta::Test::TempDir dir;
  ASSERT_TRUE(GetInstallerJobController().Setup());
  const std::string text = Text(200000);
  // The same text is stored once plain and once compressed, so both results can be checked against
  // one string.
  SourceArchive source(dir, {{"plain.txt", text, false}, {"packed.txt", text, true}});
  const std::string targetPath = dir.Join("target.vrk");
  std::string error;
  ArchiveHandle archive = 0;
  ASSERT_TRUE(Pack::CreateArchive(targetPath, Pack::Settings{}, &archive, &error)) << error;
  ArchiveTarget target(archive);

  JobGraph* graph = JobGraph::Create();
  // This variable links the chain: -1 means no job comes before, and passing it from call to call
  // ties each job to the one added last. Setting it back to -1 further down starts a second,
  // independent chain in the same graph.
  int32_t index = -1;
  ASSERT_EQ(AddReadJob(graph, 1, source.Open("plain.txt", kOpenRaw).get(), index).level, InstallerStatus::kSuccess);
  ASSERT_EQ(AddDecompressJob(graph, 1, "plain.txt", nullptr, source.handle, 1, index).level, InstallerStatus::kSuccess);
  ASSERT_EQ(AddCompressJob(graph, 1, &target, uint32_t(text.size()), kFileCompress, 1, index).level,
            InstallerStatus::kSuccess);
  WriteJobParams params;
  params.entryName = "Out\\compressed.txt";
  ASSERT_EQ(AddWriteJob(graph, 1, &target, params, 1, index).level, InstallerStatus::kSuccess);

  index = -1;
  auto raw = source.Open("packed.txt", kOpenRaw);
  ASSERT_EQ(AddReadJob(graph, 2, raw.get(), index).level, InstallerStatus::kSuccess);
  ASSERT_EQ(AddBlockEntryJob(graph, 2, raw.get(), 1, index).level, InstallerStatus::kSuccess);
  params.entryName = "Out\\copied.txt";
  ASSERT_EQ(AddWriteJob(graph, 2, &target, params, 1, index).level, InstallerStatus::kSuccess);
  // Drops the test's own reference before the jobs run, so the file stays open only through what
  // the graph holds.
  raw = nullptr;

  ASSERT_TRUE(JobGraph::Submit(graph, &GetInstallerJobController()));
  // The graph object can go as soon as it is submitted; the jobs are waited for through the
  // controller.
  JobGraph::Destroy(graph);
  InstallerEngine engine(GetInstallerJobController());
  EXPECT_EQ(engine.WaitForJobs(false).level, InstallerStatus::kSuccess);
  engine.ClearStatusQueue();
  ASSERT_TRUE(Pack::CloseArchive(archive, targetPath, &error)) << error;

  ASSERT_TRUE(Pack::OpenArchive(targetPath, &archive, &error)) << error;
  std::vector<Pack::ListedFile> files;
  bool complete = false;
  ASSERT_TRUE(Pack::ListFiles(archive, &files, &complete, &error)) << error;
  // Checked before the loop, which would pass without testing anything if the list were empty.
  ASSERT_EQ(files.size(), 2u);
  for (const Pack::ListedFile& file : files) {
    SCOPED_TRACE(file.name);
    std::string read;
    Pack::FileCheck check;
    ASSERT_TRUE(Pack::ReadBack(
        archive, file.name,
        [&](const uint8_t* data, size_t size) {
          // Appends, because the content may arrive in several pieces.
          read.append(reinterpret_cast<const char*>(data), size);
          return true;
        },
        &check, &error))
        << error;
    // Compared inside EXPECT_TRUE to keep 200000 characters of text out of a failure message.
    EXPECT_TRUE(read == text);
    EXPECT_NE(file.entry.flags & kFileCompress, 0u);
    // The flag alone does not show that anything shrank, so the stored size must also be below
    // 200000.
    EXPECT_LT(file.entry.storedSize, text.size());
  }
  EXPECT_TRUE(SFileCloseArchive(archive));
}

}  // namespace
}  // namespace RepackTests
