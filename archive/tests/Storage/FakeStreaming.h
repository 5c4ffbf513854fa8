// A streaming storage for tests: core file handles it knows are streamed files, each with an
// optional storage file whose absent bytes are listed. A storage file can be given a clean copy of
// its file: a range marked absent is then fetched again from that copy at once, into the bytes the
// file serves (a test device's bytes or a file on disk). Installed while the object lives.
#pragma once
#include <Corvanta/Archive/StorageHooks.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace StorageTest {

class FakeStorageFile final : public Corvanta::Storage::PartialFileBase {
 public:
  bool IsRangeLocal(uint64_t offset, uint64_t length) override {
    asked.emplace_back(offset, length);
    for (const auto& [start, end] : absent)
      if (offset < end && start < offset + length) return false;
    return true;
  }
  bool MarkRangeAbsent(uint64_t offset, uint64_t length) override {
    if (refuseMarking) return false;
    marked.emplace_back(offset, length);
    if (!clean_.empty() || !servedPath_.empty()) return Refetch(offset, length);
    absent.emplace_back(offset, offset + length);
    return true;
  }

  // Ranges marked absent are fetched again from `clean` into the served bytes.
  void ServeFrom(std::vector<uint8_t> clean, std::vector<uint8_t>* served) {
    clean_ = std::move(clean);
    served_ = served;
  }
  void ServeFrom(std::vector<uint8_t> clean, std::string path) {
    clean_ = std::move(clean);
    servedPath_ = std::move(path);
  }

  std::vector<std::pair<uint64_t, uint64_t>> absent;  // [start, end)
  std::vector<std::pair<uint64_t, uint64_t>> asked;   // (offset, length) of every question
  std::vector<std::pair<uint64_t, uint64_t>> marked;  // (offset, length) of every marking
  bool refuseMarking = false;

 private:
  // The clean bytes of the range (as far as the copy reaches) replace the served ones.
  bool Refetch(uint64_t offset, uint64_t length) {
    if (offset >= clean_.size()) return true;
    const size_t count = size_t(std::min<uint64_t>(length, clean_.size() - offset));
    if (served_) {
      if (served_->size() < offset + count) served_->resize(offset + count);
      std::memcpy(served_->data() + offset, clean_.data() + offset, count);
      return true;
    }
    FILE* file = std::fopen(servedPath_.c_str(), "r+b");
    if (!file) return false;
    const bool written = std::fseek(file, long(offset), SEEK_SET) == 0 &&
                         std::fwrite(clean_.data() + offset, 1, count, file) == count;
    return std::fclose(file) == 0 && written;
  }

  std::vector<uint8_t> clean_;
  std::vector<uint8_t>* served_ = nullptr;
  std::string servedPath_;
};

class FakeStreaming {
 public:
  FakeStreaming() {
    Current() = this;
    previous_ = Corvanta::Storage::SetStreamingHooks(&hooks_);
  }
  ~FakeStreaming() {
    Corvanta::Storage::SetStreamingHooks(previous_);
    Current() = nullptr;
  }
  FakeStreaming(const FakeStreaming&) = delete;
  FakeStreaming& operator=(const FakeStreaming&) = delete;

  // Makes the core file a streamed file; with a storage file when `withStorage`.
  FakeStorageFile* Track(Corvanta::File::Handle* file, bool withStorage) {
    auto& entry = files_[file];
    entry.tracked = std::make_unique<Corvanta::Storage::TrackedFile>();
    entry.storage.reset(withStorage ? new FakeStorageFile : nullptr);
    entry.tracked->backingStore = entry.storage.get();
    return entry.storage.get();
  }
  // References handed out and not given back, over all tracked files.
  int32_t Outstanding() const {
    int32_t sum = 0;
    for (const auto& [file, entry] : files_) sum += entry.tracked->refCount.load();
    return sum;
  }

 private:
  struct Entry {
    std::unique_ptr<Corvanta::Storage::TrackedFile> tracked;
    std::unique_ptr<FakeStorageFile> storage;
  };
  static FakeStreaming*& Current() {
    static FakeStreaming* current = nullptr;
    return current;
  }
  static Corvanta::Storage::TrackedFile* Acquire(Corvanta::File::Handle* file) {
    auto it = Current()->files_.find(file);
    if (it == Current()->files_.end()) return nullptr;
    it->second.tracked->refCount.fetch_add(1);
    return it->second.tracked.get();
  }
  static void Release(Corvanta::Storage::TrackedFile* file) { file->refCount.fetch_sub(1); }

  Corvanta::Storage::StreamingHooks hooks_{Acquire, Release};
  const Corvanta::Storage::StreamingHooks* previous_ = nullptr;
  std::map<Corvanta::File::Handle*, Entry> files_;
};

}  // namespace StorageTest
