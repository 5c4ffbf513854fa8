#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Converters/ConverterFixture.h"
#include "Corvanta/Installer/Repack/DataJobs.h"

namespace RepackTests {
namespace {

// A target for the builders' failure paths: an archive that answers with a warning, and a
// compressor that does.
class WarningTarget final : public RepackTarget {
 public:
  WarningTarget() : RepackTarget({}, nullptr) {}
  bool IsWholeFileTarget() override { return true; }
  bool UsesCompressor() override { return compressorWarns; }
  InstallerStatus ConflictCheck(const char*) override { return {}; }
  InstallerStatus ConflictCheckTarget() override { return {}; }
  OpenResult Open(const char*, const char*, uint32_t, const char*, uint32_t) override { return {}; }
  InstallerStatus Write(ArchiveFileHandle*, const void*, uint32_t, int64_t) override { return {}; }
  InstallerStatus Close(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Discard(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Preflight(const char*) override { return {}; }
  InstallerStatus Postflight(const char*) override { return {}; }
  InstallerStatus OpenCompressor(uint32_t, uint32_t, ArchiveFileHandle**) override {
    return InstallerStatus::MakeWarning("the compressor is busy");
  }
  InstallerStatus GetVRKArchive(ArchiveHandle*) override { return InstallerStatus::MakeWarning("the archive is busy"); }
  InstallerStatus ReleaseTarget() override { return {}; }
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }

  bool compressorWarns = true;
};

uint64_t StoredSize(ArchiveHandle archive, const char* name) {
  ArchiveFileHandle* cell = nullptr;
  EXPECT_NE(SFileOpenFileEx(archive, name, nullptr, kOpenRaw, &cell, nullptr, -1), 0u) << name;
  const uint64_t size = SFileGetFileCompressedSize(cell);
  EXPECT_TRUE(SFileCloseFile(cell));
  return size;
}

class GraphBuilderTest : public ConverterTest {
 protected:
  GraphBuilderTest() {
    source = PushSource({{"plain.txt", text, false}, {"packed.txt", text, true}, {"secret.txt", text, true}},
                        {"secret.txt"});
    packedStored = StoredSize(source, "packed.txt");
    PushSource({{"small-sectors.txt", text, true}}, {}, "small-sectors.vrk", 4096);
  }

  // The converter's run of input 0 into a file-like target (or a new archive target): its status
  // and what reached the controller.
  InstallerStatus Run(const std::string& type, const std::string& input, bool archiveTarget,
                      std::vector<std::string>* shapes, int64_t writeOffset = -1, int64_t expectedSize = -1) {
    RecordingTarget file;
    VRKTarget* archive = archiveTarget ? MakeArchiveTarget() : nullptr;
    InstallerStatus status;
    {
      RecordingSubmission recorder;
      RepackSetup setup(archive ? static_cast<RepackTarget&>(*archive) : file);
      setup.names[0] = input;
      setup.writeOffset = writeOffset;
      setup.expectedSize = expectedSize;
      status = setup.Run(type);
      *shapes = recorder.shapes;
    }
    if (archive) {
      EXPECT_EQ(archive->ReleaseTarget().level, InstallerStatus::kSuccess);
    }
    return status;
  }

