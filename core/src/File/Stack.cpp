// The process-wide stack of file-system layers: nodes, references, push, pop and dispatch.
//
// A node's `next` never changes after the node is built, so a counted reference to a node keeps
// the whole chain beneath it alive. Only the head cell changes; every read of it together with
// the reference it hands out, and every change of it, happens under one mutex, so a pop or a
// shutdown racing a request can never free the node the request is about to use.
#include <pthread.h>
#include <cstring>
#include <new>

#include "Corvanta/File.h"
#include "Corvanta/Memory.h"
#include "File/StackInternal.h"

namespace Corvanta::File {
namespace {
pthread_mutex_t headMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
Layer* head;  // guarded by headMutex

struct HoldHead {
  HoldHead() { pthread_mutex_lock(&headMutex); }
  ~HoldHead() { pthread_mutex_unlock(&headMutex); }
  HoldHead(const HoldHead&) = delete;
  HoldHead& operator=(const HoldHead&) = delete;
};

void AddReference(Layer* node) {
  if (node) node->refCount.fetch_add(1, std::memory_order_relaxed);
}

// The head with one more reference; builds the bootstrap node when there is no head. Caller holds
// the head mutex.
Layer* AcquireHeadLocked() {
  if (!head) head = NewLayer(BootstrapLayerTable(), nullptr);
  AddReference(head);
  return head;
}

Layer* AcquireReference(Layer** reference) {
  if (!reference) return nullptr;
  if (reference == &head) {
    HoldHead hold;
    return AcquireHeadLocked();
  }
  AddReference(*reference);
  return *reference;
}
}  // namespace

Layer* NewLayer(const LayerTable* table, Layer* next) {
  void* block = Memory::Alloc(sizeof(Layer), Memory::kZeroFill, __FILE__, __LINE__, "File::Layer");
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
  if (head && head->table != BootstrapLayerTable()) return true;  // another thread was first
  Layer* nullNode = NewLayer(NullLayerTable(), nullptr);
  if (!nullNode) return false;
  Layer* posixNode = NewLayer(PosixLayerTable(), nullNode);
  if (!posixNode) {
    ReleaseLayer(nullNode);
    return false;
  }
  Layer* old = head;
  head = posixNode;
  ReleaseLayer(old);  // the head's reference; a running dispatch keeps its own
  return true;
}

Layer** GetStack() { return &head; }

void AcquireStack(Layer** out) {
  if (!out) return;
  HoldHead hold;
  *out = AcquireHeadLocked();
}

void AssignLayer(Layer** reference, Layer* node) {
  if (!reference) return;
  Layer* old;
  if (reference == &head) {
    HoldHead hold;
    if (head == node) return;
    AddReference(node);
    old = head;
    head = node;
  } else {
    if (*reference == node) return;
    AddReference(node);
    old = *reference;
    *reference = node;
  }
  ReleaseLayer(old);
}

void ReleaseLayer(Layer* node) {
  // Iterative, so a deep stack cannot exhaust the thread's stack.
  while (node && node->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Layer* next = node->next;
    node->~Layer();
    Memory::Free(node, 0, __FILE__, __LINE__, "File::Layer");
    node = next;
  }
}

bool PushLayer(Layer** stackReference, const LayerTable* table) {
  if (!stackReference || !table) return false;
  if (stackReference == &head) {
    // A layer pushed on the bootstrap node would hide it from its own bootstrap; build the
    // default stack first so the new layer sits on [POSIX -> null]. Both under one hold of the
    // (recursive) head mutex: a shutdown in between would leave the layer on an empty stack.
    HoldHead hold;
    if (!InstallDefaultStack()) return false;
    Layer* node = NewLayer(table, head);  // takes over the head cell's reference to the old head
    if (!node) return false;
    head = node;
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
  Layer* top = AcquireReference(stackReference);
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
    if (!head || head->table != table) return false;
    old = head;
    head = old->next;
    AddReference(head);
  }
  ReleaseLayer(old);
  return true;
}

uint8_t Dispatch(Layer** stackReference, Request* request) {
  if (!request) return 0;
  uint32_t slot = request->op / 4;
  if (slot >= kSlotCount || request->op % 4) return 0;
  Layer* top = AcquireReference(stackReference);
  uint8_t result = 0;
  for (Layer* node = top; node; node = node->next) {
    if (Handler handler = node->slots[slot]) {
      result = handler(node, request);
      break;
    }
  }
  ReleaseLayer(top);
  return result;
}

uint8_t PassDown(Layer* self, Request* request) {
  if (!self) return 0;
  return Dispatch(&self->next, request);
}

bool ReleaseWholeStack() {
  Layer* old;
  {
    HoldHead hold;
    old = head;
    head = nullptr;
  }
  ReleaseLayer(old);
  return true;
}

}  // namespace Corvanta::File
