// The jobs that carry a source file's data along its chain: read, decompress, compress and write,
// the block-entry job of archive-to-archive copies and the pass-through job of large inputs; and
// the factories that add each job to a graph and connect it to the one before.
//
// Read and write jobs run one at a time on their pools' single threads, the others in parallel on
// the processing pool; the chain of a small entry of plain files runs whole on its writer's
// thread, in a batch (InstallerJobController::ScheduleInBatch). A failure that must stop the install is reported to the engine as an
// ERROR; while the current repack target is non-fatal it becomes one warning line of the install
// log and the rest of the chain is dropped.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/State/Jobs.h"
#include "Corvanta/Jobs.h"

namespace Corvanta::Installer {

// Input 0: the source file opened raw. Output: its stored bytes. Stored bytes that are the file's
// data (nothing compresses or enciphers them) are checked against the sums the archive records, and
// read again when they fail, as a failed read is.
class ReadJob final : public InstallerJob {
 public:
  explicit ReadJob(uint32_t fileListLine) : InstallerJob(1, fileListLine) {}
  bool Execute() override;
  uint32_t GetPoolId() const override { return kJobRead; }
};

// What a job needs to read a source file again when its data fail the check against the sums its
// archive records: the file opened raw (whose stored bytes were read), and the name, MD5 filter and
// archive that open a decoder of them anew.
struct RereadSource {
  Lock::RefPtr<HSFileJobData> raw;  // null: the data are not read again
  std::string name;
  std::array<uint8_t, 16> md5{};
  ArchiveHandle archive = 0;
};

// Input 0: a second, detached handle on the source file that decodes; input 1: the stored bytes.
// Output: the file's data, checked against the sums the archive records. Data that fail the check
// or do not decode are read again from the source and decoded anew, as a failed read is read again.
class DecompressJob final : public InstallerJob {
 public:
  explicit DecompressJob(uint32_t fileListLine, RereadSource source = {})
      : InstallerJob(2, fileListLine), source_(std::move(source)) {}
  bool Execute() override;
  uint32_t GetPoolId() const override { return kJobDecompress; }

 private:
  RereadSource source_;
};

// Input 0: a compressor of the target; input 1: the data. Output: the compressed bytes, holding the
// compressor's IO handle, whose entry describes them.
class CompressJob final : public InstallerJob {
 public:
  explicit CompressJob(uint32_t fileListLine) : InstallerJob(2, fileListLine) {}
  bool Execute() override;
  uint32_t GetPoolId() const override { return kJobCompress; }
};

struct WriteJobParams {
  std::string entryName;   // the entry in the target
  std::string sourceName;  // for the target and for messages
  std::string options;     // handed to the target's Open
  float weight = 0.0f;     // share of the overall progress; 0 or less: none
  int64_t position = -1;   // handed to the target's Write; negative: the entry's size is set first
  int64_t expectedSize = -1;  // the length the data must have; -1: no check
  uint32_t zeroFill = 0;      // zero bytes appended after the data
};

// Input 0: RepackTargetData; input 1: the data. Writes one entry and moves the progress on. Its
// code is kJobWrite, or the entry's writer's where the target takes concurrent writes (the
// controller's WriteCodeFor).
class WriteJob final : public InstallerJob {
 public:
  WriteJob(WriteJobParams params, uint32_t fileListLine, uint32_t code = kJobWrite)
      : InstallerJob(2, fileListLine), params_(std::move(params)), code_(code) {}
  bool Execute() override;
  uint32_t GetPoolId() const override { return code_; }
  const WriteJobParams& GetParams() const { return params_; }

 private:
  void ReportProgress();
  // The failure of a step that must not go unnoticed: a warning line for a non-fatal target, else
  // the status for the engine.
  void Fail(const InstallerStatus& status);

