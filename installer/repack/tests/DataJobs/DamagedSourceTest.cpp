// Source data that fail the sums their archive records: one byte changed in the stored bytes of an
// entry, stored plain, in zlib, bzip2 or LZMA sectors, or enciphered, read by every job that
// carries data out of an archive. None of them hands damaged data on: each reports an ERROR that
// names the file, after reading it again as a failed read is read again.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Installer/Repack/CopyPatchJob.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "GoldenInstall/SourceArchives.h"
#include "PatchFixtures.h"
#include "RepackTestSupport.h"

namespace RepackTests {
namespace {

using namespace Corvanta::Installer;
using Corvanta::Installer::GoldenTest::Packing;
using Corvanta::Jobs::JobGraph;
using Corvanta::Lock::RefPtr;
using Bytes = GoldenTest::Bytes;

struct Kind {
  const char* name;  // the entry's name in the archive
  Packing packing;
};
constexpr Kind kKinds[] = {{"Data\\stored.txt", Packing::Stored},
                           {"Data\\zlib.txt", Packing::Zlib},
                           {"Data\\bzip2.txt", Packing::Bzip2},
                           {"Data\\lzma.txt", Packing::Lzma},
                           {"Data\\enciphered.txt", Packing::Enciphered}};

// The jobs that read a source file: how each is run on one entry of the archive.
enum class Reader { kGraph, kBlockEntry, kPassThrough, kCopyPatch };
struct ReaderCase {
  const char* name;
  Reader reader;
};
constexpr ReaderCase kReaders[] = {{"read and decompress", Reader::kGraph},
                                   {"block entry", Reader::kBlockEntry},
                                   {"pass-through", Reader::kPassThrough},
                                   {"copy patch", Reader::kCopyPatch}};

class DamagedSource : public testing::Test {
 protected:
  DamagedSource() {
    EXPECT_TRUE(GetInstallerJobController().Setup());
    GetInstallerJobController().GetStatusQueue().Clear();
    GetInstallLog().ClearInstallLog();
    for (const Kind& kind : kKinds) entries.push_back({kind.name, RepackTest::Text(40000, 7), kind.packing});
    pristine = dir.Join("pristine.vrk");
    GoldenTest::WriteSourceArchive(pristine, dir.Path(), entries);
  }
  ~DamagedSource() override {
    GetInstallerState().SetCurrentRepackTarget(nullptr);
    GetInstallerJobController().GetStatusQueue().Clear();
  }

  // The entry as the pristine archive records it.
  FileEntry EntryOf(const std::string& name) {
    std::string error;
    ArchiveHandle archive = 0;
    EXPECT_TRUE(Corvanta::ArchiveTools::VrkPack::OpenArchive(pristine, &archive, &error)) << error;
    FileEntry entry{};
    EXPECT_TRUE(SFileGetFileEntry(archive, name.c_str(), nullptr, 0, nullptr, nullptr, &entry));
    EXPECT_TRUE(SFileCloseArchive(archive));
    EXPECT_NE(entry.crc32, 0u);
    return entry;
  }

