// Archives for the archived-file tests: registered archive objects over a recording device whose
// tables are filled directly, entries whose stored bytes the tests lay out themselves (sector
// tables, checksum tables, enciphered sectors), and small helpers around the SFile calls.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "Corvanta/Archive/SComp.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Format/TableCipher.h"
#include "Format/VRKHashString.h"
#include "Handlers/IOHandler.h"
#include "IO/IOStack.h"
#include "IO/IOTestLayers.h"
#include "Registry/Registry.h"
#include "Tables/NamePool.h"
#include "Tables/Tables.h"
#include "TestData.h"

namespace FilesTest {

using ArchiveTest::Bytes;
using Corvanta::Varko::Archive;

inline bool KeepChanges(Archive*) { return true; }

struct ArchiveSpec {
  uint32_t sectorSize = 4096;
  bool writable = true;
  uint32_t priority = 0;
  uint32_t hashSlots = 64;
  uint32_t checksumFlags = 0;
  uint64_t headerOffset = 0;
  uint32_t rawChunkSize = 0;            // 0: no raw-chunk MD5s
  ArchiveFileHandle* file = nullptr;    // the archive's file (its reference is taken); null: the device
};

// A claimed, open archive over a device, with empty tables loaded, its listfile names acquired and
// (writable) its space accounting started, as an archive is after its first change.
class TestArchive {
 public:
  explicit TestArchive(ArchiveSpec spec = {})
      : stack_({IOTest::DeviceLayerTable(), System_Varko::OffsetLayerTable()}) {
    auto* archive = new Archive;
    archive->priority = spec.priority;
    archive->path = "test" + std::to_string(spec.priority) + ".vrk";
    archive->sectorSize = spec.sectorSize;
    archive->headerOffset = spec.headerOffset;
    archive->header.formatVersion = 1;
    archive->header.headerSize = Corvanta::Varko::kHeaderSizeV1;
    archive->header.rawChunkSize = spec.rawChunkSize;
    archive->flags = spec.writable ? kArchiveWritable : 0;
    archive->checksumFlags = spec.checksumFlags;
    archive->compressionList = {{System_SComp::kMaskZlib, 0}};
    Corvanta::Varko::ResetTables(archive, spec.hashSlots);
    archive->tableFlags |= Corvanta::Varko::kTablesLoaded;
    archive->tablesReady.store(1);
    archive->namePool = std::make_unique<Corvanta::Varko::NamePool>();
    archive->namesComplete = 1;
    archive->listfileAcquireCount = 1;
    archive->usedEnd = 512;
    if (spec.writable) archive->writeBack = KeepChanges;
    if (spec.file) {
      archive->io = spec.file;
    } else {
      archive->io = System_Varko::NewArchiveFileHandle(IOTest::OpenOn(stack_.Head(), &device));
      device.bytes.assign(spec.headerOffset + 512, 0);
    }
    archive->io->io->baseOffset = spec.headerOffset;
    EXPECT_TRUE(Corvanta::Varko::ClaimArchiveSlot(Corvanta::Varko::GetRegistry(), archive, nullptr, "TestArchive",
                                                  archive->path.c_str()));
    archive->openCount.fetch_add(1);
    handle = archive->handle;
    object = archive;
  }
  ~TestArchive() { Close(); }
  TestArchive(const TestArchive&) = delete;
  TestArchive& operator=(const TestArchive&) = delete;

  void Close() {
    if (handle) {
      EXPECT_TRUE(SFileCloseArchive(handle));
    }
    handle = 0;
  }

  // Stores the bytes at the used end and enters an entry for them; the block index.
  uint32_t AddEntry(const std::string& name, const Bytes& stored, uint64_t fileSize, uint32_t flags) {
    FileEntry entry{};
    entry.position = object->usedEnd;
    entry.storedSize = stored.size();
    entry.fileSize = fileSize;
    entry.flags = flags;
    return AddEntryAt(name, stored, entry);
  }

  // Enters an entry as given, its stored bytes at its position (the device's; an archive over a
  // file of its own takes only the entry).
  uint32_t AddEntryAt(const std::string& name, const Bytes& stored, const FileEntry& entry) {
    const uint64_t at = entry.position + object->headerOffset;
    if (!stored.empty()) {
      if (device.bytes.size() < at + stored.size()) device.bytes.resize(at + stored.size());
      std::memcpy(device.bytes.data() + at, stored.data(), stored.size());
    }
    object->usedEnd = std::max(object->usedEnd.load(), entry.position + stored.size());
    const uint32_t block = uint32_t(object->blockTable.size());
    object->blockTable.push_back(entry);
    std::vector<Corvanta::Varko::HashEntry>& table = object->hashTable;
    size_t slot = Corvanta::Varko::VRKHashString(name.c_str(), Corvanta::Varko::kHashSlot) & (table.size() - 1);
    while (table[slot].blockIndex < Corvanta::Varko::kHashEntryDeleted) slot = (slot + 1) & (table.size() - 1);
    table[slot] = {Corvanta::Varko::VRKHashString(name.c_str(), Corvanta::Varko::kHashName1),
                   Corvanta::Varko::VRKHashString(name.c_str(), Corvanta::Varko::kHashName2), 0, 0, 0, block};
    object->md5Index.clear();
    object->tableFlags &= ~Corvanta::Varko::kTablesMd5IndexBuilt;
    names_.push_back(std::make_unique<std::string>(name));
    object->nameList.push_back({names_.back()->c_str(), block});
    return block;
  }

