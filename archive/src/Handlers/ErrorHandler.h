// What an archived file's layers do with data they cannot read as stored: they ask the file's
// error handler, which may repair it, note it or refuse.
//
// The base class refuses every request with error 104 "'<operation>' error handler disabled for
// '<file>'." The stand-alone repair handler notes damaged sectors and lets the read go on. The
// repair-on-demand handler is chosen for archives with raw-chunk MD5s; it refuses like the base
// class until its repairs exist. A handler lives in its file's allocation (or on the heap for an
// inner handle) and is used by the thread that uses its file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "IO/IOHandle.h"

namespace Corvanta::Varko {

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
  virtual bool HandleMD5BlockError(System_Varko::IOHandle* handle, void* data, uint64_t storedSize,
                                   uint32_t chunkIndex, uint32_t chunkSize, uint32_t length, uint8_t* expected);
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

class VrkRepairOnDemandErrorHandler final : public VrkErrorHandler {};

// The room an error handler of a file opened with these flags takes in its allocation.
size_t ErrorHandlerSize(uint32_t openFlags);

// "archive # file", "file", or "<invalid handle>": the file named in handler messages.
std::string ErrorContext(const System_Varko::IOHandle* handle);

}  // namespace Corvanta::Varko
