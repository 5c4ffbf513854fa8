// A streaming storage for tests: core file handles it knows are streamed files, each with an
// optional storage file whose absent bytes are listed. Installed while the object lives.
#pragma once
#include <Corvanta/StorageHooks.h>

#include <cstdint>
#include <map>
#include <memory>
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
    absent.emplace_back(offset, offset + length);
    return true;
  }

  std::vector<std::pair<uint64_t, uint64_t>> absent;  // [start, end)
  std::vector<std::pair<uint64_t, uint64_t>> asked;   // (offset, length) of every question
  bool refuseMarking = false;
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
