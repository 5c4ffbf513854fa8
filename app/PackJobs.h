// The demo's job pipeline around one VRK archive, on the installer's job controller: every payload
// file is read on the read pool and written into the archive on the write pool; once the archive
// is complete every file is read back through the archive library on the processing pool and its
// MD5 checked. The jobs report failures through the engine's status queue; the last job of a file
// prints its line and completes its progress step.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Jobs.h"
#include "Corvanta/SFile.h"
#include "VrkPack.h"

namespace Demo {

// The demo's steps as ranges of the whole progress.
struct DemoStep {
  float offset;
  float size;
};
constexpr DemoStep kPackStep{0.0f, 0.5f};
constexpr DemoStep kReadBackStep{0.5f, 0.3f};
constexpr DemoStep kPatchStep{0.8f, 0.1f};
constexpr DemoStep kLaunchStep{0.9f, 0.1f};

// Enters the step's range of the progress (the files' steps start at its beginning) and shows its
// text; ProgressStack::PopRange leaves it. Install thread, while no job of another step runs.
void EnterStep(const DemoStep& step, const char* text);

// One file's bytes as they travel from the read job to the write job.
struct FileData : Corvanta::Jobs::JobData {
  Corvanta::Util::ByteBuffer bytes;
};

struct Shared {
  ArchiveHandle archive = 0;  // written by the write jobs, then read by the check jobs
  DemoTools::VrkPack::Settings settings;
  const char* verb = "";       // of the printed lines of the running step
  size_t count = 0;            // files in the running step
  float stepWeight = 0.0f;     // each file's part of the running step's range
  std::atomic<size_t> done{0};  // files of the step that succeeded
  std::atomic<uint64_t> in{0};
  std::atomic<uint64_t> out{0};
};

class ReadJob : public Corvanta::Installer::InstallerJob {
 public:
  ReadJob(Shared* shared, std::string source, std::string relative)
      : InstallerJob(0, 0), shared(shared), source(std::move(source)), relative(std::move(relative)) {}
  bool Execute() override;
  uint32_t GetPoolId() const override { return Corvanta::Installer::kJobRead; }
  bool IsReady() const override { return true; }

 private:
  Shared* shared;
  std::string source, relative;
};

// Creates the file's entry and writes it; the archive library compresses it on this thread. Writes
// into one archive are serialised by the library, so the write pool has one thread.
class WriteJob : public Corvanta::Installer::InstallerJob {
 public:
  WriteJob(Shared* shared, std::string relative) : InstallerJob(1, 0), shared(shared), relative(std::move(relative)) {}
  bool Execute() override;
  uint32_t GetPoolId() const override { return Corvanta::Installer::kJobWrite; }

 private:
  Shared* shared;
  std::string relative;
};

// Reads the archived file back through SFileReadFile and checks it against the MD5 of the
// payload file and the one the archive recorded.
class CheckJob : public Corvanta::Installer::InstallerJob {
 public:
  CheckJob(Shared* shared, std::string source, std::string relative)
      : InstallerJob(0, 0), shared(shared), source(std::move(source)), relative(std::move(relative)) {}
  bool Execute() override;
  uint32_t GetPoolId() const override { return Corvanta::Installer::kJobDecompress; }
  bool IsReady() const override { return true; }

 private:
  Shared* shared;
  std::string source, relative;
};

// Packs the files (relative to source) into the target's archive and reads every one back; 0 on
// success. The conflict manager stages the archive: it is written and read back under a temporary
// name and committed over an earlier one only when complete; a failure or a stop request
// (InstallerEngine::Stop) rolls it back and leaves the earlier one. Runs on the thread that
// schedules the installer's jobs.
Corvanta::Installer::InstallerStatus Pack(const std::string& source, const std::string& target,
                                         const std::vector<std::string>& files);

constexpr const char* kArchiveName = "Payload.vrk";

// Prints a line of the run; on a terminal it first clears the self-rewriting progress line, which
// the next progress change draws again.
void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Demo
