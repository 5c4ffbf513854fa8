// The process-wide file-system request stack and its public functions.
//
// Every file access goes through one stack of layers. A public function fills a Request, the
// dispatcher hands it to the topmost layer whose table has a handler for the operation, and that
// handler answers it or passes it down. The default stack is [POSIX layer -> null layer], built by
// the first request of the process. Failures store a last error code and push an error record of
// category 1 (Corvanta/Error.h); failing system calls report errno + 100.
//
// Paths may use '/' or '\' as separators. Paths are never shortened: one too long for the system
// is refused with a clear error.
#pragma once
#include <atomic>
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

// The open-file record of a layer. Each layer derives its own record from it; callers only pass
// the pointer back.
struct Handle {};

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
// The modes the system uses.
constexpr uint32_t kModeReadExisting = 0x1001;
constexpr uint32_t kModeReadWriteExisting = 0x100F;
constexpr uint32_t kModeCreateNew = 0x0C03;        // create exclusively, read and write
constexpr uint32_t kModeCreateOrTruncateWrite = 0x0402;
constexpr uint32_t kModeCreateNewWrite = 0x0C02;

// Operation codes = slot index x 4.
enum Op : uint32_t {
  kOpSupportsSparse = 0,
  kOpSetWorkingDirectory = 4,
  kOpClose = 8,
  kOpUnassigned = 12,
  kOpGetWorkingDirectory = 16,
  kOpEnumerateDirectory = 20,
  kOpFileType = 24,
  kOpFlush = 28,
  kOpInfo = 32,
  kOpFreeSpace = 36,
  kOpGetPosition = 40,
  kOpRootLength = 44,
  kOpIsAbsolute = 48,
  kOpIsLocked = 52,
  kOpAbsolutePath = 56,
  kOpCreateDirectory = 60,
  kOpMove = 64,
  kOpCopy = 68,
  kOpOpen = 72,
  kOpRead = 76,
  kOpReadAt = 80,
  kOpRemoveDirectory = 84,
  kOpNoCache = 88,
  kOpSetEndOfFile = 92,
  kOpSetInfo = 96,
  kOpSetPosition = 100,
  kOpSetSparse = 104,
  kOpSetZeroRange = 108,
  kOpDelete = 112,
  kOpWrite = 116,
  kOpWriteAt = 120,
  kOpShutdown = 124,
};
constexpr uint32_t kSlotCount = 32;

// Set-information mask bits.
constexpr uint32_t kInfoMaskAttributes = 4;
constexpr uint32_t kInfoMaskModificationTime = 16;

// Remove-directory bits (the request's `mode`; RemoveDirectory sends none). With kRemoveContents
// the layer first deletes everything below the folder in one walk that never follows a link, so a
// layer above sees a tree deletion as one request; kRemoveKeepFolder then leaves the folder itself;
// kRemoveClearReadOnly gives the owner write permission on each folder and file before it goes.
constexpr uint32_t kRemoveContents = 0x01;
constexpr uint32_t kRemoveKeepFolder = 0x02;
constexpr uint32_t kRemoveClearReadOnly = 0x04;

// One request; lives on its caller's stack for one call. The caller sets only what its operation uses.
struct Request {
  uint32_t op;
  const char* path;
  const char* secondPath;        // destination of move and copy
  Handle* handle;                // input of handle operations; output of open
  Info* info;                    // where information is found or received
  Info infoStorage;
  uint32_t infoMask;             // set information: kInfoMask* bits; a layer clears what it applied
  int32_t infoSelect;            // information requests set -1; read by no layer
  uint32_t mode;                 // open: mode bits; enumerate: do-not-follow-links; no-cache: 0x40
  void* buffer;
  uint32_t count;                // in: bytes requested; out: bytes transferred
  int64_t offset;                // position; also the result of get position, free space, root length
  uint64_t length;               // zero range
  uint32_t whence;               // 0 start, 1 current, else end
  char* outBuffer;
  uint32_t outSize;
  uint8_t createParents;
  uint8_t resolveLinks;
  void* callbackContext;
  DirCallback callback;
  PreallocateParams* preallocation;  // open only
  uint8_t overwrite;             // copy: the destination may exist
  uint8_t umaskZero;             // create directory: see CreateDirectoryEx
  uint8_t sparse;
  uint32_t readWriteOption;      // always 0 in this system
};

// ---------------------------------------------------------------------------------------------
// The stack

struct Layer;
// A handler gets its own node and the request; non-zero = success. To pass a request down it calls
// PassDown(self, request).
using Handler = uint8_t (*)(Layer* self, Request* request);

// A layer's static table; its address identifies the kind of layer.
struct LayerTable {
  Handler slots[kSlotCount];
};

struct Layer {
  Layer* next;                   // the node below (this node holds a reference to it)
  Handler slots[kSlotCount];     // copy of the table
  const LayerTable* table;
  std::atomic<int32_t> refCount;
};

