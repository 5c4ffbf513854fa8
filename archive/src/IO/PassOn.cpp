// Passing a request to the layers beneath, in the same slot or in another one.
#include "IO/IOStack.h"

namespace System_Varko {
namespace {
bool ValidOp(uint32_t op) { return op >= kIOOpen && op <= kIOPhysicalSpan && op % 4 == 0; }
}  // namespace

IORequest MakeIORequest(uint32_t op, IOHandle* handle) {
  IORequest request{};
  request.op = op;
  request.handle = handle;
  request.blockIndex = ~0u;
  return request;
}

bool PassOn(IOLayer* self, IORequest* request) {
  if (!ValidOp(request->op)) return false;
  IOLayer* next = self->next;
  if (!next) return false;
  IOOperation operation = next->slots[IOSlotIndex(request->op)];
  return operation && operation(next, request);
}

bool CallBeneath(IOLayer* self, uint32_t selfOp, IORequest* request) {
  if (!ValidOp(request->op) || !ValidOp(selfOp) || !request->handle) return false;
  const uint8_t level = self->levels[IOSlotIndex(selfOp)];
  const uint32_t slot = IOSlotIndex(request->op);
  // Levels fall along every slot's chain: the first one below ours is the layer beneath.
  for (IOLayer* d = request->handle->stack; d; d = d->next)
    if (d->slots[slot] && d->levels[slot] < level) return d->slots[slot](d, request);
  return false;
}

bool SendIORequest(IOHandle* handle, IORequest* request) {
  IOLayer* stack = handle ? StackOf(handle) : nullptr;
  if (!stack || !ValidOp(request->op)) return false;
  request->handle = handle;
  IOOperation operation = stack->slots[IOSlotIndex(request->op)];
  return operation && operation(stack, request);
}

}  // namespace System_Varko