  FileEntry Entry(uint32_t block) const { return object->blockTable.at(block); }

  ArchiveHandle handle = 0;
  Archive* object = nullptr;  // alive while handle is open
  IOTest::Device device;

 private:
  IOTest::TestStack stack_;
  std::vector<std::unique_ptr<std::string>> names_;
};

// A sectored file's stored bytes as the readers expect them: the offset table (with a checksum
// table end when checksums are asked for), each sector through System_SComp (or stored as it is),
// optionally enciphered with the file key.
struct SectoredPlan {
  uint32_t sectorSize = 4096;
  bool compress = true;        // else every sector is stored unchanged
  bool checksums = false;
  bool encrypt = false;
  uint32_t key = 0;            // the file key when enciphered
};

struct Sectored {
  Bytes stored;
  std::vector<uint32_t> table;  // offsets, then the checksum-table end
  std::vector<uint32_t> sums;
};

inline Sectored BuildSectored(const Bytes& content, const SectoredPlan& plan) {
  const uint32_t count = uint32_t((content.size() - 1) / plan.sectorSize + 1);
  Sectored out;
  out.table.assign(count + 2, 0);
  out.table[0] = (count + (plan.checksums ? 2 : 1)) * 4;
  Bytes data;
  for (uint32_t k = 0; k < count; ++k) {
    const size_t begin = size_t(k) * plan.sectorSize;
    const size_t size = std::min<size_t>(plan.sectorSize, content.size() - begin);
    Bytes sector(size);
    size_t stored = size;
    uint8_t wanted = 1;
    if (plan.compress) {
      const System_SComp::Step zlib{System_SComp::kMaskZlib, 0};
      EXPECT_TRUE(System_SComp::Compress(sector.data(), &stored, &wanted, content.data() + begin, size, 1, &zlib));
    } else {
      std::memcpy(sector.data(), content.data() + begin, size);
    }
    sector.resize(stored);
    out.sums.push_back(System_Varko::SectorChecksum(sector.data(), uint32_t(stored)));
    if (plan.encrypt) Corvanta::Varko::EncipherBlock(sector.data(), sector.size(), plan.key + k);
    data.insert(data.end(), sector.begin(), sector.end());
    out.table[k + 1] = out.table[k] + uint32_t(stored);
  }
  Bytes sums;
  if (plan.checksums) {
    sums.resize(count * 4);
    for (uint32_t k = 0; k < count; ++k) std::memcpy(sums.data() + 4 * k, &out.sums[k], 4);
  }
  out.table[count + 1] = out.table[count] + uint32_t(sums.size());
  Bytes table(size_t(count + (plan.checksums ? 2 : 1)) * 4);
  std::memcpy(table.data(), out.table.data(), table.size());
  if (plan.encrypt) Corvanta::Varko::EncipherBlock(table.data(), table.size(), plan.key - 1);
  out.stored = table;
  out.stored.insert(out.stored.end(), data.begin(), data.end());
  out.stored.insert(out.stored.end(), sums.begin(), sums.end());
  return out;
}

// Rewrites entry k of a stored offset table (unenciphered).
inline void SetTableEntry(Bytes* stored, uint32_t k, uint32_t value) { std::memcpy(stored->data() + 4 * k, &value, 4); }

// An open file's whole content through SFileReadFile; empty when the open or a read fails.
inline Bytes ReadWhole(ArchiveHandle archive, const char* name, uint32_t flags = 0) {
  ArchiveFileHandle* cell = nullptr;
  if (SFileOpenFile(archive, name, flags, &cell) == kFileResultFailed) return {};
  const uint64_t size = SFileGetFileSize(cell);
  Bytes bytes(static_cast<size_t>(size));
  uint32_t count = 0;
  const bool read = size == 0 || SFileReadFile(cell, bytes.data(), uint32_t(size), &count);
  EXPECT_TRUE(SFileCloseFile(cell));
  if (!read || count != size) return {};
  return bytes;
}

// Creates the file and writes the bytes in one piece; the close's result.
inline bool WriteWhole(ArchiveHandle archive, const char* name, const Bytes& bytes, uint32_t flags) {
  ArchiveFileHandle* cell = nullptr;
  if (!SFileCreateFile(archive, name, uint32_t(bytes.size()), flags, &cell)) return false;
  const bool written = bytes.empty() || SFileWriteFile(cell, bytes.data(), uint32_t(bytes.size()));
  return SFileCloseFile(cell) && written;
}

// Whether the calling thread pushed a record containing the text after the record `since`
// (ArchiveTest::NewestIndex before the call).
inline bool RecordedSince(int32_t since, const char* fragment, uint32_t code) {
  for (const Corvanta::Error::Record* r = Corvanta::Error::GetRecords(); r && r->index > since; r = r->next)
    if (r->code == code && r->text && std::strstr(r->text, fragment)) return true;
  return false;
}

}  // namespace FilesTest
