// Files of archives with raw-chunk MD5s for the tests: stored bytes followed by their digests,
// reads of ranges through SFileReadFile, the raw-MD5 handle of an open file, and the repair log.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Archive/Test/RepairTesting.h"
#include "Corvanta/Crypto.h"
#include "Files/FileFixtures.h"

namespace RawChunkTest {

using FilesTest::Bytes;
using FilesTest::TestArchive;

// The MD5 of every chunk of the stored bytes, in order, the last over what is left; none for a
// chunk size of 0.
inline Bytes Digests(const Bytes& stored, uint32_t chunk) {
  Bytes table;
  for (size_t at = 0; chunk && at < stored.size(); at += chunk) {
    uint8_t digest[16];
    Corvanta::Crypto::Md5Digest(digest, stored.data() + at, std::min<size_t>(chunk, stored.size() - at));
    table.insert(table.end(), digest, digest + 16);
  }
  return table;
}

inline void SetMd5(FileEntry* entry, const Bytes& content) {
  Corvanta::Crypto::Md5Digest(entry->md5, content.data(), content.size());
}

// Enters a file whose stored bytes are followed by their digests (the archive's chunk size; none
// without raw chunks) at the used end; the entry (its position tells where the bytes went).
inline FileEntry AddChunked(TestArchive& archive, const std::string& name, const Bytes& stored, uint64_t fileSize,
                            uint32_t flags, bool withMd5 = true, const Bytes* content = nullptr) {
  FileEntry entry{};
  entry.position = archive.object->usedEnd;
  entry.storedSize = stored.size();
  entry.fileSize = fileSize;
  entry.flags = flags | kFileExists;
  if (withMd5) SetMd5(&entry, content ? *content : stored);
  Bytes bytes = stored;
  const Bytes digests = Digests(stored, archive.object->header.rawChunkSize);
  bytes.insert(bytes.end(), digests.begin(), digests.end());
  archive.AddEntryAt(name, bytes, entry);
  return entry;
}

// A plain file of the content.
inline FileEntry AddPlain(TestArchive& archive, const std::string& name, const Bytes& content, bool withMd5 = true) {
  return AddChunked(archive, name, content, content.size(), 0, withMd5);
}

// A range of an open file through SFileReadFile; false when the read fails or comes up short.
inline bool ReadRange(ArchiveFileHandle* cell, uint64_t offset, uint32_t length, Bytes* out) {
  out->assign(length, 0);
  SFileSetFilePointer(cell, int64_t(offset), kSeekBegin);
  uint32_t count = 0;
  return SFileReadFile(cell, out->data(), length, &count) && count == length;
}

// How many records with the code and containing the text the calling thread pushed after the
// record `since` (ArchiveTest::NewestIndex before the call).
inline size_t CountRecordedSince(int32_t since, const char* fragment, uint32_t code) {
  size_t count = 0;
  for (const Corvanta::Error::Record* r = Corvanta::Error::GetRecords(); r && r->index > since; r = r->next)
    if (r->code == code && r->text && std::strstr(r->text, fragment)) ++count;
  return count;
}

inline Bytes Slice(const Bytes& bytes, size_t offset, size_t length) {
  return Bytes(bytes.begin() + offset, bytes.begin() + offset + length);
}

// The raw-MD5 handle an open archived file reads through; null when it has none.
inline System_Varko::IOHandle* RawHandleOf(ArchiveFileHandle* cell) {
  System_Varko::IOHandle* source = cell && cell->io->handler ? cell->io->handler->Source() : nullptr;
  return source && source->stack && (source->stack->type & System_Varko::kLayerRawMd5) ? source : nullptr;
}

// The entries of the repair log written while it lives.
class RepairLog {
 public:
  RepairLog() {
    Current() = this;
    Corvanta::Varko::Testing::SetRepairLogTap(Tap);
  }
  ~RepairLog() {
    Corvanta::Varko::Testing::SetRepairLogTap(nullptr);
    Current() = nullptr;
  }
  RepairLog(const RepairLog&) = delete;
  RepairLog& operator=(const RepairLog&) = delete;

  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> hold(mutex_);
    return entries_;
  }
  // Entries that contain the text.
  size_t Count(const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex_);
    return size_t(std::count_if(entries_.begin(), entries_.end(),
                                [&](const std::string& e) { return e.find(text) != std::string::npos; }));
  }

 private:
  static RepairLog*& Current() {
    static RepairLog* current = nullptr;
    return current;
  }
  static void Tap(const char* text) {
    std::lock_guard<std::mutex> hold(Current()->mutex_);
    Current()->entries_.push_back(text);
  }
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace RawChunkTest
