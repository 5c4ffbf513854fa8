// The IO handlers of archived files: the objects behind the archived-file read layer that map a
// file's positions onto its stored data in the archive, read it (plain or sector by sector,
// decrypted, checked and decompressed) and write new files.
//
// A handler lives in its file's single allocation (AllocArchivedFileIOHandle) and is destroyed in
// place when the file is closed; it holds a counted reference to its source handle (the archive's
// own file, or a handle set by IOHandleSetSource). One handle is used by one thread at a time (or
// through the lock layer); a sector handler's tables are loaded once under its own mutex.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Corvanta/Archive/SComp.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Lock.h"
#include "IO/IOHandle.h"

namespace System_Varko {

// The block index of a handle without a block entry (a compressor's writer): never written back.
constexpr uint32_t kNoBlockEntry = 0xFFFFFFFE;
// The base position of a new file that has no space in its archive yet.
constexpr uint64_t kNoBasePosition = ~uint64_t(0);

// The plain reader and the base of every handler: raw bytes of the source from a base position.
class IOHandler {
 public:
  IOHandler(IOHandle* owner, IOHandle* source, uint64_t basePosition);
  virtual ~IOHandler();
  IOHandler(const IOHandler&) = delete;
  IOHandler& operator=(const IOHandler&) = delete;

  // *length is the count wanted in and the count read out.
  virtual bool ReadData(void* buffer, uint64_t offset, uint32_t* length);
  // Loads what the first read needs, then reads; later reads go to ReadData directly.
  virtual bool InitializeAndRead(void* buffer, uint64_t offset, uint32_t* length);
  // The range of stored bytes (relative to the file's stored data) that holds a range of the file.
  virtual bool GetPhysicalAddressSpan(uint64_t* offset, uint32_t* length, bool checkTables);
  virtual bool WriteData(const void* buffer, uint64_t offset, uint32_t length);
  virtual bool Flush();
  virtual uint32_t GetReadableLength(uint32_t length, uint64_t position);
  virtual void ResetBasePosition();
  // The owner's entry has just grown to a new file size.
  virtual bool SetSize();
  virtual void SetExpectedSize(uint64_t size);
  virtual bool PerformRead(void* buffer, uint64_t offset, uint32_t length);
  virtual bool WriteChecksumTable();
  virtual bool FinishFile();
  virtual bool WriteRaw(const void* buffer, uint64_t offset, uint32_t length);
  virtual bool WriteSectors(const void* buffer, uint32_t firstSector, uint32_t count);

  IOHandle* Owner() const { return owner_; }
  IOHandle* Source() const { return source_; }
  uint64_t BasePosition() const { return basePosition_; }
  // Reads the raw data from another handle (a counted reference) from a base position on.
  void SetSource(IOHandle* source, uint64_t basePosition);
  void SetBasePosition(uint64_t basePosition) { basePosition_ = basePosition; }
  // Gives back the source reference before the handler goes: false when that release ran a close
  // that failed (a raw-MD5 source whose digest table did not reach the archive).
  [[nodiscard]] bool ReleaseSource();

 protected:
  FileEntry& Entry() const { return owner_->entry; }
  // Read and write requests through the source's stack at basePosition + offset.
  bool SourceRead(void* buffer, uint64_t offset, uint32_t length);
  bool SourceWrite(const void* buffer, uint64_t offset, uint32_t length);
  // Whether the owner archive's file is a streamed file (its damaged data can be fetched again).
  bool ArchiveIsStreamed() const;

  IOHandle* owner_;
  IOHandle* source_;
  uint64_t basePosition_;
};

// The handle's read and write routines: calls of the handler's ReadData, InitializeAndRead and
// WriteData.
bool CallReadData(IOHandler* handler, void* buffer, uint64_t offset, uint32_t* length);
bool CallInitializeAndRead(IOHandler* handler, void* buffer, uint64_t offset, uint32_t* length);
bool CallWriteData(IOHandler* handler, const void* buffer, uint64_t offset, uint32_t length);

// An unsectored file read as stored (uncompressed entries, and raw opens of any entry).
class VarkoReadHandler : public IOHandler {
 public:
  using IOHandler::IOHandler;
  bool ReadData(void* buffer, uint64_t offset, uint32_t* length) override;
  bool WriteData(const void* buffer, uint64_t offset, uint32_t length) override;
  uint32_t GetReadableLength(uint32_t length, uint64_t position) override;
  bool PerformRead(void* buffer, uint64_t offset, uint32_t length) override;
};

// A new unsectored file written sequentially; its space is reserved on the first write. Opened on
// an existing entry it rewrites that entry's own space.
class VarkoReadWriteHandler : public VarkoReadHandler {
 public:
  VarkoReadWriteHandler(IOHandle* owner, IOHandle* source, uint64_t basePosition);
  bool WriteData(const void* buffer, uint64_t offset, uint32_t length) override;
  bool Flush() override;
  void SetExpectedSize(uint64_t size) override { expectedSize_ = size; }

