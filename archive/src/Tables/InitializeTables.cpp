// Loading an archive's tables once: the stored HET and BET tables when a read-only open asks for
// them, else the classic hash, block and hi-block tables (converted to the new shape when it was
// asked for but not stored), then "(attributes)".
#include <utility>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/StorageHooks.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Format/HeaderCodec.h"
#include "Format/ReadTables.h"
#include "Format/TableCipher.h"
#include "HetBet/HetBet.h"
#include "IO/IOHandle.h"
#include "Tables/TableHooks.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {
namespace {

enum class Load { kDone, kFailed, kNotLocal };

// Whether every range is on local storage; ranges count from the archive header.
bool AllLocal(Archive* archive, std::initializer_list<TableRange> ranges) {
  System_Varko::IOHandle* io = archive->io ? archive->io->io : nullptr;
  if (!io) return true;
  for (const TableRange& r : ranges)
    if (!Storage::StreamingIsRangeLocal(io->coreFile, io->baseOffset + r.position, r.storedSize)) return false;
  return true;
}

bool Failed(Archive* archive, const char* message) {
  PrintStderr(message, archive->path.c_str());
  ResetTables(archive, 1);
  return false;
}

// A table the bounds refuse: why, then the table's own message.
bool Refused(Archive* archive, const char* table, const char* why, const char* message) {
  PrintStderr("InitializeTables - %s refused, %s: \"%s\"\n", table, why, archive->path.c_str());
  return Failed(archive, message);
}

bool WantsNewShape(const Archive* archive) {
  return (archive->flags & kArchiveNewTables) && !(archive->flags & kArchiveWritable);
}

// The stored BET and HET tables; any problem falls back to the classic tables.
Load LoadNewShape(Archive* archive, uint64_t archiveBytes, bool checkLocal) {
  const ArchiveHeader& h = archive->header;
  TableRange betRange, hetRange;
  if (ExtendedTableRange(h.betTablePos, h.betTableSize, archiveBytes, &betRange) ||
      ExtendedTableRange(h.hetTablePos, h.hetTableSize, archiveBytes, &hetRange))
    return Load::kFailed;
  if (checkLocal && !AllLocal(archive, {betRange, hetRange})) return Load::kNotLocal;
  std::vector<uint8_t> data;
  bool compressed = false;
  if (!ReadExtendedTable(archive, betRange, kBetSignature, kBlockTableKey, h.md5BetTable, &data, &compressed))
    return Load::kFailed;
  std::unique_ptr<BETTable> bet = LoadBETTable(data.data(), data.size(), archive->flags);
  if (!bet ||
      !ReadExtendedTable(archive, hetRange, kHetSignature, kHashTableKey, h.md5HetTable, &data, &compressed))
    return Load::kFailed;
  std::unique_ptr<HETTable> het = LoadHETTable(data.data(), data.size());
  if (!het) return Load::kFailed;
  if (compressed) archive->tableFlags |= kTablesCompress;
  archive->bet = std::move(bet);
  archive->het = std::move(het);
  archive->hashTable.clear();
  archive->blockTable.clear();
  return Load::kDone;
}

bool LoadClassicShape(Archive* archive, uint64_t archiveBytes, bool checkLocal) {
  static constexpr char kHashMessage[] = "Unable to read archive hash table: \"%s\"\n";
  static constexpr char kBlockMessage[] = "Unable to read archive block table: \"%s\"\n";
  static constexpr char kHiBlockMessage[] = "Unable to read extended block table: \"%s\"\n";
  const ArchiveHeader& h = archive->header;
  TableRange hashRange, blockRange, hiRange{};
  const bool hasHiBlock = h.hiBlockTablePos != 0;
  if (const char* why = HashTableRange(h, archiveBytes, &hashRange))
    return Refused(archive, "hash table", why, kHashMessage);
  if (const char* why = BlockTableRange(h, archiveBytes, &blockRange))
    return Refused(archive, "block table", why, kBlockMessage);
  if (hasHiBlock)
    if (const char* why = HiBlockTableRange(h, archiveBytes, &hiRange))
      return Refused(archive, "extended block table", why, kHiBlockMessage);
  if (checkLocal && !AllLocal(archive, {hashRange, blockRange, hiRange})) {
    ResetTables(archive, 1);
    return Fail(Error::kArchiveNotLocal, "InitializeTables - not local");
  }

  std::vector<HashEntry> hashTable;
  std::vector<FileEntry> blockTable;
  if (!ReadHashTable(archive, hashRange, &hashTable)) return Failed(archive, kHashMessage);
  if (!ReadBlockTable(archive, blockRange, &blockTable)) return Failed(archive, kBlockMessage);
  if (hasHiBlock && !ReadHiBlockTable(archive, hiRange, &blockTable)) return Failed(archive, kHiBlockMessage);
  if (hashRange.storedSize != hashRange.fullSize) archive->tableFlags |= kTablesCompress;
  archive->hashTable = std::move(hashTable);
  archive->blockTable = std::move(blockTable);
  return true;
}

bool LoadTables(Archive* archive) {
  const ArchiveHeader& h = archive->header;
  if (h.hashTableCount == 0 || h.blockTableCount == 0)
    return Failed(archive, "Unable to read archive hash/block table: \"%s\"\n");
  // All ones (a failed size request) leaves no byte in which a table could lie.
  uint64_t archiveBytes = System_Varko::IOHandleGetSize(archive->io);
  if (archiveBytes == ~uint64_t{0}) archiveBytes = 0;
  const bool checkLocal = archive->flags & kArchiveCheckLocal;

  Load newShape = Load::kFailed;
  if (h.formatVersion >= 2 && WantsNewShape(archive)) {
    newShape = LoadNewShape(archive, archiveBytes, checkLocal);
    if (newShape == Load::kNotLocal) {
      ResetTables(archive, 1);
      return Fail(Error::kArchiveNotLocal, "InitializeTables - not local");
    }
    if (newShape == Load::kFailed) {
      archive->het.reset();
      archive->bet.reset();
    }
  }
  if (newShape != Load::kDone) {
    if (!LoadClassicShape(archive, archiveBytes, checkLocal)) return false;
    // A failed conversion keeps whatever classic list it did not replace.
    if (WantsNewShape(archive) && BuildBETFromBlockTable(archive, true)) (void)BuildHETTable(archive, nullptr, 0, true);
  }

  if (auto readAttributes = GetTableHooks().readAttributes) {
    if (!readAttributes(archive, checkLocal))
      PrintStderr("Unable to read extra attributes: \"%s\"\n", archive->path.c_str());
  }
  archive->tableFlags = (archive->tableFlags & ~kTablesMd5IndexBuilt) | kTablesLoaded;
  archive->md5Index.clear();
  archive->tablesReady.store(1, std::memory_order_release);
  return true;
}

}  // namespace

bool InitializeTables(Archive* archive) {
  if (Archive* parent = archive->parentArchive) {
    if (!InitializeTables(parent)) return false;
    Lock::ScopedLock lock(archive->lock);
    archive->tableFlags |= kTablesLoaded;
    archive->tablesReady.store(1, std::memory_order_release);
    return true;
  }
  if (archive->tablesReady.load(std::memory_order_acquire)) return true;
  Lock::ScopedLock lock(archive->lock);
  if (archive->tableFlags & kTablesLoaded) return true;
  // Tables already being built (an archive created in this run, or a load in progress on this
  // thread that looks names up) are usable as they are.
  if (!archive->hashTable.empty() || archive->bet) return true;
  return LoadTables(archive);
}

}  // namespace Corvanta::Varko
