// The in-memory object of one open archive, view or directory archive.
//
// An Archive lives in a slot of the registry, which hands out its ArchiveHandle and destroys it
// when the last reference is given back. Most fields are guarded by `lock` (taken through
// ArchiveRef); the space accounting by `spaceMutex`, so that writers of different files can
// reserve and commit space while the archive lock is free.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Archive/SComp.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Lock.h"
#include "Corvanta/Text.h"
#include "Format/ArchiveHeader.h"

namespace Corvanta::Varko {

struct HETTable;
struct BETTable;
struct ListfileHolder;
struct NamePool;

// Bits of Archive::tableFlags.
constexpr uint32_t kTablesLoaded = 0x1;
constexpr uint32_t kTablesCompress = 0x2;       // write the tables back compressed
constexpr uint32_t kTablesMd5IndexBuilt = 0x4;

// Bits of Archive::attributesPresent: the blocks found in "(attributes)".
constexpr uint8_t kAttributesCrc32 = 0x1;
constexpr uint8_t kAttributesFileTime = 0x2;
constexpr uint8_t kAttributesMd5 = 0x4;
constexpr uint8_t kAttributesDelta = 0x8;

// The expected MD5s of patched files by name; nothing fills it, so every lookup finds nothing.
struct PatchMetadataSlot {
  uint64_t key;  // 0 = empty
  uint8_t md5[16];
};

// One element of the name list: a listfile name and its block index (all ones for special files).
struct ListfileName {
  const char* name;
  uint32_t blockIndex;
};

struct Archive;
using WriteBackHook = bool (*)(Archive* archive);

struct Archive {
  Lock::Mutex lock;                  // the archive lock: tables and most fields
  ArchiveHandle handle = 0;
  ArchiveFileHandle* io = nullptr;   // a cell with one counted reference; null for a directory archive
  uint32_t priority = 0;
  uint32_t openSequence = 0;
  ArchiveHandle parent = 0;          // views only
  Archive* parentArchive = nullptr;  // views only: the parent object, kept alive by the view's reference
  ArchiveHeader header{};            // as found, with the derived fields of older versions
  uint64_t headerOffset = 0;         // file offset of the archive header
  uint64_t archiveEnd = 0;           // headerOffset + archive size
  uint64_t userDataStart = 0;
  uint32_t userDataSize = 0;
  uint32_t flags = 0;                // the open flags; kArchiveWritable for a created archive
  uint32_t sectorSize = 0;
  uint8_t compressTablesParam = 0;
  uint8_t forceExtendedHeader = 0;
  uint32_t rawChunkSizeParam = 0;    // creation parameter; the header field is the one that counts
  SFileCreateParams createParams{};
  std::string path;                  // at most 1023 characters
  Text::String viewSubPath;            // views: "sub\\folder\\"; directory archives: the directory

  // Tables (classic shape, or HET/BET).
  std::vector<HashEntry> hashTable;
  std::vector<FileEntry> blockTable;
  std::unique_ptr<HETTable> het;
  std::unique_ptr<BETTable> bet;
  std::multimap<std::string, uint32_t> md5Index;  // 16-byte MD5 (as bytes) -> block index
  uint32_t tableFlags = 0;
  std::atomic<uint8_t> tablesReady{0};  // set (release) once tableFlags has kTablesLoaded: the lock-free check
  uint16_t lookupLocale = 0;
  uint8_t lookupPlatform = 0;

  uint8_t attributesPresent = 0;
  uint32_t checksumFlags = 0;
  std::vector<System_SComp::Step> compressionList;
  std::vector<PatchMetadataSlot> patchMetadata;
  WriteBackHook writeBack = nullptr;  // set once the archive has unwritten changes
  uint8_t writeBackFailed = 0;       // the write-back ran and failed: its backup must stay

  // Listfile names.
  std::unique_ptr<NamePool> namePool;
  std::vector<ListfileName> nameList;
  uint8_t namesComplete = 0;
  int32_t listfileAcquireCount = 0;

  // Space accounting, under spaceMutex.
  Lock::Mutex spaceMutex;
  // Both atomic: a create reserves its room under the archive lock alone, never waiting for the
  // space mutex that a writer holds while it may itself wait for the archive lock.
  std::atomic<uint64_t> usedEnd{~uint64_t(0)};  // unset until first needed
  std::atomic<uint64_t> reserved{0};
  std::multimap<uint64_t, uint32_t> freeMap;  // room -> block index of a free area
  uintptr_t spaceWriter = 0;         // thread holding the space mutex for a file's raw writes
  uint32_t spaceWriterDepth = 0;     // its claims (ClaimSpaceForWriting) not yet committed
  uint64_t backupFloor = 0;          // new data goes no lower: the write-cache backup holds only what lies above
  std::vector<uint8_t> savedHeader;  // the header area the write-cache backup holds (range A)

  std::atomic<int32_t> openCount{0};

  Archive();
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool IsView() const { return parent != 0; }
  bool IsDirectoryArchive() const { return io == nullptr && parent == 0; }
};

}  // namespace Corvanta::Varko
