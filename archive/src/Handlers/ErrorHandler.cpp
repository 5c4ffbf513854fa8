// The error handlers' answers: the base class refuses, the stand-alone repair handler notes units;
// and which handler a file gets.
#include "Handlers/ErrorHandler.h"

#include <new>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "Registry/Registry.h"

namespace Corvanta::Varko {

// Always gives printable text, even for a null handle or name. A file "a.txt" in an archive with
// path "data" becomes "data # a.txt".
std::string ErrorContext(const System_Varko::IOHandle* handle) {
  if (!handle) return "<invalid handle>";
  const char* name = handle->name ? handle->name : "";
  if (handle->archive) return handle->archive->path + " # " + name;
  return name;
}

// The base class's Handle methods all end here, so each failure is recorded under the operation's
// name and answered with false.
bool VrkErrorHandler::Refuse(const char* operation, const System_Varko::IOHandle* handle) {
  Record(Error::kArchiveIoFailed, "'%s' error handler disabled for '%s'.", operation, ErrorContext(handle).c_str());
  return false;
}

bool VrkErrorHandler::HandleInitSectorTableError(System_Varko::IOHandle* handle, void*, uint64_t, uint32_t) {
  return Refuse("HandleInitSectorTableError", handle);
}

bool VrkErrorHandler::HandleReadChecksumError(System_Varko::IOHandle* handle) {
  return Refuse("HandleReadChecksumError", handle);
}

// Answers false without recording anything, unlike the Handle methods.
bool VrkErrorHandler::NoteBadUnit(uint32_t) { return false; }

bool VrkErrorHandler::HandleReadVRKFileError(System_Varko::IOHandle* handle, void*, uint64_t, uint32_t) {
  return Refuse("HandleReadVRKFileError", handle);
}

bool VrkErrorHandler::HandleWriteFileError(System_Varko::IOHandle* handle, const void*, uint64_t) {
  return Refuse("HandleWriteFileError", handle);
}

bool VrkErrorHandler::HandleMD5BlockError(System_Varko::IOHandle* handle, void*, uint64_t, uint64_t, uint32_t,
                                          uint32_t, uint8_t*) {
  return Refuse("HandleMD5BlockError", handle);
}

bool VrkErrorHandler::HandleNonStreamableFileError(System_Varko::IOHandle* handle, void*, uint64_t, uint32_t) {
  return Refuse("HandleNonStreamableFileError", handle);
}

bool VrkErrorHandler::TakeNotedUnits(std::vector<uint32_t>*) { return false; }

// Units are kept in the order they were noted, duplicates included.
bool VrkStandaloneRepairErrorHandler::NoteBadUnit(uint32_t unit) {
  units_.push_back(unit);
  return true;
}

// Hands out a copy that replaces the caller's list. The handler keeps its own, so a second call
// gives the same units again plus those noted since.
bool VrkStandaloneRepairErrorHandler::TakeNotedUnits(std::vector<uint32_t>* units) {
  *units = units_;
  return true;
}

// The switch is read at each call, so a change affects which handler is made next, not those that
// exist.
bool RepairOnDemandDisabled() { return GetRegistry()->switches[kSwitchRepairOnDemandDisabled] != 0; }

// Builds the handler inside the caller's memory, which must be large and aligned enough for each
// of the three classes. The stand-alone flag wins over repair on demand, and a null archive
// without that flag gets the refusing base class.
VrkErrorHandler* MakeFileErrorHandler(void* at, uint32_t openFlags, const Archive* archive) {
  if (openFlags & kOpenStandaloneRepair) return new (at) VrkStandaloneRepairErrorHandler;
  if (archive && archive->header.rawChunkSize >= 1 && !RepairOnDemandDisabled())
    return new (at) VrkRepairOnDemandErrorHandler;
  return new (at) VrkErrorHandler;
}

// Allocates on the heap instead, so the caller owns the handler and must expect null when memory
// runs out.
VrkErrorHandler* NewRawMD5ErrorHandler() {
  if (RepairOnDemandDisabled()) return new (std::nothrow) VrkErrorHandler;
  return new (std::nothrow) VrkRepairOnDemandErrorHandler;
}

}  // namespace Corvanta::Varko
