// Public functions whose requests name paths: one request each through the whole stack.
#include "Corvanta/File.h"
#include "File/StackInternal.h"

namespace Corvanta::File {
namespace {
// Used by the functions here that work on the default stack, except the file type queries, which
// go through GetFileTypeOnStack.
uint8_t Send(Request* request) { return DispatchOnHead(request); }

Request PathRequest(uint32_t op, const char* path) {
  Request request = MakeRequest(op);
  request.path = path;
  return request;
}
}  // namespace

// The request's result is itself the answer, so false means either "no" or that the request
// failed. IsAbsolutePath and IsLocked share this rule.
bool SupportsSparseFiles(const char* rootPath) {
  Request request = PathRequest(kOpSupportsSparse, rootPath);
  return Send(&request);
}

bool SetWorkingDirectory(const char* path) {
  Request request = PathRequest(kOpSetWorkingDirectory, path);
  return Send(&request);
}

bool GetWorkingDirectory(char* outBuffer, uint32_t outSize) {
  Request request = MakeRequest(kOpGetWorkingDirectory);
  request.outBuffer = outBuffer;
  request.outSize = outSize;
  return Send(&request);
}

bool EnumerateDirectory(const char* path, void* context, DirCallback callback, bool doNotFollowLinks) {
  Request request = PathRequest(kOpEnumerateDirectory, path);
  request.callbackContext = context;
  request.callback = callback;
  // With 1 a link is reported as a file, with 0 as the type of its target.
  request.mode = doNotFollowLinks ? 1 : 0;
  return Send(&request);
}

// Takes the stack as a parameter so that a caller can ask beneath some layers, as
// EnsureParentDirectory does. A null path, a failed request and a missing record all give
// kTypeNone, so that value alone does not prove the path is absent.
uint32_t GetFileTypeOnStack(Layer** stackReference, const char* path) {
  if (!path) return kTypeNone;
  Request request = PathRequest(kOpFileType, path);
  request.info = &request.infoStorage;
  if (!Dispatch(stackReference, &request) || !request.info) return kTypeNone;
  return request.info->type;
}

uint32_t GetFileType(const char* path) { return GetFileTypeOnStack(GetStack(), path); }
bool IsFile(const char* path) { return GetFileType(path) == kTypeFile; }
bool IsDirectory(const char* path) { return GetFileType(path) == kTypeDirectory; }

// Like GetInfo for handles: the answer is read through request.info, since a layer may have
// pointed it at its own record, and *out is untouched on failure.
bool GetPathInfo(const char* path, Info* out) {
  Request request = PathRequest(kOpInfo, path);
  request.info = &request.infoStorage;
  if (!Send(&request)) return false;
  if (out && request.info) *out = *request.info;
  return true;
}

// The byte count travels in the signed offset field. A result of 0 can mean a full volume or a
// failed request.
uint64_t GetFreeSpace(const char* path) {
  Request request = PathRequest(kOpFreeSpace, path);
  if (!Send(&request)) return 0;
  return uint64_t(request.offset);
}

uint32_t GetRootLength(const char* path) {
  Request request = PathRequest(kOpRootLength, path);
  if (!Send(&request)) return 0;
  return uint32_t(request.offset);
}

bool IsAbsolutePath(const char* path) {
  Request request = PathRequest(kOpIsAbsolute, path);
  return Send(&request);
}

bool IsLocked(const char* path) {
  Request request = PathRequest(kOpIsLocked, path);
  return Send(&request);
}

// outSize must leave room for the terminator: the POSIX layer refuses a result of outSize
// characters or more, so a 10-character path needs 11 bytes. It empties the buffer first, so a
// result that is too long leaves an empty string and not a cut path.
bool GetAbsolutePath(const char* path, char* outBuffer, uint32_t outSize, bool resolveLinks) {
  Request request = PathRequest(kOpAbsolutePath, path);
  request.outBuffer = outBuffer;
  request.outSize = outSize;
  request.resolveLinks = resolveLinks;
  return Send(&request);
}

bool CreateDirectoryEx(const char* path, bool createParents, bool umaskZero) {
  Request request = PathRequest(kOpCreateDirectory, path);
  request.createParents = createParents;
  request.umaskZero = umaskZero;
  return Send(&request);
}

bool CreateDirectory(const char* path, bool createParents) { return CreateDirectoryEx(path, createParents, false); }

bool Move(const char* from, const char* to) {
  Request request = PathRequest(kOpMove, from);
  request.secondPath = to;
  return Send(&request);
}

// Without overwrite an existing destination makes the copy fail. The POSIX layer adds 32 to the
// destination's length for its temporary name, so a destination of 4064 characters or more is
// refused (4064 + 32 = 4096).
bool Copy(const char* from, const char* to, bool overwrite) {
  Request request = PathRequest(kOpCopy, from);
  request.secondPath = to;
  request.overwrite = overwrite;
  return Send(&request);
}

// Sends no mode, and so lacks the kRemoveContents flag with which DeleteDirectoryTree asks for the
// contents to go too.
bool RemoveDirectory(const char* path) {
  Request request = PathRequest(kOpRemoveDirectory, path);
  return Send(&request);
}

bool SetAttributes(const char* path, uint32_t attributes) {
  Request request = PathRequest(kOpSetInfo, path);
  request.info = &request.infoStorage;
  request.infoStorage.attributes = attributes;
  // Limits the change to the attributes; the other fields of infoStorage are not meant as values.
  request.infoMask = kInfoMaskAttributes;
  return Send(&request);
}

bool Delete(const char* path) {
  Request request = PathRequest(kOpDelete, path);
  return Send(&request);
}

bool Shutdown() {
  Request request = MakeRequest(kOpShutdown);
  uint8_t result = Send(&request);
  // Comes after the request, which needs the layers still in place to travel through. The stack is
  // released even when the request failed, and the saved result is what the caller gets.
  ReleaseWholeStack();
  return result;
}

}  // namespace Corvanta::File
