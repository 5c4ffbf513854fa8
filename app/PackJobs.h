// The demo's job pipeline around one VRK archive: every payload file is read on the read pool and
// written into the archive on the write pool; once the archive is complete every file is read back
// through the archive library on the processing pool and its MD5 checked.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Jobs.h"
#include "Corvanta/SFile.h"
#include "Corvanta/ThreadSafeQueue.h"
#include "VrkPack.h"

namespace Demo {

constexpr uint32_t kPoolRead = Corvanta::Jobs::MakePoolId("read");
constexpr uint32_t kPoolProcess = Corvanta::Jobs::MakePoolId("proc");
constexpr uint32_t kPoolWrite = Corvanta::Jobs::MakePoolId("writ");

// One file's bytes as they travel from the read job to the write job.
struct FileData : Corvanta::Jobs::JobData {
  Corvanta::Util::ByteBuffer bytes;
};

// What the jobs tell the controlling thread: a failing job reports itself (its successors are
// skipped and never run), the last job of a file reports success.
struct Outcome {
  std::string path;
  bool ok = false;
  std::string message;  // the MD5 in hex on success
  uint64_t originalSize = 0;
  uint64_t packedSize = 0;
};

struct Shared {
  Corvanta::Util::ThreadSafeQueue<Outcome> outcomes;
  std::atomic<bool> cancel{false};
  ArchiveHandle archive = 0;  // written by the write jobs, then read by the check jobs
  DemoTools::VrkPack::Settings settings;
};

class ReadJob : public Corvanta::Jobs::Job {
 public:
  ReadJob(Shared* shared, std::string source, std::string relative)
      : Job(0), shared(shared), source(std::move(source)), relative(std::move(relative)) {}
  bool Run() override;
  uint32_t GetPoolId() const override { return kPoolRead; }
  bool IsReady() const override { return true; }

 private:
  Shared* shared;
  std::string source, relative;
};

// Creates the file's entry and writes it; the archive library compresses it on this thread. Writes
// into one archive are serialised by the library, so the write pool has one thread.
class WriteJob : public Corvanta::Jobs::Job {
 public:
  WriteJob(Shared* shared, std::string relative) : Job(1), shared(shared), relative(std::move(relative)) {}
  bool Run() override;
  uint32_t GetPoolId() const override { return kPoolWrite; }

 private:
  Shared* shared;
  std::string relative;
};

// Reads the archived file back through SFileReadFile and checks it against the MD5 of the
// payload file and the one the archive recorded.
class CheckJob : public Corvanta::Jobs::Job {
 public:
  CheckJob(Shared* shared, std::string source, std::string relative)
      : Job(0), shared(shared), source(std::move(source)), relative(std::move(relative)) {}
  bool Run() override;
  uint32_t GetPoolId() const override { return kPoolProcess; }
  bool IsReady() const override { return true; }

 private:
  Shared* shared;
  std::string source, relative;
};

}  // namespace Demo