  const std::string text = Text(30000);
  ArchiveHandle source = 0;
  uint64_t packedStored = 0;
};

// Which jobs each converter queues, and how they are connected, by the input's storage, the
// target and the settings.
TEST_F(GraphBuilderTest, GraphShapes) {
  const std::string raw = "read dcmp cmpr writ | 0>1@1 1>2@1 2>3@1";
  struct Case {
    const char* label;
    const char* type;
    const char* input;
    bool archiveTarget;
    int64_t writeOffset;
    int64_t expectedSize;  // -2: the input's stored size, -3: one more
    std::string shape;
  } cases[] = {
      {"stored into a file", "raw", "plain.txt", false, -1, -1, "read writ | 0>1@1"},
      {"compressed into a file", "raw", "packed.txt", false, -1, -1, "read dcmp writ | 0>1@1 1>2@1"},
      {"stored into an archive", "raw", "plain.txt", true, -1, -1, "read cmpr writ | 0>1@1 1>2@1"},
      {"compressed into an archive", "raw", "packed.txt", true, -1, -1, raw},
      {"block copy", "vrkcopy", "packed.txt", true, -1, -1, "read blke writ | 0>1@1 1>2@1"},
      {"block copy at a position", "vrkcopy", "packed.txt", true, 5, -1, "read writ | 0>1@1"},
      {"block copy of the stored size expected", "vrkcopy", "packed.txt", true, -1, -2,
       "read blke writ | 0>1@1 1>2@1"},
      {"block copy of another stored size expected", "vrkcopy", "packed.txt", true, -1, -3, raw},
      {"block copy into a file", "vrkcopy", "packed.txt", false, -1, -1, "read dcmp writ | 0>1@1 1>2@1"},
      {"block copy from other sectors", "vrkcopy", "small-sectors.txt", true, -1, -1, raw},
      {"block copy of an enciphered entry", "vrkcopy", "secret.txt", true, -1, -1, raw},
      {"Ogg stored into a file", "ogg", "plain.txt", false, -1, -1, "read ogwa writ | 0>1@0 1>2@1"},
      {"Ogg compressed into an archive", "ogg", "packed.txt", true, -1, -1,
       "read dcmp ogwa cmpr writ | 0>1@1 1>2@0 2>3@1 3>4@1"},
      {"copy patch stored into a file", "copypatch", "plain.txt", false, -1, -1, "read ptch writ | 0>1@1 1>2@1"},
      {"copy patch compressed into an archive", "copypatch", "packed.txt", true, -1, -1,
       "read dcmp ptch cmpr writ | 0>1@1 1>2@1 2>3@1 3>4@1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int64_t expected = c.expectedSize;
    if (expected == -2) expected = int64_t(packedStored);
    if (expected == -3) expected = int64_t(packedStored) + 1;
    std::vector<std::string> shapes;
    EXPECT_EQ(Run(c.type, c.input, c.archiveTarget, &shapes, c.writeOffset, expected).level,
              InstallerStatus::kSuccess);
    EXPECT_EQ(shapes, std::vector<std::string>{c.shape});
  }
}

// A small entry into plain files goes as one chain into the batch of the writer its name picks;
// one above the small size keeps the graph of separate jobs.
TEST_F(GraphBuilderTest, SmallEntriesIntoPlainFilesGoIntoTheirWritersBatch) {
  PushSource({{"large.txt", Text(kSmallEntrySize + 1), true}}, {}, "large.vrk");
  RecordingTarget files;
  files.concurrent = true;
  const std::string writer = CodeText(GetInstallerJobController().WriteCodeFor(&files, "Out\\entry.bin", kJobWrite));
  const struct {
    const char* input;
    std::string shape;
  } cases[] = {
      {"plain.txt", "read writ | 0>1@1 in a batch on " + writer},
      {"packed.txt", "read dcmp writ | 0>1@1 1>2@1 in a batch on " + writer},
      {"large.txt", "read dcmp writ | 0>1@1 1>2@1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    RecordingSubmission recorder;
    RepackSetup setup(files);
    setup.names[0] = c.input;
    EXPECT_EQ(setup.Run("raw").level, InstallerStatus::kSuccess);
    EXPECT_EQ(recorder.shapes, std::vector<std::string>{c.shape});
  }
  // A file that an earlier entry writes too keeps its graph: the batch could overtake that write.
  files.NoteEntryBegun("Out\\entry.bin");
  files.NoteEntryBegun("Other\\ENTRY.BIN");
  RecordingSubmission recorder;
  RepackSetup setup(files);
  setup.names[0] = "plain.txt";
  EXPECT_EQ(setup.Run("raw").level, InstallerStatus::kSuccess);
  EXPECT_EQ(recorder.shapes, std::vector<std::string>{"read writ | 0>1@1"});
}

// The size that decides between the graph and the streaming job is the decoded size: an input
// whose stored bytes are far below the limit still streams when its data are above it.
TEST_F(GraphBuilderTest, JobSizeLimitBoundaries) {
  const std::string atLimit = Text(20000);
  const std::string overLimit = Text(20001);
  PushSource({{"at.txt", atLimit, true}, {"over.txt", overLimit, true}}, {}, "sizes.vrk");
  GetInstallerState().jobSizeLimit = 20000;
  ASSERT_LT(StoredSize(GetInstallerState().GetCurrentArchive()->handle, "over.txt"), 20000u);
  struct Case {
    const char* input;
    std::string shape;
  } cases[] = {
      {"at.txt", "read dcmp writ | 0>1@1 1>2@1"},
      {"over.txt", "psst alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> shapes;
    EXPECT_EQ(Run("raw", c.input, false, &shapes).level, InstallerStatus::kSuccess);
    EXPECT_EQ(shapes, std::vector<std::string>{c.shape});
  }
}

// The streamed input is read decoded, and its entry opened with input 0's name and the options,
// from which a fork target takes its prefix and type.
TEST_F(GraphBuilderTest, StreamedInputArrivesDecoded) {
  ASSERT_TRUE(GetInstallerJobController().Setup());
  GetInstallerState().jobSizeLimit = 1000;
  CallLogTarget target;
  {
    RecordingSubmission recorder;
    recorder.forward = true;
    RepackSetup setup(target);
    setup.names[0] = "packed.txt";
    setup.options = "type_and_creator/TEXTttxt";
    const InstallerStatus status = setup.Run("raw");
    ASSERT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
    EXPECT_EQ(recorder.shapes, std::vector<std::string>{"psst alone"});
    EXPECT_EQ(GetInstallerEngine().WaitForJobs(false).level, InstallerStatus::kSuccess);
  }
  EXPECT_EQ(target.calls, "open(Out\\entry.bin,packed.txt,30000,type_and_creator/TEXTttxt,0) write(30000,-1) close ");
  EXPECT_TRUE(target.bytes == text);
}

// The lookup matches the base path followed by the input's name, in an archive or as a loose file
// below the source path; that name is the one opened, never the bare input name.
TEST_F(GraphBuilderTest, InputsAreOpenedByTheNameTheLookupMatched) {
  PushSource({{"Base\\packed.txt", text, true}}, {}, "based.vrk");
  std::filesystem::create_directories(dir.Join("Source/Base"));
  dir.WriteFile("Source/Base/loose.txt", text);
  InstallerState& state = GetInstallerState();
  state.sourcePath = PathToWindows(dir.Join("Source")) + "\\";
  state.basePath = "Base\\";
  struct Case {
    const char* input;
    std::string opened;
    std::string shape;
  } cases[] = {
      {"packed.txt", "Base\\packed.txt", "read dcmp writ | 0>1@1 1>2@1"},
      {"loose.txt", dir.Join("Source/Base/loose.txt"), "read writ | 0>1@1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    RecordingTarget target;
    RecordingSubmission recorder;
    RepackSetup setup(target);
    setup.names[0] = c.input;
    EXPECT_EQ(setup.Run("raw").level, InstallerStatus::kSuccess);
    EXPECT_EQ(recorder.shapes, std::vector<std::string>{c.shape});
    ASSERT_FALSE(recorder.jobs.empty());
    auto* input = dynamic_cast<HSFileJobData*>(recorder.jobs[0]->GetInput(0));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(PathToPosix(SFileGetFileName(input->handle)), PathToPosix(c.opened));
  }
}

// Whatever stops a build leaves the entry unwritten: never a mere warning. Only "vrkcopy" falls
// back to the "raw" graph first, and fails only when that fails too.
TEST_F(GraphBuilderTest, AStoppedBuildIsAnError) {
  struct Case {
    const char* label;
    const char* type;
    const char* input;
    bool compressorWarns;
    InstallerStatus::Level level;
    std::string message;  // of the failure; or the shape queued
  } cases[] = {
      {"missing input", "raw", "absent.txt", false, InstallerStatus::kError, "absent.txt"},
      {"compressor warns", "raw", "plain.txt", true, InstallerStatus::kError, "the compressor is busy"},
      {"archive warns, the raw graph works", "vrkcopy", "plain.txt", false, InstallerStatus::kSuccess,
       "read writ | 0>1@1"},
      {"archive warns, so does the compressor", "vrkcopy", "plain.txt", true, InstallerStatus::kError,
       "the compressor is busy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WarningTarget target;
    target.compressorWarns = c.compressorWarns;
    RecordingSubmission recorder;
    RepackSetup setup(target);
    setup.names[0] = c.input;
    const InstallerStatus status = setup.Run(c.type);
    EXPECT_EQ(status.level, c.level) << status.message;
    if (c.level == InstallerStatus::kSuccess) {
      EXPECT_EQ(recorder.shapes, std::vector<std::string>{c.message});
    } else {
      EXPECT_NE(status.message.find(c.message), std::string::npos) << status.message;
      EXPECT_TRUE(recorder.shapes.empty());
    }
  }
}

// A controller that refuses the work: the install-failed ERROR, for the graph and the single job.
TEST_F(GraphBuilderTest, RefusedWorkIsTheInstallFailedError) {
  for (uint32_t limit : {InstallerState::kDefaultJobSizeLimit, 1000u}) {
    SCOPED_TRACE(limit);
    GetInstallerState().jobSizeLimit = limit;
    RecordingTarget target;
    RecordingSubmission recorder;
    recorder.answer = false;
    RepackSetup setup(target);
    setup.names[0] = "packed.txt";
    const InstallerStatus status = setup.Run("raw");
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_EQ(status.message, MakeInstallFailedStatus());
    EXPECT_EQ(recorder.shapes.size(), 1u);
  }
}

// A block copy installs the stored bytes unchanged, with the source's sizes, flags and sums.
TEST_F(GraphBuilderTest, BlockCopyKeepsTheStoredBytesAndTheEntry) {
  namespace Pack = Corvanta::ArchiveTools::VrkPack;
  ASSERT_TRUE(GetInstallerJobController().Setup());
  VRKTarget* archive = MakeArchiveTarget();
  {
    RecordingSubmission recorder;
    recorder.forward = true;
    RepackSetup setup(*archive);
    setup.names[0] = "packed.txt";
    ASSERT_EQ(setup.Run("vrkcopy").level, InstallerStatus::kSuccess);
    EXPECT_EQ(recorder.shapes, std::vector<std::string>{"read blke writ | 0>1@1 1>2@1"});
    EXPECT_EQ(GetInstallerEngine().WaitForJobs(false).level, InstallerStatus::kSuccess);
  }
  ASSERT_EQ(archive->ReleaseTarget().level, InstallerStatus::kSuccess);

  auto storedBytes = [](ArchiveHandle handle, const char* name, FileEntry* entry) {
    ArchiveFileHandle* cell = nullptr;
    EXPECT_NE(SFileOpenFileEx(handle, name, nullptr, kOpenRaw, &cell, nullptr, -1), 0u) << name;
    std::string bytes(size_t(SFileGetFileCompressedSize(cell)), '\0');
    uint32_t count = 0;
    EXPECT_TRUE(SFileReadFile(cell, bytes.data(), uint32_t(bytes.size()), &count));
    EXPECT_EQ(count, bytes.size());
    EXPECT_TRUE(SFileGetOpenFileEntry(cell, entry));
    EXPECT_TRUE(SFileCloseFile(cell));
    return bytes;
  };
  std::string error;
  ArchiveHandle copied = 0;
  ASSERT_TRUE(Pack::OpenArchive(targetPath, &copied, &error)) << error;
  FileEntry from{}, to{};
  const std::string original = storedBytes(source, "packed.txt", &from);
  EXPECT_TRUE(storedBytes(copied, "Out\\entry.bin", &to) == original);
  EXPECT_EQ(to.fileSize, from.fileSize);
  EXPECT_EQ(to.storedSize, from.storedSize);
  EXPECT_EQ(to.flags, from.flags);
  EXPECT_EQ(to.crc32, from.crc32);
  EXPECT_EQ(0, std::memcmp(to.md5, from.md5, sizeof to.md5));
  std::string read;
  Pack::FileCheck check;
  EXPECT_TRUE(Pack::ReadBack(
      copied, "Out\\entry.bin",
      [&](const uint8_t* data, size_t size) {
        read.append(reinterpret_cast<const char*>(data), size);
        return true;
      },
      &check, &error))
      << error;
  EXPECT_TRUE(read == text);
  EXPECT_TRUE(SFileCloseArchive(copied));
}

// A target whose writes wait until the test lets them go, counting the entries that arrive.
class GatedTarget final : public RepackTarget {
 public:
  GatedTarget() : RepackTarget({}, nullptr) {}
  bool IsWholeFileTarget() override { return true; }
  InstallerStatus ConflictCheck(const char*) override { return {}; }
  InstallerStatus ConflictCheckTarget() override { return {}; }
  OpenResult Open(const char*, const char*, uint32_t, const char*, uint32_t) override { return {}; }
  InstallerStatus Write(ArchiveFileHandle*, const void*, uint32_t, int64_t) override {
    std::unique_lock<std::mutex> hold(mutex);
    opened.wait(hold, [this] { return open; });
    ++written;
    return {};
  }
  InstallerStatus Close(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Discard(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Preflight(const char*) override { return {}; }
  InstallerStatus Postflight(const char*) override { return {}; }
  InstallerStatus ReleaseTarget() override { return {}; }
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }

  void Open() {
    std::lock_guard<std::mutex> hold(mutex);
    open = true;
    opened.notify_all();
  }

  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  int written = 0;
};

// Inputs just below the job size limit are held in memory whole: the install thread queues no more
// of them than the byte budget holds, though the pending-job limits would let every one wait at
// once. The writes are held back at first, so that without the budget all graphs would be queued.
TEST_F(GraphBuilderTest, LargeInputsStayWithinTheByteBudget) {
  constexpr uint64_t kMiB = 1 << 20;
  constexpr int kInputs = 8;
  InstallerJobController& controller = GetInstallerJobController();
  ASSERT_TRUE(controller.Setup());
  ASSERT_TRUE(controller.SetQueueLimits(50, 200));
  controller.SetByteBudget(64 * kMiB);
  std::vector<SourceFile> files;
  for (int i = 0; i < kInputs; ++i)
    files.push_back({"big" + std::to_string(i) + ".dat", std::string(19 * kMiB, char('a' + i)), true});
  PushSource(files, {}, "big.vrk");
  for (SourceFile& file : files) std::string().swap(file.bytes);
  GatedTarget target;
  // The writes go once the budget is full (three graphs; after a minute if it never fills), and a
  // moment later, in which a producer that ignored the budget would queue a fourth: a fixed pause
  // alone could end before a slow machine had queued the second.
  std::thread opener([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (controller.GetBytesInFlight() < 3 * 19 * kMiB && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    target.Open();
  });
  uint64_t peak = 0;
  for (int i = 0; i < kInputs; ++i) {
    RepackSetup setup(target);
    setup.names[0] = files[size_t(i)].name;
    ASSERT_EQ(setup.Run("raw").level, InstallerStatus::kSuccess);
    peak = std::max(peak, controller.GetBytesInFlight());
  }
  EXPECT_EQ(GetInstallerEngine().WaitForJobs(false).level, InstallerStatus::kSuccess);
  opener.join();
  controller.SetByteBudget(InstallerJobController::kDefaultByteBudget);
  EXPECT_EQ(target.written, kInputs);
  EXPECT_LE(peak, 64 * kMiB);
  EXPECT_GT(peak, 19 * kMiB) << "graphs went one at a time";
  EXPECT_EQ(controller.GetBytesInFlight(), 0u);
}

}  // namespace
}  // namespace RepackTests
