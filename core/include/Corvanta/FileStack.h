// The file-system request stack for the authors of layers: the request record, the operation
// codes, the layers and their tables, and the stack functions. Callers use Corvanta/File.h.
//
// A public function fills a Request, the dispatcher hands it to the topmost layer whose table has
// a handler for the operation, and that handler answers it or passes it down. Nodes are counted:
// whoever holds a reference releases it with ReleaseLayer. A request lives on its caller's stack.
#pragma once
#include <atomic>
#include <cstdint>

#include "Corvanta/File.h"

namespace Corvanta::File {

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

// Set-end-of-file bits (the request's `mode`; SetEndOfFile sends none). kEndReserve reserves the
// blocks before the new end on the disk first (Reserve); kEndKeepPosition moves only the length,
// from the start, and leaves the position where it was (SetLength).
constexpr uint32_t kEndReserve = 0x01;
constexpr uint32_t kEndKeepPosition = 0x02;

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
  uint32_t mode;                 // open: mode bits; enumerate: do-not-follow-links; no-cache: 0x40;
                                 // set end of file: kEndReserve, kEndKeepPosition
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
[[nodiscard]] bool PushLayer(Layer** stackReference, const LayerTable* table);
// A counted reference to the first node from the top whose table is the given one, or null.
void FindLayer(Layer** out, Layer** stackReference, const LayerTable* table);
// Moves the process head to its next when the head node is of the given table; else false.
[[nodiscard]] bool PopLayer(const LayerTable* table);
// Hands the request to the first node from the referenced one that has a handler for it.
// No error code is set when no layer implements the operation.
[[nodiscard]] uint8_t Dispatch(Layer** stackReference, Request* request);
// Dispatches the request to the layers below self.
[[nodiscard]] uint8_t PassDown(Layer* self, Request* request);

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

uint32_t GetFileTypeOnStack(Layer** stackReference, const char* path);

// ---------------------------------------------------------------------------------------------
// The POSIX layer's open-file record, for code that works on the descriptor itself
// (preallocation, the streaming storage).

struct PosixHandle : Handle {
  int32_t fd;                  // -1 when closed; opened O_NONBLOCK (no effect on a regular file of
                               // a local file system; the layer's reads and writes drop it on EAGAIN)
  uint32_t mode;               // the open-mode bits
  uint8_t infoValid;           // `info` is current
  Info info;                   // cached information; info.name points at `path`
  const uint32_t* sizeSource;  // when set and non-zero, refreshing leaves both sizes alone
  char* path;                  // the path as opened, '\' turned into '/' (owned by the record)
};

// The POSIX record of a handle opened through the default stack; null for null.
inline PosixHandle* AsPosix(Handle* handle) { return static_cast<PosixHandle*>(handle); }

}  // namespace Corvanta::File
