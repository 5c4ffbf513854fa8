// The archive library's IO stack: layer descriptors, requests and the open-file record.
//
// Every byte the library reads or writes passes a chain of layers chosen by a flag word. The
// stack manager builds one stack per distinct word and keeps it for the rest of the process. An
// open file of any kind is an IOHandle: reference-counted, naming its stack and carrying the
// per-handle state of every layer in it. Requests live on the caller's stack for one call.
#pragma once
#include <atomic>
#include <cstdint>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/File.h"
#include "Corvanta/Lock.h"

namespace Corvanta::Varko {
struct Archive;
class VrkErrorHandler;
}  // namespace Corvanta::Varko

namespace System_Varko {

class IOHandler;
struct IOHandle;
struct IORequest;
struct IOLayer;

// Operation codes; slot index = (code - 8) / 4.
enum IOOp : uint32_t {
  kIOOpen = 8,
  kIOClose = 12,
  kIORead = 16,
  kIOWrite = 20,
  kIOFlush = 24,
  kIOGetSize = 28,
  kIOSetSize = 32,
  kIOSetPosition = 36,
  kIOReopen = 40,
  kIODiscardBuffers = 44,
  kIOPhysicalSpan = 48,
};
constexpr uint32_t kIOSlotCount = 11;
// IORequest::flags of kIOSetSize: reserve the blocks before the new end (the disk layer).
constexpr uint32_t kIOSetSizeReserve = 0x1;
constexpr uint32_t IOSlotIndex(uint32_t op) { return (op - 8) / 4; }

// Layer flag words: the kind bit of each layer.
enum IOLayerFlag : uint32_t {
  kLayerDisk = 0x1,
  kLayerArchivedFile = 0x2,
  kLayerMemory = 0x4,
  kLayerVerify = 0x8,
  kLayerLock = 0x10,
  kLayerSalsa20 = 0x20,
  kLayerEmpty = 0x40,
  kLayerAlignUnit = 0x80,       // pushed only together with kLayerBlockChecksum
  kLayerBlockChecksum = 0x100,
  kLayerMetadata = 0x200,
  kLayerDelta = 0x400,
  kLayerRawMd5 = 0x4000,
  kLayerNoOffset = 0x8000,      // the offset layer is pushed unless this is set
};

// One operation of a layer: reached through descriptor `self`, answers true on success.
using IOOperation = bool (*)(IOLayer* self, IORequest* request);

struct IOLayer {
  uint32_t type;                 // kind bit; in a stack's head the union of every layer's kind
  IOLayer* next;                 // the descriptor beneath; null at the end of the chain
  IOOperation slots[kIOSlotCount];  // open .. physicalSpan; null = not implemented here
  // In a built stack: for each slot, the push level of the layer whose operation it holds
  // (DefaultLayer 0, the first layer pushed 1, ...), so that a layer can find the layer beneath it
  // in another slot's chain. Unused in the static tables.
  uint8_t levels[kIOSlotCount];
};

struct IORequest {
  uint32_t op;
  IOHandle* handle;
  const char* name;              // open: archived file's name, or disk file's path
  const char* path;              // open of a disk file: the path actually opened when not null
  uint32_t flags;                // open: open flags; physicalSpan: check the tables first (0/1);
                                 // setSize: kIOSetSizeReserve
  const uint8_t* key;            // open: Salsa20 key
  int32_t keyLength;             // below 1 = no decryption
  const FileEntry* entry;        // open: the block entry of an archived file
  uint32_t blockIndex;           // open: index in the block table, all ones when none
  void* buffer;                  // read and write: the data; memory open: a ByteBuffer or null
  uint64_t offset;               // position or size in; getSize and physicalSpan: the result
  uint32_t length;               // byte count in, count done out; raw-MD5 open: the chunk size
};

struct IOHandle {
  FileEntry entry;               // archived file: its block entry; disk file: sizes only
  uint32_t blockIndex;
  uint64_t position;
  Corvanta::File::Handle* coreFile;
  char* name;
  void* verifyState;
  Corvanta::Lock::Mutex* lockMutex;
  IOHandler* handler;
  Corvanta::Varko::VrkErrorHandler* errorHandler;
  bool (*readEntry)(IOHandler* handler, void* buffer, uint64_t offset, uint32_t* length);
  bool (*writeEntry)(IOHandler* handler, const void* buffer, uint64_t offset, uint32_t length);
  IOLayer* stack;                // moved by MoveIOHandleToStack only; see StackOf
  Corvanta::Varko::Archive* archive;  // owner archive, null for a plain file
  ArchiveHandle foundIn;         // archive the name was found in, when not the owner
  void* salsaState;
  std::atomic<int32_t> refCount;
  void* memoryBuffer;
  void* alignState;
  void* blockChecksumState;
  void* deltaState;
  void* rawMD5State;
  uint64_t baseOffset;           // added to every offset by the offset layer
  uint8_t repaired;
  uint8_t repairable;
  uint32_t openMode;             // disk layer: the core open mode, for reopen
  uint32_t openFlags;            // archived file with a metadata block: its open flags, for the
                                 // open of the stack it moves to once the block is read
};

// A handle shared by threads behind a lock layer may move to another stack (a delta file once its
// metadata block is read) under that lock while another thread picks the stack to send its
// request into: the pointer is read and written atomically. Both stacks begin with the lock layer,
// so either one serialises the request.
inline IOLayer* StackOf(IOHandle* handle) {
  return std::atomic_ref<IOLayer*>(handle->stack).load(std::memory_order_acquire);
}
inline void MoveIOHandleToStack(IOHandle* handle, IOLayer* stack) {
  std::atomic_ref<IOLayer*>(handle->stack).store(stack, std::memory_order_release);
}

}  // namespace System_Varko
