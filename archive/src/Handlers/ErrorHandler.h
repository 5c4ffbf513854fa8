// What an archived file's layers do with data they cannot read as stored: they ask the file's
// error handler, which may repair it, note it or refuse.
//
// The base class refuses every request with error 104 "'<operation>' error handler disabled for
// '<file>'." The stand-alone repair handler notes damaged sectors and lets the read go on. The
// repair-on-demand handler, chosen for archives with raw-chunk MD5s, has streaming storage fetch a
// damaged range again and re-reads it, or purges a damaged file from its cache archive and reads an
// identical copy from wherever the archive chain finds one. Every step of a repair is logged in
// "Logs/repair-on-demand.log". A handler lives in its file's allocation (or on the heap for a
// raw-MD5 handle) and is used by the thread that uses its file; it keeps no shared state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "IO/IOHandle.h"

namespace Corvanta::Varko {

struct Archive;

class VrkErrorHandler {
 public:
  VrkErrorHandler() = default;
  virtual ~VrkErrorHandler() = default;
  VrkErrorHandler(const VrkErrorHandler&) = delete;
  VrkErrorHandler& operator=(const VrkErrorHandler&) = delete;

  // A streamed archive's sector table could not be read into buffer.
  virtual bool HandleInitSectorTableError(System_Varko::IOHandle* handle, void* buffer, uint64_t offset,
                                          uint32_t length);
  virtual bool HandleReadChecksumError(System_Varko::IOHandle* handle);
  // A sector (unit) failed its transform; true lets the read go on with the next one.
  virtual bool NoteBadUnit(uint32_t unit);
  virtual bool HandleReadVRKFileError(System_Varko::IOHandle* handle, void* buffer, uint64_t position,
                                      uint32_t length);
  virtual bool HandleWriteFileError(System_Varko::IOHandle* handle, const void* buffer, uint64_t position);
  // A raw chunk of a raw-MD5 handle does not match its digest; true when data and *expected
  // (16 bytes in the handle's digest table) were read again and may be compared once more.
  virtual bool HandleMD5BlockError(System_Varko::IOHandle* handle, void* data, uint64_t storedSize,
                                   uint64_t chunkIndex, uint32_t chunkSize, uint32_t length, uint8_t* expected);
  // A file that is not streamed could not be read; true means the buffer now holds the data.
  virtual bool HandleNonStreamableFileError(System_Varko::IOHandle* handle, void* buffer, uint64_t offset,
                                            uint32_t length);
  // The units noted so far; false when this handler notes none.
  virtual bool TakeNotedUnits(std::vector<uint32_t>* units);

 protected:
  // Reports that the operation is disabled for the handle's file; false.
  static bool Refuse(const char* operation, const System_Varko::IOHandle* handle);
};

class VrkStandaloneRepairErrorHandler final : public VrkErrorHandler {
 public:
  bool NoteBadUnit(uint32_t unit) override;
  bool TakeNotedUnits(std::vector<uint32_t>* units) override;

 private:
  std::vector<uint32_t> units_;
};

class VrkRepairOnDemandErrorHandler final : public VrkErrorHandler {
 public:
  // A streamed archive's sector table: refetched and read again (not for raw-chunk archives,
  // whose chunks are repaired one by one).
  bool HandleInitSectorTableError(System_Varko::IOHandle* handle, void* buffer, uint64_t offset,
                                  uint32_t length) override;
  // On a raw-MD5 handle: the chunk and its digest are refetched and read again.
  bool HandleMD5BlockError(System_Varko::IOHandle* handle, void* data, uint64_t storedSize, uint64_t chunkIndex,
                           uint32_t chunkSize, uint32_t length, uint8_t* expected) override;
  // A file of a cache archive is purged and the range read from an identical copy elsewhere.
  bool HandleNonStreamableFileError(System_Varko::IOHandle* handle, void* buffer, uint64_t offset,
                                    uint32_t length) override;

 private:
  static bool RepairFile(System_Varko::IOHandle* handle, void* buffer, uint64_t offset, uint32_t length);
  static bool RepairCacheFile(System_Varko::IOHandle* handle, void* buffer, uint64_t offset, uint32_t length);
};

// The index of the library-wide switch (Registry::switches) that disables repair on demand.
// Nothing in the system sets it.
constexpr size_t kSwitchRepairOnDemandDisabled = 0;
bool RepairOnDemandDisabled();

// The error handler of an archived file, constructed at `at` (room of ErrorHandlerSize): the
// stand-alone repair handler with open flag 0x800; else repair on demand when the owner archive
// has raw chunks and repair on demand is not disabled; else the base class.
VrkErrorHandler* MakeFileErrorHandler(void* at, uint32_t openFlags, const Archive* archive);
// The error handler of a raw-MD5 handle, on the heap (delete it): repair on demand unless that
// is disabled. Null when memory is exhausted.
VrkErrorHandler* NewRawMD5ErrorHandler();

// The room an error handler of a file opened with these flags takes in its allocation.
size_t ErrorHandlerSize(uint32_t openFlags);

// "archive # file", "file", or "<invalid handle>": the file named in handler messages.
std::string ErrorContext(const System_Varko::IOHandle* handle);

}  // namespace Corvanta::Varko
