// The IO stack for layer authors: the stack manager, the layer tables, passing requests on, and
// the lifecycle of IOHandles and their cells.
//
// A built stack lives until the module "System_Varko::IOStackManager" shuts down at process exit.
// A handle is freed by the thread that gives back its last reference; that release runs the close
// chain and reports its result, so that a failed close (data that never reached the disk) is not
// lost. Layers below the lock layer are not serialised.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Corvanta/Archive/SFile.h"
#include "IO/IOHandle.h"

namespace System_Varko {

// ---------------------------------------------------------------------------------------------
// Stacks

// One stack per distinct flag word, built on first use and kept for the rest of the process.
class IOStackManager {
 public:
  // The head of the stack for exactly this flag word; null once the manager has shut down.
  static IOLayer* GetStack(uint32_t flags);
};

inline IOLayer* GetIOStack(uint32_t flags) { return IOStackManager::GetStack(flags); }
// The flag word a head returned by GetIOStack was built for; false for any other descriptor.
[[nodiscard]] bool GetIOStackFlags(const IOLayer* head, uint32_t* flags);

// Pushes the layers of a flag word onto a head that holds DefaultLayer: one bottom layer (0x2
// before 0x4 before 0x1), the offset layer unless 0x8000, then 0x400, 0x8, 0x40, 0x20, 0x100 with
// the aligned-unit cache above it, 0x200, 0x4000 and the lock layer 0x10 outermost. Kinds whose
// layer this library does not have yet are skipped. False when memory is exhausted.
[[nodiscard]] bool PushIOLayers(IOLayer* head, uint32_t flags);
// Pushes one layer's table onto the head (the head keeps the outermost implementation of every
// slot). False when memory is exhausted; the head is then unchanged.
[[nodiscard]] bool PushIOLayer(IOLayer* head, const IOLayer* table);
// Frees every descriptor below the head (not the head itself).
void FreeIOLayerChain(IOLayer* head);

// The table of a layer kind (one kind bit), or null when this library has no such layer.
const IOLayer* IOLayerTable(uint32_t kind);
const IOLayer* DefaultLayerTable();
const IOLayer* EmptyLayerTable();
const IOLayer* DiskLayerTable();
const IOLayer* MemoryLayerTable();
const IOLayer* OffsetLayerTable();
const IOLayer* LockLayerTable();
const IOLayer* VerifyLayerTable();
const IOLayer* Salsa20LayerTable();
const IOLayer* BlockChecksumLayerTable();
const IOLayer* IOAlignUnitTable();
// The archived-file read layer (Handlers/): the bottom of every archived file's stack.
const IOLayer* VarkoReadLayerTable();
// The layers of delta files (Delta/): the metadata block's reader and the patch chain's applier.
const IOLayer* MetadataLayerTable();
const IOLayer* DeltaLayerTable();

// ---------------------------------------------------------------------------------------------
// Passing requests on

// Calls the same slot (the request's op) of self's next; false when there is none.
[[nodiscard]] bool PassOn(IOLayer* self, IORequest* request);
// Calls the request's op in the first layer beneath the layer whose `selfOp` operation was reached
// through self, whatever op that is (a cache reading while it writes, an open closing again).
[[nodiscard]] bool CallBeneath(IOLayer* self, uint32_t selfOp, IORequest* request);
// Sends the request through the handle's whole stack; false without a stack or an operation.
[[nodiscard]] bool SendIORequest(IOHandle* handle, IORequest* request);
// A request of the op for the handle, every other field zero.
IORequest MakeIORequest(uint32_t op, IOHandle* handle);

// ---------------------------------------------------------------------------------------------
// Handles

// A zeroed handle: no references, base offset 0, repaired 0, repairable 1. Null when memory is
// exhausted.
IOHandle* NewIOHandle();
// Constructs such a handle at the start of a zeroed block; null gives null.
IOHandle* PlaceIOHandle(void* block);
// Frees a handle without a close request (its open failed, or its close already ran).
void FreeIOHandle(IOHandle* handle);
void AddIOHandleRef(IOHandle* handle);
// Gives back one reference and returns the new count. The last one sends the close request
// through the handle's stack (when it has one) and frees the handle, also when the close failed.
// *closed (optional) is false when this release ran a close that failed, true otherwise.
int32_t ReleaseIOHandleRef(IOHandle* handle, bool* closed = nullptr);
// *slot takes a reference to source (null allowed), then the handle *slot held is given back, in
// that order so that assigning a handle to its own slot is safe. False when that release ran a
// close that failed.
[[nodiscard]] bool AssignIOHandleRef(IOHandle** slot, IOHandle* source);
// The same for cells: target holds source's handle afterwards (null cells are refused).
[[nodiscard]] bool IOHandleAssign(ArchiveFileHandle* target, const ArchiveFileHandle* source);
// Gives back the references the handle holds on its owner archive and on the archive it was found
// in, and clears both fields. False when a release failed (an archive's last changes not written).
[[nodiscard]] bool IOHandleDetachArchive(IOHandle* handle);

// A new cell holding the caller's reference to the handle (no reference is added); null when
// memory is exhausted. FreeArchiveFileHandle frees a cell only: the reference is the caller's.
ArchiveFileHandle* NewArchiveFileHandle(IOHandle* handle);
void FreeArchiveFileHandle(ArchiveFileHandle* cell);

// The open pattern of every open routine: stores the stack of the flag word in the handle, sends
// the request (op set to open, handle set) and on success hands out a new cell with the first
// reference. On failure the handle is freed without a close request and *out is null.
[[nodiscard]] bool OpenIOHandle(IOHandle* handle, uint32_t stackFlags, IORequest* request, ArchiveFileHandle** out);
// OpenFileIO of a file that exists: a read-write open never creates it.
[[nodiscard]] bool OpenExistingFileIO(const char* path, uint32_t flags, ArchiveFileHandle** out);

// The single allocation of an archived file: the handle, its name, the in-memory sector offset
// table, the IO handler and the error handler, each at an offset aligned for any object.
struct ArchivedFileIOLayout {
  size_t nameOffset;
  size_t tableOffset;
  uint32_t tableEntries;         // 32-bit entries with room in the block; 0 = none (made when needed)
  size_t handlerOffset;
  size_t errorHandlerOffset;
  size_t total;                  // 0 when the sizes do not fit in memory
};
constexpr uint32_t kOpenArchivedNoTableRoom = 0x20000;  // archived-file open flag: no table room for big files
constexpr uint32_t kOpenArchivedKeepHandle = 0x10000;   // archived-file open flag: the handle is set up already
ArchivedFileIOLayout ArchivedFileIOLayoutOf(const char* name, const Corvanta::Varko::Archive* archive,
                                            const FileEntry* entry, uint32_t openFlags, size_t handlerSize,
                                            size_t errorHandlerSize);
// The zeroed block of that layout with a handle constructed at its start (as NewIOHandle); the
// name is copied in by the read layer's open. Null when memory is exhausted.
IOHandle* AllocArchivedFileIOHandle(const char* name, const Corvanta::Varko::Archive* archive,
                                    const FileEntry* entry, uint32_t openFlags, size_t handlerSize,
                                    size_t errorHandlerSize, ArchivedFileIOLayout* layout = nullptr);

}  // namespace System_Varko