// The process-wide head cell. Read and change it only through the functions below: changes are
// serialised, and a request racing a push, pop or shutdown always works on a live node.
Layer** GetStack();
// A new counted reference to the current head (built on first use). Release with ReleaseLayer.
void AcquireStack(Layer** out);
// Points a reference at another node: references the new one, then releases the old one.
void AssignLayer(Layer** reference, Layer* node);
// Drops one reference; at zero releases the node's next and frees the node (once no request that
// found it at the head is still using it).
void ReleaseLayer(Layer* node);
// Puts a new node built from the table on top of the referenced node and makes the reference
// designate it. False when memory is exhausted.
bool PushLayer(Layer** stackReference, const LayerTable* table);
// A counted reference to the first node from the top whose table is the given one, or null.
void FindLayer(Layer** out, Layer** stackReference, const LayerTable* table);
// Moves the process head to its next when the head node is of the given table; else false.
bool PopLayer(const LayerTable* table);
// Hands the request to the first node from the referenced one that has a handler for it.
// No error code is set when no layer implements the operation.
uint8_t Dispatch(Layer** stackReference, Request* request);
// Dispatches the request to the layers below self.
uint8_t PassDown(Layer* self, Request* request);

// The tables of this module's layers.
const LayerTable* BootstrapLayerTable();
const LayerTable* PosixLayerTable();
const LayerTable* NullLayerTable();

// The streaming storage's layer. Streaming is switched off until its owner installs the layer's
// table; nothing pushes it yet.
struct FileStack_Streaming {
  // The table of the streaming layer, or null while streaming is off.
  static const LayerTable* Table();
  static void SetTable(const LayerTable* table);
  // A counted reference to the node beneath the streaming layer when it is on the stack, else to
  // the head. Used where a request must reach the disk.
  static void AcquireUnderlyingStack(Layer** out);
};

// The lock-file flag: while set on a thread, an open for writing (0x0002 without 0x0004) on that
// thread takes an exclusive non-blocking flock on the new descriptor. The lock-file creator sets it
// around its open and restores the previous value. Returns the previous value.
bool SetAdvisoryLockOnOpen(bool on);
bool AdvisoryLockOnOpen();

// ---------------------------------------------------------------------------------------------
// Public functions: one request each through the whole stack.

bool SupportsSparseFiles(const char* rootPath);
bool SetWorkingDirectory(const char* path);
bool Close(Handle* handle);
bool GetWorkingDirectory(char* outBuffer, uint32_t outSize);
bool EnumerateDirectory(const char* path, void* context, DirCallback callback, bool doNotFollowLinks);
uint32_t GetFileType(const char* path);  // 0 none / failure, 1 file, 2 directory
bool IsFile(const char* path);
bool IsDirectory(const char* path);
uint32_t GetFileTypeOnStack(Layer** stackReference, const char* path);
bool Flush(Handle* handle);
bool GetInfo(Handle* handle, Info* out);
// The layer's own record of the handle; on failure a static record with size all ones, rest 0.
// A layer that answers without a record of its own has its answer kept in a record of the
// calling thread, valid until that thread's next such answer.
const Info* GetInfoPointer(Handle* handle);
bool GetPathInfo(const char* path, Info* out);
uint64_t GetFreeSpace(const char* path);  // 0 on failure
bool GetPos(Handle* handle, int64_t* position);
uint32_t GetRootLength(const char* path);  // 0 on failure or for a relative path
bool IsAbsolutePath(const char* path);
// False with last error 8 for anything but a regular file.
bool IsLocked(const char* path);
bool GetAbsolutePath(const char* path, char* outBuffer, uint32_t outSize, bool resolveLinks);
// umaskZero asks for the process's creation mask to be ignored; this system never clears the
// mask (folders are always created 0777 under it), so the flag is accepted and has no effect.
bool CreateDirectoryEx(const char* path, bool createParents, bool umaskZero);
bool CreateDirectory(const char* path, bool createParents);
// Never replaces an existing destination.
bool Move(const char* from, const char* to);
bool Copy(const char* from, const char* to, bool overwrite);
// The handle comes back through *handle only on success. Only regular files open: a folder, a
// FIFO, a socket or a device is refused at once (last error 2), never waited on.
bool Open(const char* path, uint32_t mode, Handle** handle);
// *count: in bytes requested, out bytes read (0 when the request fails). Reaching the end of the
// file answers true with the shorter count and last error kEndOfFile.
bool Read(Handle* handle, void* buffer, uint32_t* count);
bool ReadAt(Handle* handle, void* buffer, int64_t offset, uint32_t* count, uint32_t option = 0);
// Writes at the current position; *count: in bytes, out bytes written.
bool Write(Handle* handle, const void* buffer, uint32_t* count, uint32_t option = 0);
// *count is updated on success and left as it was on failure.
bool WriteAt(Handle* handle, const void* buffer, int64_t offset, uint32_t* count, uint32_t option = 0);
bool RemoveDirectory(const char* path);
bool SetEndOfFile(Handle* handle, int64_t offset, uint32_t whence);
bool SetAttributes(const char* path, uint32_t attributes);
bool SetModificationTime(Handle* handle, int64_t time);
bool SetPosition(Handle* handle, int64_t offset, uint32_t whence);
bool SetSparse(Handle* handle, bool flag);
bool SetZeroRange(Handle* handle, int64_t offset, uint64_t length);
bool Delete(const char* path);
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
bool DeleteDirectoryTree(const char* path, bool clearReadOnly);
// The same, leaving the directory itself; false for a path that is no directory (or a link).
bool DeleteDirectoryContents(const char* path, bool clearReadOnly);
// True when the directory part of the path exists or could be made (none counts as existing).
bool EnsureParentDirectory(const char* path);
bool PreallocateFast(Handle* handle, PreallocateParams* params);
bool PreallocateSlow(Handle* handle, PreallocateParams* params);
bool ReadExact(Handle* handle, void* buffer, uint32_t count);

}  // namespace Corvanta::File
