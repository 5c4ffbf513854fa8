// Public functions whose requests name open handles.
#include <cstdint>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "File/StackInternal.h"

namespace Corvanta::File {
namespace {
// Goes to the default stack, whose head DispatchOnHead takes by itself. Only OpenOnStack and
// CloseOnStack can send a handle request to another stack.
uint8_t Send(Request* request) { return DispatchOnHead(request); }

Request HandleRequest(uint32_t op, Handle* handle) {
  Request request = MakeRequest(op);
  request.handle = handle;
  return request;
}

// What GetInfoPointer answers for a handle no layer knows: size all ones, everything else 0.
const Info kInvalidInfo = {nullptr, ~uint64_t(0), 0, 0, 0, 0, 0, kTypeNone, 0};
}  // namespace

// The stack is told apart by the address of its head pointer, not by the layer it points to:
// GetStack() itself takes DispatchOnHead, and every other reference goes through Dispatch. The new
// handle comes back in request.handle, and *out keeps its old value when the open fails.
bool OpenOnStack(Layer** stack, const char* path, uint32_t mode, PreallocateParams* params, Handle** out) {
  Request request = MakeRequest(kOpOpen);
  request.path = path;
  request.mode = mode;
  request.preallocation = params;
  if (!(stack == GetStack() ? DispatchOnHead(&request) : Dispatch(stack, &request))) return false;
  if (out) *out = request.handle;
  return true;
}

// Makes the same address test as OpenOnStack, so a private stack's reference leads back to that
// stack and not to the default one.
bool CloseOnStack(Layer** stack, Handle* handle) {
  Request request = HandleRequest(kOpClose, handle);
  return stack == GetStack() ? DispatchOnHead(&request) : Dispatch(stack, &request);
}

bool Open(const char* path, uint32_t mode, Handle** handle) {
  return OpenOnStack(GetStack(), path, mode, nullptr, handle);
}

bool Close(Handle* handle) { return CloseOnStack(GetStack(), handle); }

bool Flush(Handle* handle) {
  Request request = HandleRequest(kOpFlush, handle);
  return Send(&request);
}

bool GetInfo(Handle* handle, Info* out) {
  Request request = HandleRequest(kOpInfo, handle);
  // A layer may fill this storage or point request.info at a record of its own. The copy below
  // reads through request.info and so covers both.
  request.info = &request.infoStorage;
  if (!Send(&request)) return false;
  if (out && request.info) *out = *request.info;
  return true;
}

// Never returns null: a failed request gives the shared kInvalidInfo, which a caller can tell by
// its all-ones size. The result is a pointer rather than a copy, so how long its contents hold
// depends on which branch answered.
const Info* GetInfoPointer(Handle* handle) {
  Request request = HandleRequest(kOpInfo, handle);
  request.info = &request.infoStorage;
  if (!Send(&request)) return &kInvalidInfo;
  // A layer that answered in the request's own storage has no record that outlives this call:
  // its answer is kept in the calling thread's record instead.
  if (!request.info || request.info == &request.infoStorage) {
    thread_local Info answered;
    // The request is a local, so its storage must be copied before returning. The next call on
    // this thread that takes this branch overwrites the record, so a caller comparing two handles
    // must copy the first answer out.
    answered = request.infoStorage;
    return &answered;
  }
  return request.info;
}

bool GetPos(Handle* handle, int64_t* position) {
  Request request = HandleRequest(kOpGetPosition, handle);
  request.whence = 1;
  if (!Send(&request)) return false;
  // The layers answer in the offset field. On failure *position is left as it was.
  if (position) *position = request.offset;
  return true;
}

bool Read(Handle* handle, void* buffer, uint32_t* count) {
  Request request = HandleRequest(kOpRead, handle);
  request.buffer = buffer;
  request.count = count ? *count : 0;
  // Cleared only after the asked size is in the request, so a failed read reports 0 bytes: asking
  // for 4096 and failing leaves *count at 0, not 4096.
  if (count) *count = 0;
  if (!Send(&request)) return false;
  if (count) *count = request.count;
  return true;
}

// The count works as in Read, asked size in and bytes read out, with 0 on failure. A null count
// asks for 0 bytes.
bool ReadAt(Handle* handle, void* buffer, int64_t offset, uint32_t* count, uint32_t option) {
  Request request = HandleRequest(kOpReadAt, handle);
  request.buffer = buffer;
  request.offset = offset;
  request.count = count ? *count : 0;
  request.readWriteOption = option;
  if (count) *count = 0;
  if (!Send(&request)) return false;
  if (count) *count = request.count;
  return true;
}

// Unlike Read, a failed write leaves *count at the asked size, so the return value must be tested
// before the count is believed. On success the count is what the layers report, which
// CopyThroughStack still compares with what it asked for.
bool Write(Handle* handle, const void* buffer, uint32_t* count, uint32_t option) {
  Request request = HandleRequest(kOpWrite, handle);
  // Reads and writes share one non-const buffer field, hence the cast.
  request.buffer = const_cast<void*>(buffer);
  request.count = count ? *count : 0;
  request.readWriteOption = option;
  if (!Send(&request)) return false;
  if (count) *count = request.count;
  return true;
}

// Keeps the count rule of Write: *count changes only on success.
bool WriteAt(Handle* handle, const void* buffer, int64_t offset, uint32_t* count, uint32_t option) {
  Request request = HandleRequest(kOpWriteAt, handle);
  request.buffer = const_cast<void*>(buffer);
  request.offset = offset;
  request.count = count ? *count : 0;
  request.readWriteOption = option;
  if (!Send(&request)) return false;
  if (count) *count = request.count;
  return true;
}

// Sends no mode of its own. Reserve and SetLength use the same operation and are told apart by the
// mode they add.
bool SetEndOfFile(Handle* handle, int64_t offset, uint32_t whence) {
  Request request = HandleRequest(kOpSetEndOfFile, handle);
  request.offset = offset;
  request.whence = whence;
  return Send(&request);
}

bool Reserve(Handle* handle, uint64_t size) {
  // The request carries the size in a signed offset. A size of 2^63 would turn negative there, so
  // anything above INT64_MAX is refused before a request is made.
  if (size > uint64_t(INT64_MAX))
    return Error::Fail(Error::kRangeError, Error::kCategoryFile, "Reserve - size %llu out of range",
                       (unsigned long long)size);
  Request request = HandleRequest(kOpSetEndOfFile, handle);
  request.offset = int64_t(size);
  request.whence = 0;
  request.mode = kEndReserve;
  return Send(&request);
}

// Differs from Reserve only in the mode, kEndKeepPosition. The range test is needed for the same
// signed offset.
bool SetLength(Handle* handle, uint64_t size) {
  if (size > uint64_t(INT64_MAX))
    return Error::Fail(Error::kRangeError, Error::kCategoryFile, "SetLength - size %llu out of range",
                       (unsigned long long)size);
  Request request = HandleRequest(kOpSetEndOfFile, handle);
  request.offset = int64_t(size);
  request.whence = 0;
  request.mode = kEndKeepPosition;
  return Send(&request);
}

bool SetModificationTime(Handle* handle, int64_t time) {
  Request request = HandleRequest(kOpSetInfo, handle);
  request.info = &request.infoStorage;
  request.infoStorage.modificationTime = time;
  // The mask names the one field that is meant, so the other fields of infoStorage are not taken
  // as values to set.
  request.infoMask = kInfoMaskModificationTime;
  return Send(&request);
}

// The resulting position is not handed back; GetPos asks for it.
bool SetPosition(Handle* handle, int64_t offset, uint32_t whence) {
  Request request = HandleRequest(kOpSetPosition, handle);
  request.offset = offset;
  request.whence = whence;
  return Send(&request);
}

bool SetSparse(Handle* handle, bool flag) {
  Request request = HandleRequest(kOpSetSparse, handle);
  request.sparse = flag;
  return Send(&request);
}

bool SetZeroRange(Handle* handle, int64_t offset, uint64_t length) {
  Request request = HandleRequest(kOpSetZeroRange, handle);
  request.offset = offset;
  request.length = length;
  return Send(&request);
}

}  // namespace Corvanta::File