  WriteJobParams params_;
  uint32_t code_;
};

// Input 0: the source file opened raw; input 1: its stored bytes. Hands the bytes on with the
// source's IO handle, so that the write job gives the new entry the source's file entry and the
// bytes are copied block for block. Stored bytes that are not the data themselves are decoded
// once, in pieces, for the check against the sums the archive records; bytes that fail it are
// read again, as a failed read is.
class BlockEntryJob final : public InstallerJob {
 public:
  explicit BlockEntryJob(uint32_t fileListLine) : InstallerJob(2, fileListLine) {}
  bool Execute() override;
  uint32_t GetPoolId() const override { return kJobBlockEntry; }
};

// The piece a streaming job reads, converts and writes at a time, so that an input of any size
// needs one piece of memory: 10 MiB.
constexpr uint32_t kStreamChunkSize = 10u << 20;

// Input 0: the source file opened decoding. Streams it into one new entry of the target in
// chunks of kChunkSize, so that inputs of any size need one chunk of memory. Scheduled alone.
// Data that fail the sums the archive records are discarded at the end and streamed again, as a
// failed read is read again; an entry that did not get every byte is discarded, never closed.
class PassThroughJob final : public InstallerJob {
 public:
  static constexpr uint32_t kChunkSize = kStreamChunkSize;

  // sourceName (input 0's name) and options reach the target's Open, which takes a fork's prefix
  // and the type and creator from them.
  PassThroughJob(RepackTarget* target, std::string outputName, float weight, uint32_t fileListLine,
                 std::string sourceName = "", std::string options = "")
      : InstallerJob(1, fileListLine),
        target_(target),
        outputName_(std::move(outputName)),
        sourceName_(std::move(sourceName)),
        options_(std::move(options)),
        weight_(weight),
        code_(GetInstallerJobController().WriteCodeFor(target, outputName_, kJobPassThrough)) {}
  bool Execute() override;
  uint32_t GetPoolId() const override { return code_; }

 private:
  void ReportProgress();

  RepackTarget* target_;  // not owned
  std::string outputName_;
  std::string sourceName_;
  std::string options_;
  float weight_;
  uint32_t code_;  // kJobPassThrough, or the entry's writer's (WriteCodeFor)
};

// Factories. Each adds its job to the graph; one that connects takes the index of the predecessor
// and the new job's slot that receives the predecessor's output, and on success leaves the new
// job's index in it. A refused connection is noted in InstallerErrors.log and gives the
// install-failed ERROR; the index is left unchanged and the caller abandons the graph.
InstallerStatus AddReadJob(Jobs::JobGraph* graph, uint32_t fileListLine, HSFileJobData* input, int32_t& index);
// Opens the source again, decoding and detached, for the new job's input 0. raw (null: none) is the
// source opened raw, read again when the data fail their check.
InstallerStatus AddDecompressJob(Jobs::JobGraph* graph, uint32_t fileListLine, const char* sourceName,
                                 const uint8_t* md5, ArchiveHandle archive, int32_t slot, int32_t& index,
                                 HSFileJobData* raw = nullptr);
// Adds nothing (SUCCESS, index unchanged) for a target that does not compress.
InstallerStatus AddCompressJob(Jobs::JobGraph* graph, uint32_t fileListLine, RepackTarget* target, uint32_t size,
                               uint32_t flags, int32_t slot, int32_t& index);
InstallerStatus AddWriteJob(Jobs::JobGraph* graph, uint32_t fileListLine, RepackTarget* target,
                            WriteJobParams params, int32_t slot, int32_t& index);
InstallerStatus AddBlockEntryJob(Jobs::JobGraph* graph, uint32_t fileListLine, HSFileJobData* input, int32_t slot,
                                 int32_t& index);

// "{InstallFailed} {ContactTechSupport}", localised.
std::string MakeInstallFailedStatus();
// "Corvanta/InstallerErrors/InstallerErrors.log" in the shared user-data folder (relative when the
// folder cannot be found), made once.
const char* GetInstallerErrorsLogPath();
// Notes a failure to build a job graph in InstallerErrors.log.
void LogJobGraphFailure(const char* text);

}  // namespace Corvanta::Installer