  // A copy of the archive with the byte at `index` of the entry's stored bytes changed (below 0:
  // none), opened for reading.
  ArchiveHandle DamagedAt(const std::string& name, int64_t index) {
    if (pristineBytes.empty()) {
      std::ifstream in(pristine, std::ios::binary);
      pristineBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string bytes = pristineBytes;
    if (index >= 0) {
      const uint64_t at = EntryOf(name).position + uint64_t(index);
      bytes[at] = char(bytes[at] ^ 0x01);
    }
    const std::string path = dir.Join("damaged-" + std::to_string(++copies) + ".vrk");
    std::ofstream(path, std::ios::binary) << bytes;
    std::string error;
    ArchiveHandle archive = 0;
    EXPECT_TRUE(Corvanta::ArchiveTools::VrkPack::OpenArchive(path, &archive, &error)) << error;
    return archive;
  }
  // The same at a share of the stored bytes (below 0: none).
  ArchiveHandle Damaged(const std::string& name, double share) {
    const uint64_t stored = EntryOf(name).storedSize;
    return DamagedAt(name, share < 0 ? -1 : int64_t(std::min<uint64_t>(uint64_t(share * double(stored)), stored - 1)));
  }

  // The reader fails with an ERROR naming the file and hands nothing on, or the change left the
  // data as they were (a padding bit of a codec) and the reader handed on exactly those.
  void ExpectNoDamageHandedOn(Reader reader, ArchiveHandle archive, const std::string& name, const InstallerStatus& status) {
    std::string shown = name;
    std::replace(shown.begin(), shown.end(), '\\', '/');
    if (status.level >= InstallerStatus::kError) {
      EXPECT_NE(status.message.find(shown), std::string::npos) << status.message;
      for (const RecordingTarget::Entry& entry : target.entries) EXPECT_FALSE(entry.closed) << "installed";
      return;
    }
    EXPECT_TRUE(GoldenTest::ReadContent(archive, name).bytes == entries[0].bytes) << "damaged data handed on";
    ASSERT_EQ(target.entries.size(), 1u);
    EXPECT_TRUE(target.entries[0].closed);
    if (reader != Reader::kBlockEntry) {  // the block entry hands on the stored bytes
      EXPECT_TRUE(target.entries[0].bytes == std::string(entries[0].bytes.begin(), entries[0].bytes.end()));
    }
  }

  RefPtr<HSFileJobData> Open(ArchiveHandle archive, const std::string& name, uint32_t flags) {
    RefPtr<HSFileJobData> data(new HSFileJobData);
    EXPECT_NE(SFileOpenFileEx(archive, name.c_str(), nullptr, flags, &data->handle, nullptr, -1), 0u) << name;
    return data;
  }

  // Runs the reader on the entry into the target; the most severe status it reported.
  InstallerStatus Run(Reader reader, ArchiveHandle archive, const std::string& name) {
    EXPECT_TRUE(GetInstallerJobController().Setup());  // resumes the pools the last run's clean-up cancelled
    InstallerEngine engine(GetInstallerJobController());
    if (reader == Reader::kPassThrough || reader == Reader::kCopyPatch) {
      RefPtr<InstallerJob> job;
      if (reader == Reader::kPassThrough) {
        job = new PassThroughJob(&target, "Out", 0.0f, 5);
      } else {
        job = new CopyPatchJob(5, &target, "Out", name, "");
      }
      EXPECT_TRUE(job->SetInput(0, Open(archive, name, 0).get()));
      (void)job->Execute();
      InstallerStatus status, popped;
      while (GetInstallerJobController().GetStatusQueue().Pop(popped)) status.Merge(popped);
      return status;
    }
    JobGraph* graph = JobGraph::Create();
    RefPtr<HSFileJobData> raw = Open(archive, name, kOpenRaw);
    int32_t index = -1;
    EXPECT_EQ(AddReadJob(graph, 5, raw.get(), index).level, InstallerStatus::kSuccess);
    if (reader == Reader::kBlockEntry) {
      EXPECT_EQ(AddBlockEntryJob(graph, 5, raw.get(), 1, index).level, InstallerStatus::kSuccess);
    } else if (SFileIsFileCompressed(raw->handle)) {
      EXPECT_EQ(AddDecompressJob(graph, 5, name.c_str(), nullptr, archive, 1, index, raw.get()).level,
                InstallerStatus::kSuccess);
    }
    WriteJobParams params;
    params.entryName = "Out";
    EXPECT_EQ(AddWriteJob(graph, 5, &target, params, 1, index).level, InstallerStatus::kSuccess);
    EXPECT_TRUE(JobGraph::Submit(graph, &GetInstallerJobController()));
    JobGraph::Destroy(graph);
    InstallerStatus result = engine.WaitForJobs(false);
    engine.ClearStatusQueue();
    return result;
  }

  Corvanta::Test::TempDir dir;
  std::vector<GoldenTest::SourceEntry> entries;
  std::string pristine;
  std::string pristineBytes;  // of the archive file, read once
  int copies = 0;
  RecordingTarget target;
};

TEST_F(DamagedSource, NoReaderHandsDamagedDataOn) {
  // None, the first stored byte (a sector table), the middle, the last (in the sectors of a codec
  // it may be padding that decodes to the same data).
  const struct {
    double share;
    bool damages;  // the data are bound to change
  } places[] = {{-1.0, false}, {0.0, true}, {0.5, true}, {1.0, false}};
  for (const ReaderCase& reader : kReaders) {
    for (const Kind& kind : kKinds) {
      for (const auto& place : places) {
        SCOPED_TRACE(std::string(reader.name) + ", " + kind.name + ", at " + std::to_string(place.share));
        target.entries.clear();
        const ArchiveHandle archive = Damaged(kind.name, place.share);
        const InstallerStatus status = Run(reader.reader, archive, kind.name);
        if (place.share < 0) {
          EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
        }
        if (place.damages) {
          EXPECT_EQ(status.level, InstallerStatus::kError);
        }
        ExpectNoDamageHandedOn(reader.reader, archive, kind.name, status);
        EXPECT_TRUE(SFileCloseArchive(archive));
      }
    }
  }
}

// A change of any one stored byte, of every entry kind: either the read fails naming the file, or
// the change left the data as the archive's sums describe them (an LZMA stream's dictionary size,
// a codec's padding bits) and exactly those are handed on.
TEST_F(DamagedSource, EveryStoredByteIsCovered) {
  for (const Kind& kind : kKinds) {
    const uint64_t stored = EntryOf(kind.name).storedSize;
    const uint64_t step = kind.packing == Packing::Stored ? 997 : 1;  // the plain one at a prime stride
    for (uint64_t index = 0; index < stored; index += step) {
      SCOPED_TRACE(std::string(kind.name) + ", byte " + std::to_string(index));
      target.entries.clear();
      const ArchiveHandle archive = DamagedAt(kind.name, int64_t(index));
      ExpectNoDamageHandedOn(Reader::kGraph, archive, kind.name, Run(Reader::kGraph, archive, kind.name));
      EXPECT_TRUE(SFileCloseArchive(archive));
      if (HasFailure()) return;
    }
  }
}

// Data that fail the check are read again as a failed read is: the second failure is logged once,
// the third gives up; for a non-fatal target the failure is one install-log line and no status.
TEST_F(DamagedSource, DamagedDataAreReadAgainThenReported) {
  const ArchiveHandle archive = Damaged("Data\\lzma.txt", 0.5);
  InstallerStatus status = Run(Reader::kGraph, archive, "Data\\lzma.txt");
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_NE(status.message.find("<FileData/lzma.txtIsCorrupt>"), std::string::npos) << status.message;
  EXPECT_NE(status.message.find("damaged-1.vrk"), std::string::npos) << status.message;  // the archive
  EXPECT_EQ(CountOf(InstallLogText(dir), "Error encountered. Retrying: "), 1u);

  GetInstallLog().ClearInstallLog();
  target.nonfatal = true;
  GetInstallerState().SetCurrentRepackTarget(&target);
  status = Run(Reader::kGraph, archive, "Data\\lzma.txt");
  EXPECT_EQ(status.level, InstallerStatus::kSuccess);
  const std::string log = InstallLogText(dir);
  EXPECT_EQ(CountOf(log, "Retrying: &lt;FileData/lzma.txtIsCorrupt&gt;"), 1u) << log;
  EXPECT_EQ(CountOf(log, "&lt;FileData/lzma.txtIsCorrupt&gt;"), 2u) << log;  // and the failure
  EXPECT_TRUE(target.entries.empty());
  EXPECT_TRUE(SFileCloseArchive(archive));
}

}  // namespace
}  // namespace RepackTests
