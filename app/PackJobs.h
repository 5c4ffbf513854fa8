// The demo's job pipeline: every payload file is read on the read pool, packed block by block on
// the processing pool and written, checked and committed on the write pool.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Jobs.h"
#include "Corvanta/ThreadSafeQueue.h"

namespace Demo {

constexpr uint32_t kPoolRead = Corvanta::Jobs::MakePoolId("read");
constexpr uint32_t kPoolProcess = Corvanta::Jobs::MakePoolId("proc");
constexpr uint32_t kPoolWrite = Corvanta::Jobs::MakePoolId("writ");

// One file's bytes as they travel between the jobs.
struct FileData : Corvanta::Jobs::JobData {
  Corvanta::Util::ByteBuffer bytes;
  uint64_t originalSize = 0;  // of the unpacked file
  uint8_t md5[16] = {};       // of the unpacked file
};

// What the jobs tell the controlling thread: a failing job reports itself (its successors are
// skipped and never run), the write job reports success.
struct Outcome {
  std::string path;
  bool ok = false;
  std::string message;
  uint64_t originalSize = 0;
  uint64_t packedSize = 0;
};

struct Shared {
  Corvanta::Util::ThreadSafeQueue<Outcome> outcomes;
  std::atomic<bool> cancel{false};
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

class PackJob : public Corvanta::Jobs::Job {
 public:
  PackJob(Shared* shared, std::string relative) : Job(1), shared(shared), relative(std::move(relative)) {}
  bool Run() override;
  uint32_t GetPoolId() const override { return kPoolProcess; }

 private:
  Shared* shared;
  std::string relative;
};

class WriteJob : public Corvanta::Jobs::Job {
 public:
  WriteJob(Shared* shared, std::string target, std::string relative)
      : Job(1), shared(shared), target(std::move(target)), relative(std::move(relative)) {}
  bool Run() override;
  uint32_t GetPoolId() const override { return kPoolWrite; }

 private:
  Shared* shared;
  std::string target, relative;
};

// The packed form of a file: "CVPK", block size, original size, block count, then for every block
// its stored size and bytes (each block behind its compression method byte), then the MD5 of the
// original bytes.
bool PackBytes(const uint8_t* data, size_t size, Corvanta::Util::ByteBuffer* out);
bool UnpackBytes(const uint8_t* data, size_t size, Corvanta::Util::ByteBuffer* out, std::string* error);

}  // namespace Demo
