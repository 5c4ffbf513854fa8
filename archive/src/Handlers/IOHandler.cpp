// The base handler: the raw bytes of a source handle from a base position on, and the calls of a
// handle's read and write routines.
#include "Handlers/IOHandler.h"

#include <algorithm>

#include "Archive/Archive.h"
#include "Corvanta/Archive/StorageHooks.h"
#include "IO/IOStack.h"

namespace System_Varko {

bool CallReadData(IOHandler* handler, void* buffer, uint64_t offset, uint32_t* length) {
  return handler->ReadData(buffer, offset, length);
}

bool CallInitializeAndRead(IOHandler* handler, void* buffer, uint64_t offset, uint32_t* length) {
  return handler->InitializeAndRead(buffer, offset, length);
}

bool CallWriteData(IOHandler* handler, const void* buffer, uint64_t offset, uint32_t length) {
  return handler->WriteData(buffer, offset, length);
}

IOHandler::IOHandler(IOHandle* owner, IOHandle* source, uint64_t basePosition)
    : owner_(owner), source_(source), basePosition_(basePosition) {
  if (source_) AddIOHandleRef(source_);
  owner_->readEntry = CallReadData;
  owner_->writeEntry = CallWriteData;
}

IOHandler::~IOHandler() {
  // Closes that can fail (a raw-MD5 source) are released through ReleaseSource first; what is
  // left here is a reader.
  if (source_) (void)ReleaseIOHandleRef(source_);
}

void IOHandler::SetSource(IOHandle* source, uint64_t basePosition) {
  (void)AssignIOHandleRef(&source_, source);  // the old source is a reader this handler no longer needs
  basePosition_ = basePosition;
}

bool IOHandler::ReleaseSource() {
  IOHandle* source = source_;
  source_ = nullptr;
  bool closed = true;
  if (source) ReleaseIOHandleRef(source, &closed);
  return closed;
}

bool IOHandler::SourceRead(void* buffer, uint64_t offset, uint32_t length) {
  if (!source_ || basePosition_ == kNoBasePosition || offset > ~uint64_t(0) - basePosition_) return false;
  IORequest request = MakeIORequest(kIORead, source_);
  request.buffer = buffer;
  request.offset = basePosition_ + offset;
  request.length = length;
  return SendIORequest(source_, &request) && request.length == length;
}

bool IOHandler::SourceWrite(const void* buffer, uint64_t offset, uint32_t length) {
  if (!source_ || basePosition_ == kNoBasePosition || offset > ~uint64_t(0) - basePosition_) return false;
  IORequest request = MakeIORequest(kIOWrite, source_);
  request.buffer = const_cast<void*>(buffer);
  request.offset = basePosition_ + offset;
  request.length = length;
  // Files of one archive are written from several threads into the archive's one file handle,
  // which takes one writer at a time: writes into it pass under the archive's space mutex (a
  // sector writer holds it already, from its first raw write to its last).
  Corvanta::Varko::Archive* archive = owner_->archive;
  if (archive && archive->io && archive->io->io == source_) {
    Corvanta::Lock::ScopedLock hold(archive->spaceMutex);
    return SendIORequest(source_, &request) && request.length == length;
  }
  return SendIORequest(source_, &request) && request.length == length;
}

bool IOHandler::ArchiveIsStreamed() const {
  const Corvanta::Varko::Archive* archive = owner_->archive;
  if (!archive || !archive->io || !archive->io->io) return false;
  return Corvanta::Storage::IsStreamedFile(archive->io->io->coreFile);
}

bool IOHandler::ReadData(void* buffer, uint64_t offset, uint32_t* length) {
  return SourceRead(buffer, offset, *length);
}

bool IOHandler::InitializeAndRead(void* buffer, uint64_t offset, uint32_t* length) {
  owner_->readEntry = CallReadData;
  return ReadData(buffer, offset, length);
}

bool IOHandler::GetPhysicalAddressSpan(uint64_t* offset, uint32_t* length, bool) {
  const uint64_t size = Entry().fileSize;
  if (*offset >= size) {
    *offset = size;
    *length = 0;
  } else if (*length > size - *offset) {
    *length = uint32_t(size - *offset);
  }
  return true;
}

bool IOHandler::WriteData(const void* buffer, uint64_t offset, uint32_t length) {
  return SourceWrite(buffer, offset, length);
}

bool IOHandler::Flush() { return true; }

uint32_t IOHandler::GetReadableLength(uint32_t length, uint64_t position) {
  const uint64_t size = Entry().fileSize;
  return position >= size ? 0 : uint32_t(std::min<uint64_t>(length, size - position));
}

void IOHandler::ResetBasePosition() { basePosition_ = Entry().position; }
bool IOHandler::SetSize() { return true; }
void IOHandler::SetExpectedSize(uint64_t) {}
bool IOHandler::PerformRead(void* buffer, uint64_t offset, uint32_t length) {
  return SourceRead(buffer, offset, length);
}
bool IOHandler::WriteChecksumTable() { return false; }
bool IOHandler::FinishFile() { return false; }
bool IOHandler::WriteRaw(const void*, uint64_t, uint32_t) { return false; }
bool IOHandler::WriteSectors(const void*, uint32_t, uint32_t) { return false; }

}  // namespace System_Varko