 protected:
  // Takes `size` bytes for the file on its first write; false when the archive has none.
  bool TakeSpace(uint64_t size, bool useFreeMap);
  // Sets the exists bit (unless a write failed) and stores the entry in the archive's block array.
  void FinishEntry();
  // Where the stored bytes end: a new file stores its data (its stored size is 0 until it is
  // finished); a copy of another entry stores that entry's stored bytes.
  uint64_t StoredEnd();

  uint32_t bytesWritten_ = 0;
  uint64_t expectedSize_ = 0;
  uint64_t allocated_ = 0;  // bytes taken by TakeSpace
  bool existing_;           // opened on an entry that already has its data
  bool failed_ = false;     // a write failed: the entry is never marked as existing
};

// An unsectored file rewritten whole, at offset 0, within its old space.
class VarkoInPlaceReadWriteHandler : public VarkoReadWriteHandler {
 public:
  using VarkoReadWriteHandler::VarkoReadWriteHandler;
  bool WriteData(const void* buffer, uint64_t offset, uint32_t length) override;
  bool Flush() override { return !failed_; }
};

// A sectored file: a sector offset table at the head of its stored data, each sector compressed
// and possibly enciphered, an optional table of sector checksums.
class SectorReadHandler : public IOHandler {
 public:
  // table: room for `tableEntries` entries in the file's allocation (null = none, made on need).
  SectorReadHandler(IOHandle* owner, IOHandle* source, uint64_t basePosition, uint32_t* table,
                    uint32_t tableEntries);
  ~SectorReadHandler() override;
  bool ReadData(void* buffer, uint64_t offset, uint32_t* length) override;
  bool InitializeAndRead(void* buffer, uint64_t offset, uint32_t* length) override;
  bool GetPhysicalAddressSpan(uint64_t* offset, uint32_t* length, bool checkTables) override;
  bool WriteData(const void* buffer, uint64_t offset, uint32_t length) override;
  uint32_t GetReadableLength(uint32_t length, uint64_t position) override;
  bool PerformRead(void* buffer, uint64_t offset, uint32_t length) override;

 protected:
  enum TableState : uint8_t { kTableOwned = 0, kTableMissing = 1, kTableInAllocation = 2 };
  struct SectorCache {
    uint8_t* buffer = nullptr;  // sectorSize bytes
    uint32_t sector = ~0u;      // all ones: none
  };

  // Loads and checks the sector offset table and the checksum table once.
  bool LoadTables(bool checkTables);
  // A single-unit file's table in memory: {0, stored size}.
  bool BuildSingleUnitTable();
  bool InitializeSectorTable();
  bool ValidateSectorTable();
  bool InitializeChecksumTable();
  // Makes sure the table has room for `entries` entries; false without memory.
  bool EnsureTable(uint32_t entries);
  // Reads a sector-aligned range straight into the destination, decompressed.
  bool ReadAndDecompressData(uint8_t* destination, uint64_t offset, uint32_t length);
  // The sectors firstSector_ to lastSector_, their stored bytes at input, into output.
  bool ProcessSectors(uint8_t* input, uint8_t* output);
  // Decrypt, check and decompress one sector in place; the output may overlap its own input.
  bool Transform(uint8_t* input, uint8_t* output, uint32_t storedSize, uint32_t expectedSize, uint32_t sector);
  bool Decompress(uint8_t* output, uint32_t expectedSize, const uint8_t* input, uint32_t storedSize);
  // The output size of a sector: sectorSize, the last one what is left of the file.
  uint32_t SectorOutputSize(uint32_t sector) const;
  bool FillCache(uint32_t sector);
  bool TablesLoaded() const;
  // Whether the stored range of the archive's file (and its raw-chunk MD5s) is on local storage.
  bool RangeIsLocal(uint64_t offset, uint64_t length) const;

