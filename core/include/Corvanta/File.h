// Files and folders for their callers: the records, the open modes and one function per
// operation. The layers that answer the requests are the business of Corvanta/FileStack.h.
//
// Every call is one request through the process-wide stack of layers, by default [POSIX layer ->
// null layer], built by the first request of the process. Failures store a last error code and
// push an error record of category 1 (Corvanta/Error.h); failing system calls report errno + 100.
// A handle belongs to its caller until Close, which ends it also when it reports a failure (the
// data may then not have reached the disk).
//
// Paths may use '/' or '\' as separators. Paths are never shortened: one too long for the system
// is refused with a clear error.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Corvanta::File {

// ---------------------------------------------------------------------------------------------
// Records

// File information. Times are nanoseconds since 2000-01-01 00:00:00 UTC.
struct Info {
  const char* name;          // query by handle: the path the handle was opened with; by path: null
  uint64_t size;
  uint64_t storedSize;       // the POSIX layer reports the file length here too
  uint32_t attributes;       // kAttributeReadOnly (honoured when setting); by path: 0x20 file, 0x40 directory
  int64_t time0;             // the POSIX layer stores the modification time here too
  int64_t modificationTime;
  int64_t time2;             // not filled by this system
  uint32_t type;             // kTypeNone, kTypeFile, kTypeDirectory
  uint8_t regularFile;       // 1 for a regular file (query by path only)
};

constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeFile = 0x20;
constexpr uint32_t kAttributeDirectory = 0x40;

constexpr uint32_t kTypeNone = 0;
constexpr uint32_t kTypeFile = 1;
constexpr uint32_t kTypeDirectory = 2;

// What a directory-enumeration callback receives.
struct DirEntry {
  const char* directory;     // the enumerated path with '\' turned into '/'
  const char* name;
  void* context;             // the request's callbackContext
  uint32_t isDirectory;      // 1 directory, 0 file
};
// Non-zero = continue the enumeration.
using DirCallback = uint8_t (*)(const DirEntry* entry);

// Preallocation of a file's space before it is filled.
struct PreallocateParams {
  uint64_t size;                                   // the size to reach
  uint32_t status;                                 // kPreallocate* result
  uint8_t (*progress)(uint64_t reached, void* context);  // non-zero = go on; may be null
  void* context;
  int32_t blockSize;                               // slow way: bytes per step, clamped to 1e6..1e8
};
constexpr uint32_t kPreallocateFailed = 1;        // prepared, but the file could not be closed
constexpr uint32_t kPreallocateWritten = 3;        // reached by writing zeros (or already had / cut to it)
constexpr uint32_t kPreallocateFast = 4;
constexpr uint32_t kPreallocateCancelled = 5;

// The streaming layer's record of a streamed file (the network library defines it).
struct StreamedFileRecord;

// The open-file record of a layer. Each layer derives its own record from it; callers only pass
// the pointer back.
struct Handle {
  // Set only in the handles of the streaming layer, so that a streamed handle is told from any
  // other layer's without a lookup; null in every other record.
  StreamedFileRecord* streamingRecord = nullptr;
};

// Open-mode bits.
constexpr uint32_t kModeRead = 0x0001;
constexpr uint32_t kModeWrite = 0x0002;
constexpr uint32_t kModeReadNoLock = 0x0004;       // read; never takes the lock of a lock file
constexpr uint32_t kModeWriteRefresh = 0x0008;     // write; information is re-read on every request
constexpr uint32_t kModeNoCache = 0x0040;
constexpr uint32_t kModeDeleteOnOpen = 0x0080;     // unlink right after opening (anonymous file)
constexpr uint32_t kModeTruncate = 0x0100;
constexpr uint32_t kModeAppend = 0x0200;           // position at the end after opening
constexpr uint32_t kModeCreate = 0x0400;           // create, truncating an existing file
constexpr uint32_t kModeExclusive = 0x0800;        // fail when the file exists
constexpr uint32_t kModeExisting = 0x1000;         // never create
constexpr uint32_t kModePreallocateFast = 0x2000;
constexpr uint32_t kModePreallocateSlow = 0x4000;
constexpr uint32_t kModeOwnerOnly = 0x8000;        // a file this open creates gets 0600, not 0666 (umask applies)
// Streaming layer: keep a streamed file as a split partial file (data and ".meta" apart). The layer
// clears it before a request goes down; no other layer sees it.
constexpr uint32_t kModeSplitPartial = 0x10000;
// The modes the system uses.
constexpr uint32_t kModeReadExisting = 0x1001;
constexpr uint32_t kModeReadWriteExisting = 0x100F;
constexpr uint32_t kModeCreateNew = 0x0C03;        // create exclusively, read and write
constexpr uint32_t kModeCreateOrTruncateWrite = 0x0402;
constexpr uint32_t kModeCreateNewWrite = 0x0C02;

// The lock-file flag: while set on a thread, an open for writing (0x0002 without 0x0004) on that
// thread takes an exclusive non-blocking flock on the new descriptor. The lock-file creator sets it
// around its open and restores the previous value. Returns the previous value.
bool SetAdvisoryLockOnOpen(bool on);
bool AdvisoryLockOnOpen();

// ---------------------------------------------------------------------------------------------
// Public functions: one request each through the whole stack.

