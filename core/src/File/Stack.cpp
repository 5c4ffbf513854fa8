// The process-wide stack of file-system layers: nodes, references, push, pop and dispatch.
//
// A node's `next` never changes after the node is built, so whatever keeps a node alive keeps the
// whole chain beneath it alive. Only the head cell changes, and only under headMutex (push, pop,
// bootstrap, assignment, shutdown).
//
// Requests read the head without that lock and without touching reference counts: a dispatch
// names the head node in one of its thread's hazard slots, then checks that the cell still holds
// that node. A node whose last counted reference goes while a slot names it is not freed but set
// aside (with the reference to its `next`), and freed once no slot names it. So a pop or a
// shutdown racing a request never frees the node the request is using, and a request costs a
// store to a line of its own thread instead of a lock and two shared counter updates.
#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "Corvanta/FileStack.h"
#include "Corvanta/Memory.h"
#include "Corvanta/Test/FileTesting.h"
#include "File/StackInternal.h"

namespace Corvanta::File {
StackInternal::Shared StackInternal::shared;
constinit thread_local StackInternal::Reader* StackInternal::threadReader = nullptr;

namespace {
pthread_mutex_t headMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

using namespace StackInternal;

std::atomic_ref<Layer*> HeadCell() { return std::atomic_ref<Layer*>(shared.head); }

struct HoldHead {
  HoldHead() { pthread_mutex_lock(&headMutex); }
  ~HoldHead() { pthread_mutex_unlock(&headMutex); }
  HoldHead(const HoldHead&) = delete;
  HoldHead& operator=(const HoldHead&) = delete;
};

// The block behind every node: the node, then the link of the list of nodes set aside.
struct NodeBlock {
  Layer layer;
  Layer* setAsideNext;
};
static_assert(offsetof(NodeBlock, layer) == 0);

NodeBlock* BlockOf(Layer* node) { return reinterpret_cast<NodeBlock*>(node); }

void AddReference(Layer* node) {
  if (node) node->refCount.fetch_add(1, std::memory_order_relaxed);
}

void FreeNode(Layer* node) {
  node->~Layer();
  Memory::Free(node, 0, __FILE__, __LINE__, "File::Layer");
}

// ---- hazard slots ----

thread_local bool threadReaderReleased = false;

// Owns the thread's record and gives it back when the thread ends. A request made after that
// (from another thread-exit destructor) takes counted references.
struct ReaderRelease {
  Reader* reader = nullptr;
  ~ReaderRelease() {
    if (reader) {
      for (auto& hazard : reader->hazards) hazard.store(nullptr, std::memory_order_release);
      reader->depth = 0;
      reader->taken.store(false, std::memory_order_release);
    }
    threadReader = nullptr;
    threadReaderReleased = true;
  }
};
thread_local ReaderRelease readerRelease;

// Whether a slot of any thread names the node.
bool Named(const Layer* node) {
  for (Reader* r = shared.readers.load(std::memory_order_acquire); r; r = r->nextReader)
    for (const auto& hazard : r->hazards)
      if (hazard.load(std::memory_order_seq_cst) == node) return true;
  return false;
}

// ---- the barrier pair ----
//
// A dispatch stores its slot, then reads the head again; a release moves the head away from a
// node (or drops its last count), then reads the slots. Each side must see the other's store.
// Where the kernel can make every running thread of the process pass a full barrier on request
// (membarrier), a dispatch stores its slot plainly and the rare release pays for the barrier;
// elsewhere both sides use sequentially consistent stores and loads.
pthread_mutex_t barrierMutex = PTHREAD_MUTEX_INITIALIZER;
bool barrierTried;  // guarded by barrierMutex

// Asks once per process for the barrier on request; dispatches store plainly from then on.
void TryLightReaders() {
  pthread_mutex_lock(&barrierMutex);
  if (!barrierTried) {
    barrierTried = true;
    if (::syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0)
      shared.lightReaders.store(true, std::memory_order_release);
  }
  pthread_mutex_unlock(&barrierMutex);
}

enum class Use { kNone, kNamed, kUnknown };

// Whether a dispatch may still use a node whose last counted reference has just gone. Under
// barrierMutex, so that dispatches turning light meanwhile cannot be missed. kUnknown when the
// barrier failed (the kernel gave no reason to expect it).
Use UseOf(const Layer* node) {
  pthread_mutex_lock(&barrierMutex);
  bool barrier = !shared.lightReaders.load(std::memory_order_relaxed) ||
                 ::syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
  Use use = !barrier ? Use::kUnknown : Named(node) ? Use::kNamed : Use::kNone;
  pthread_mutex_unlock(&barrierMutex);
  return use;
}

// The calling thread's record, taken on its first request; null when none can be had.
Reader* TakeReader() {
  if (threadReaderReleased) return nullptr;
  Reader* reader = nullptr;
  for (Reader* r = shared.readers.load(std::memory_order_acquire); r && !reader; r = r->nextReader) {
    bool expected = false;
    if (!r->taken.load(std::memory_order_relaxed) &&
        r->taken.compare_exchange_strong(expected, true, std::memory_order_acquire))
      reader = r;
  }
  if (!reader) {
    void* block = Memory::Alloc(sizeof(Reader) + alignof(Reader), 0, __FILE__, __LINE__, "File::Reader");
    if (!block) return nullptr;
    uintptr_t aligned = (uintptr_t(block) + alignof(Reader) - 1) & ~uintptr_t(alignof(Reader) - 1);
    reader = new (reinterpret_cast<void*>(aligned)) Reader{};
    reader->taken.store(true, std::memory_order_relaxed);
    Reader* first = shared.readers.load(std::memory_order_relaxed);
    do reader->nextReader = first;
    while (!shared.readers.compare_exchange_weak(first, reader, std::memory_order_release, std::memory_order_relaxed));
  }
  readerRelease.reader = reader;  // the first use registers the release at thread exit
  threadReader = reader;
  TryLightReaders();
  return reader;
}

// ---- nodes set aside ----

pthread_mutex_t setAsideMutex = PTHREAD_MUTEX_INITIALIZER;
Layer* setAside;                   // guarded by setAsideMutex

void ReleaseUnnamed(Layer* node);

}  // namespace

// Skips the work when another thread is at it; the nodes it leaves are looked at again after the
// next request.
void StackInternal::FreeUnnamedSetAside() {
  if (pthread_mutex_trylock(&setAsideMutex) != 0) return;
  Layer* kept = nullptr;
  Layer* unnamed = nullptr;
  int keptCount = 0;
  for (Layer* node = setAside; node;) {
    Layer* following = BlockOf(node)->setAsideNext;
    if (Named(node)) {
      BlockOf(node)->setAsideNext = kept;
      kept = node;
      ++keptCount;
    } else {
      BlockOf(node)->setAsideNext = unnamed;
      unnamed = node;
    }
    node = following;
  }
  setAside = kept;
  shared.setAsideCount.store(keptCount, std::memory_order_relaxed);
  pthread_mutex_unlock(&setAsideMutex);
  while (unnamed) {
    Layer* following = BlockOf(unnamed)->setAsideNext;
    Layer* next = unnamed->next;
    FreeNode(unnamed);
    ReleaseUnnamed(next);
    unnamed = following;
  }
}

namespace {
void SetAside(Layer* node) {
  pthread_mutex_lock(&setAsideMutex);
  BlockOf(node)->setAsideNext = setAside;
  setAside = node;
  shared.setAsideCount.fetch_add(1, std::memory_order_seq_cst);
  pthread_mutex_unlock(&setAsideMutex);
  FreeUnnamedSetAside();  // the dispatch that named it may have ended meanwhile
}

// ReleaseLayer's work. Iterative, so a deep stack cannot exhaust the thread's stack.
void ReleaseUnnamed(Layer* node) {
  while (node && node->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    switch (UseOf(node)) {
      case Use::kNamed:
        SetAside(node);  // keeps its reference to `next` until it is freed
        return;
      case Use::kUnknown:
        return;  // a node that may be in use is never freed
      case Use::kNone:
        break;
    }
    Layer* next = node->next;
    FreeNode(node);
    node = next;
  }
}

// ---- dispatch ----

// The head with one more reference; builds the bootstrap node when there is no head. Caller holds
// the head mutex.
Layer* AcquireHeadLocked() {
  Layer* node = HeadCell().load(std::memory_order_relaxed);
  if (!node) {
    node = NewLayer(BootstrapLayerTable(), nullptr);
    HeadCell().store(node, std::memory_order_seq_cst);
  }
  AddReference(node);
  return node;
}

uint8_t DispatchCounted(uint32_t slot, Request* request) {
  Layer* top;
  {
    HoldHead hold;
    top = AcquireHeadLocked();
  }
  uint8_t result = Walk(top, slot, request);
  ReleaseLayer(top);
  return result;
}

bool ValidSlot(const Request* request, uint32_t* slot) {
  *slot = request->op / 4;
  return *slot < kSlotCount && request->op % 4 == 0;
}
}  // namespace

uint8_t StackInternal::DispatchOnHeadSlowly(uint32_t slot, Request* request) {
  Reader* reader = threadReader ? threadReader : TakeReader();
  const bool light = shared.lightReaders.load(std::memory_order_acquire);
  if (!reader) return DispatchCounted(slot, request);
  Layer* node = HeadCell().load(std::memory_order_acquire);
  if (!node) return DispatchCounted(slot, request);  // builds the bootstrap node
  const int depth = reader->depth;
  // A dispatch of this thread that encloses this one already keeps the same head alive.
  if (depth > 0 && reader->hazards[depth - 1].load(std::memory_order_relaxed) == node)
    return Walk(node, slot, request);
  if (depth == kHazardSlots) return DispatchCounted(slot, request);

  std::atomic<Layer*>& hazard = reader->hazards[depth];
  for (;;) {
    if (light) {
      hazard.store(node, std::memory_order_relaxed);
      std::atomic_signal_fence(std::memory_order_seq_cst);  // the release's barrier orders the rest
    } else {
      hazard.store(node, std::memory_order_seq_cst);
    }
    Layer* again = HeadCell().load(std::memory_order_seq_cst);
    if (again == node) break;
    node = again;
    if (!node) {
      hazard.store(nullptr, std::memory_order_relaxed);
      return DispatchCounted(slot, request);
    }
  }
  reader->depth = depth + 1;
  uint8_t result = Walk(node, slot, request);
  reader->depth = depth;
  hazard.store(nullptr, std::memory_order_release);
  if (shared.setAsideCount.load(std::memory_order_relaxed)) FreeUnnamedSetAside();
  return result;
}

Layer* NewLayer(const LayerTable* table, Layer* next) {
  void* block = Memory::Alloc(sizeof(NodeBlock), Memory::kZeroFill, __FILE__, __LINE__, "File::Layer");
  if (!block) return nullptr;
  Layer* node = new (block) Layer{};
  node->next = next;
  std::memcpy(node->slots, table->slots, sizeof node->slots);
  node->table = table;
  node->refCount.store(1, std::memory_order_relaxed);
  return node;
}

bool InstallDefaultStack() {
  HoldHead hold;
  Layer* old = HeadCell().load(std::memory_order_relaxed);
  if (old && old->table != BootstrapLayerTable()) return true;  // another thread was first
  Layer* nullNode = NewLayer(NullLayerTable(), nullptr);
  if (!nullNode) return false;
  Layer* posixNode = NewLayer(PosixLayerTable(), nullNode);
  if (!posixNode) {
    ReleaseLayer(nullNode);
    return false;
  }
  HeadCell().store(posixNode, std::memory_order_seq_cst);
  ReleaseLayer(old);  // the head's reference; a running dispatch keeps the node alive itself
  return true;
}

Layer** GetStack() { return &shared.head; }

void AcquireStack(Layer** out) {
  if (!out) return;
  HoldHead hold;
  *out = AcquireHeadLocked();
}

void AssignLayer(Layer** reference, Layer* node) {
  if (!reference) return;
  Layer* old;
  if (reference == &shared.head) {
    HoldHead hold;
    old = HeadCell().load(std::memory_order_relaxed);
    if (old == node) return;
    AddReference(node);
    HeadCell().store(node, std::memory_order_seq_cst);
  } else {
    if (*reference == node) return;
    AddReference(node);
    old = *reference;
    *reference = node;
  }
  ReleaseLayer(old);
}

void ReleaseLayer(Layer* node) { ReleaseUnnamed(node); }

bool PushLayer(Layer** stackReference, const LayerTable* table) {
  if (!stackReference || !table) return false;
  if (stackReference == &shared.head) {
    // A layer pushed on the bootstrap node would hide it from its own bootstrap; build the
    // default stack first so the new layer sits on [POSIX -> null]. Both under one hold of the
    // (recursive) head mutex: a shutdown in between would leave the layer on an empty stack.
    HoldHead hold;
    if (!InstallDefaultStack()) return false;
    // The new node takes over the head cell's reference to the old head.
    Layer* node = NewLayer(table, HeadCell().load(std::memory_order_relaxed));
    if (!node) return false;
    HeadCell().store(node, std::memory_order_seq_cst);
    return true;
  }
  Layer* node = NewLayer(table, *stackReference);
  if (!node) return false;
  *stackReference = node;
  return true;
}

void FindLayer(Layer** out, Layer** stackReference, const LayerTable* table) {
  if (!out) return;
  *out = nullptr;
  if (!stackReference) return;
  Layer* top;
  if (stackReference == &shared.head) {
    AcquireStack(&top);
  } else {
    top = *stackReference;
    AddReference(top);
  }
  for (Layer* node = top; node; node = node->next) {
    if (node->table == table) {
      AddReference(node);
      *out = node;
      break;
    }
  }
  ReleaseLayer(top);
}

bool PopLayer(const LayerTable* table) {
  Layer* old;
  {
    HoldHead hold;
    old = HeadCell().load(std::memory_order_relaxed);
    if (!old || old->table != table) return false;
    AddReference(old->next);
    HeadCell().store(old->next, std::memory_order_seq_cst);
  }
  ReleaseLayer(old);
  return true;
}

uint8_t Dispatch(Layer** stackReference, Request* request) {
  uint32_t slot;
  if (!request || !ValidSlot(request, &slot) || !stackReference) return 0;
  if (stackReference == &shared.head) return DispatchOnHeadSlowly(slot, request);
  // Another reference: its owner keeps it, but a handler may point it elsewhere meanwhile.
  Layer* top = *stackReference;
  AddReference(top);
  uint8_t result = Walk(top, slot, request);
  ReleaseLayer(top);
  return result;
}

uint8_t PassDown(Layer* self, Request* request) {
  uint32_t slot;
  if (!self || !request || !ValidSlot(request, &slot)) return 0;
  // The dispatch that called self keeps self, and with it self->next, alive.
  return Walk(self->next, slot, request);
}

int Testing::NodesSetAside() {
  pthread_mutex_lock(&setAsideMutex);
  int count = 0;
  for (Layer* node = setAside; node; node = BlockOf(node)->setAsideNext) ++count;
  pthread_mutex_unlock(&setAsideMutex);
  return count;
}

bool ReleaseWholeStack() {
  Layer* old;
  {
    HoldHead hold;
    old = HeadCell().load(std::memory_order_relaxed);
    HeadCell().store(nullptr, std::memory_order_seq_cst);
  }
  ReleaseLayer(old);
  return true;
}

}  // namespace Corvanta::File