  uint32_t sectorSize_ = 0;
  uint32_t fileKey_ = 0;
  uint32_t* sectorTable_ = nullptr;
  uint32_t tableEntries_ = 0;  // room in sectorTable_
  uint32_t* checksums_ = nullptr;
  uint32_t firstSector_ = 0;
  uint32_t lastSector_ = 0;
  uint32_t sectorCount_ = 0;
  SectorCache cache_;
  bool encrypted_ = false;
  bool multiMethod_ = false;  // compression field 0x200: System_SComp; else the DCL explode path
  uint8_t tableState_ = kTableMissing;
  Corvanta::Lock::Mutex mutex_;
};

// A new sectored file written sequentially: sectors compressed with the archive's compression list,
// the offset and checksum tables written at the end. A new file holds the archive's space mutex
// from its first raw write until it is finished; one opened on an existing entry stays within its
// old stored size.
class SectorReadWriteHandler : public SectorReadHandler {
 public:
  SectorReadWriteHandler(IOHandle* owner, IOHandle* source, uint64_t basePosition, uint32_t* table,
                         uint32_t tableEntries, const std::vector<System_SComp::Step>& compression);
  ~SectorReadWriteHandler() override;
  bool WriteData(const void* buffer, uint64_t offset, uint32_t length) override;
  bool Flush() override;
  bool SetSize() override;
  void SetExpectedSize(uint64_t size) override { expectedSize_ = size; }
  bool WriteChecksumTable() override;
  bool FinishFile() override;
  bool WriteRaw(const void* buffer, uint64_t offset, uint32_t length) override;
  bool WriteSectors(const void* buffer, uint32_t firstSector, uint32_t count) override;

 protected:
  // Sector count, single-unit switch and table[0] for the file size; false when it cannot be had.
  bool PrepareTable();
  // Settles the held space and gives the space mutex back.
  void ReleaseSpace();
  // Marks the writer failed; always false.
  bool Failed(const char* operation, const char* why);

  uint32_t bytesWritten_ = 0;
  uint64_t expectedSize_ = 0;
  std::vector<System_SComp::Step> compression_;
  uint8_t spaceHeld_ = 0;
  bool existing_;            // opened on an entry that already has its data
  uint64_t storedLimit_;     // the stored end writes may reach: the old stored size of an existing entry
  uint64_t reservedSize_;    // the file size its creation reserved room for
  uint64_t writtenEnd_ = 0;  // the stored bytes laid down so far
  uint8_t* gather_ = nullptr;  // one sector of a write that ends inside it
  bool prepared_ = false;
  bool failed_ = false;      // a write failed: the entry is never marked as existing
  bool finished_ = false;    // FinishFile ran
};

// A sectored file rewritten whole within its old stored size.
class SectorInPlaceReadWriteHandler : public SectorReadWriteHandler {
 public:
  using SectorReadWriteHandler::SectorReadWriteHandler;
  bool WriteData(const void* buffer, uint64_t offset, uint32_t length) override;
};

// The read layer's open without its handler: the handle takes the request's entry, block index and
// name (at its place in the handle's allocation), position 0 and its references on the archives it
// was opened from. The metadata layer sets up a delta file so until its metadata block is read.
[[nodiscard]] bool InitializeArchivedFile(IORequest* request);

// Which class a file gets, from its entry, the open flags and whether its archive is writable.
enum class HandlerKind : uint8_t {
  kRead,
  kReadWrite,
  kInPlace,
  kSectorRead,
  kSectorReadWrite,
  kSectorInPlace,
};
HandlerKind ChooseHandlerKind(const FileEntry* entry, uint32_t openFlags, bool archiveWritable);
size_t HandlerSize(HandlerKind kind);

// The cipher key of an enciphered entry's sectors: the file-key hash of the name's last component,
// adjusted by position and size with kFileFixKey. Sector k uses key + k, the offset table key - 1.
uint32_t SectorFileKey(const char* name, const FileEntry& entry, uint64_t headerOffset);
// The checksum of a sector's stored bytes: adler32 from 0, with 0 stored as all ones.
uint32_t SectorChecksum(const void* bytes, uint32_t length);

}  // namespace System_Varko