bool SupportsSparseFiles(const char* rootPath);
[[nodiscard]] bool SetWorkingDirectory(const char* path);
[[nodiscard]] bool Close(Handle* handle);
[[nodiscard]] bool GetWorkingDirectory(char* outBuffer, uint32_t outSize);
[[nodiscard]] bool EnumerateDirectory(const char* path, void* context, DirCallback callback, bool doNotFollowLinks);
uint32_t GetFileType(const char* path);  // 0 none / failure, 1 file, 2 directory
bool IsFile(const char* path);
bool IsDirectory(const char* path);
[[nodiscard]] bool Flush(Handle* handle);
[[nodiscard]] bool GetInfo(Handle* handle, Info* out);
// The layer's own record of the handle; on failure a static record with size all ones, rest 0.
// A layer that answers without a record of its own has its answer kept in a record of the
// calling thread, valid until that thread's next such answer.
const Info* GetInfoPointer(Handle* handle);
[[nodiscard]] bool GetPathInfo(const char* path, Info* out);
uint64_t GetFreeSpace(const char* path);  // 0 on failure
[[nodiscard]] bool GetPos(Handle* handle, int64_t* position);
uint32_t GetRootLength(const char* path);  // 0 on failure or for a relative path
bool IsAbsolutePath(const char* path);
// False with last error 8 for anything but a regular file.
bool IsLocked(const char* path);
[[nodiscard]] bool GetAbsolutePath(const char* path, char* outBuffer, uint32_t outSize, bool resolveLinks);
// umaskZero asks for the process's creation mask to be ignored; this system never clears the
// mask (folders are always created 0777 under it), so the flag is accepted and has no effect.
[[nodiscard]] bool CreateDirectoryEx(const char* path, bool createParents, bool umaskZero);
[[nodiscard]] bool CreateDirectory(const char* path, bool createParents);
// Never replaces an existing destination.
[[nodiscard]] bool Move(const char* from, const char* to);
[[nodiscard]] bool Copy(const char* from, const char* to, bool overwrite);
// The handle comes back through *handle only on success. Only regular files open: a folder, a
// FIFO, a socket or a device is refused at once (last error 2), never waited on.
[[nodiscard]] bool Open(const char* path, uint32_t mode, Handle** handle);
// *count: in bytes requested, out bytes read (0 when the request fails). Reaching the end of the
// file answers true with the shorter count and last error kEndOfFile.
[[nodiscard]] bool Read(Handle* handle, void* buffer, uint32_t* count);
[[nodiscard]] bool ReadAt(Handle* handle, void* buffer, int64_t offset, uint32_t* count, uint32_t option = 0);
// Writes at the current position; *count: in bytes, out bytes written.
[[nodiscard]] bool Write(Handle* handle, const void* buffer, uint32_t* count, uint32_t option = 0);
// *count is updated on success and left as it was on failure.
[[nodiscard]] bool WriteAt(Handle* handle, const void* buffer, int64_t offset, uint32_t* count, uint32_t option = 0);
[[nodiscard]] bool RemoveDirectory(const char* path);
[[nodiscard]] bool SetEndOfFile(Handle* handle, int64_t offset, uint32_t whence);
// Sets the end of file at size with the blocks before it reserved on the disk, so that a full disk
// fails here (last error 128) and not at a later write into a hole; a failure leaves the length
// as it was. One set-end-of-file request whose mode carries kEndReserve (Corvanta/FileStack.h).
[[nodiscard]] bool Reserve(Handle* handle, uint64_t size);
// Sets the end of file at size and leaves the position where it was: for a handle read and written
// at explicit offsets, the length in one system call. A set-end-of-file request whose mode carries
// kEndKeepPosition.
[[nodiscard]] bool SetLength(Handle* handle, uint64_t size);
[[nodiscard]] bool SetAttributes(const char* path, uint32_t attributes);
[[nodiscard]] bool SetModificationTime(Handle* handle, int64_t time);
[[nodiscard]] bool SetPosition(Handle* handle, int64_t offset, uint32_t whence);
[[nodiscard]] bool SetSparse(Handle* handle, bool flag);
[[nodiscard]] bool SetZeroRange(Handle* handle, int64_t offset, uint64_t length);
[[nodiscard]] bool Delete(const char* path);
// The module's shutdown hook: op 124 through every layer, then the stack is released. The next
// request builds a fresh default stack.
bool Shutdown();

// ---------------------------------------------------------------------------------------------
// Utilities built on the requests.

// Deletes everything below the directory, then the directory, as one remove-directory request.
// Links are removed, never followed (a tree given as a link is removed as the link); names read
// from disk are taken as they stand. What cannot be deleted stays with the folders above it, the
// rest goes, and the answer is false. clearReadOnly gives the owner write permission on each
// folder and file (never on a link's target) before it goes.
[[nodiscard]] bool DeleteDirectoryTree(const char* path, bool clearReadOnly);
// The same, leaving the directory itself; false for a path that is no directory (or a link).
[[nodiscard]] bool DeleteDirectoryContents(const char* path, bool clearReadOnly);
// True when the directory part of the path exists or could be made (none counts as existing).
[[nodiscard]] bool EnsureParentDirectory(const char* path);
[[nodiscard]] bool PreallocateFast(Handle* handle, PreallocateParams* params);
[[nodiscard]] bool PreallocateSlow(Handle* handle, PreallocateParams* params);
[[nodiscard]] bool ReadExact(Handle* handle, void* buffer, uint32_t count);

}  // namespace Corvanta::File
