/*
 * Gives the layer tests a private chain of layers ending in a recording device, and helpers that
 * send one request through it. A helper builds an IORequest, sends it from the handle's stack and
 * takes the answer out of the same request: a read's count comes back in length, a file size in
 * offset. The device is found through the handle's memoryBuffer, so both it and the TestStack must
 * outlive the handle. Release before either goes out of scope, since closing still runs through
 * them.
 */
#include "IO/IOTestLayers.h"

#include <cstring>

namespace IOTest {
namespace V = System_Varko;

TestStack::TestStack(std::initializer_list<const IOLayer*> tables) : head_(*V::DefaultLayerTable()) {
  // A refused push is recorded as a test failure, but the remaining tables are still pushed.
  for (const IOLayer* table : tables) EXPECT_TRUE(V::PushIOLayer(&head_, table));
}

TestStack::~TestStack() { V::FreeIOLayerChain(&head_); }

namespace {
Device* DeviceOf(IORequest* request) { return static_cast<Device*>(request->handle->memoryBuffer); }

bool DeviceOpen(IOLayer*, IORequest*) { return true; }

bool DeviceClose(IOLayer*, IORequest* request) {
  Device* device = DeviceOf(request);
  ++device->closes;
  return !device->failClose;
}

bool DeviceRead(IOLayer*, IORequest* request) {
  Device* device = DeviceOf(request);
  // Logged before the failure check and with the requested length, so refused and short reads show
  // up as they were asked for.
  device->reads.push_back({request->offset, request->length});
  if (device->failReads) return false;
  const uint64_t size = device->bytes.size();
  // With 8 bytes stored, a read of 4 at offset 6 gets 2. At offset 8 or beyond it gets 0 and still
  // succeeds.
  const uint64_t available = request->offset < size ? size - request->offset : 0;
  const uint32_t count = uint32_t(std::min<uint64_t>(request->length, available));
  if (count) std::memcpy(request->buffer, device->bytes.data() + request->offset, count);
  if (count && device->corruptReads) static_cast<uint8_t*>(request->buffer)[0] ^= 0xFF;
  request->length = count;
  return true;
}

bool DeviceWrite(IOLayer*, IORequest* request) {
  Device* device = DeviceOf(request);
  device->writes.push_back({request->offset, request->length});
  if (device->failWrites) return false;
  const uint64_t end = request->offset + request->length;
  // Growing fills any gap before the offset with zeros. A write that ends inside the vector leaves
  // the size alone.
  if (end > device->bytes.size()) device->bytes.resize(end);
  if (request->length) std::memcpy(device->bytes.data() + request->offset, request->buffer, request->length);
  return true;
}

bool DeviceFlush(IOLayer*, IORequest* request) {
  Device* device = DeviceOf(request);
  ++device->flushes;
  return !device->failFlush;
}

bool DeviceGetSize(IOLayer*, IORequest* request) {
  request->offset = DeviceOf(request)->bytes.size();
  return true;
}

bool DeviceSetSize(IOLayer*, IORequest* request) {
  DeviceOf(request)->bytes.resize(request->offset);
  return true;
}

constexpr IOLayer kDeviceLayer = {0x1000000,
                                  nullptr,
                                  {DeviceOpen, DeviceClose, DeviceRead, DeviceWrite, DeviceFlush, DeviceGetSize,
                                   DeviceSetSize, nullptr, nullptr, nullptr, nullptr},
                                  {}};
}  // namespace

const IOLayer* DeviceLayerTable() { return &kDeviceLayer; }

IOHandle* OpenOn(IOLayer* stack, Device* device, IORequest* open) {
  IOHandle* handle = V::NewIOHandle();
  handle->stack = stack;
  handle->memoryBuffer = device;
  // The caller's open request is copied, so whatever the layers change in it is not seen by the
  // caller.
  IORequest request = open ? *open : V::MakeIORequest(V::kIOOpen, handle);
  request.op = V::kIOOpen;
  if (!V::SendIORequest(handle, &request)) {
    // No reference has been taken yet, so the handle is freed directly instead of released.
    V::FreeIOHandle(handle);
    return nullptr;
  }
  V::AddIOHandleRef(handle);
  return handle;
}

bool Release(IOHandle* handle) {
  bool closed = false;
  V::ReleaseIOHandleRef(handle, &closed);
  return closed;
}

bool Read(IOHandle* handle, uint64_t offset, void* buffer, uint32_t length, uint32_t* count) {
  IORequest request = V::MakeIORequest(V::kIORead, handle);
  request.offset = offset;
  request.buffer = buffer;
  request.length = length;
  const bool ok = V::SendIORequest(handle, &request);
  // On failure length may still hold the requested size, so the count is forced to 0.
  if (count) *count = ok ? request.length : 0;
  return ok;
}

bool Write(IOHandle* handle, uint64_t offset, const void* buffer, uint32_t length) {
  IORequest request = V::MakeIORequest(V::kIOWrite, handle);
  request.offset = offset;
  request.buffer = const_cast<void*>(buffer);
  request.length = length;
  return V::SendIORequest(handle, &request);
}

bool Write(IOHandle* handle, uint64_t offset, const Bytes& bytes) {
  return Write(handle, offset, bytes.data(), uint32_t(bytes.size()));
}

bool SetSize(IOHandle* handle, uint64_t size) {
  IORequest request = V::MakeIORequest(V::kIOSetSize, handle);
  request.offset = size;
  return V::SendIORequest(handle, &request);
}

bool Flush(IOHandle* handle) {
  IORequest request = V::MakeIORequest(V::kIOFlush, handle);
  return V::SendIORequest(handle, &request);
}

uint64_t GetSize(IOHandle* handle) {
  IORequest request = V::MakeIORequest(V::kIOGetSize, handle);
  return V::SendIORequest(handle, &request) ? request.offset : ~uint64_t(0);
}

Bytes ReadAll(IOHandle* handle, uint64_t offset, uint32_t length) {
  Bytes bytes(length);
  uint32_t count = 0;
  // A failed read and a successful read of nothing both give an empty vector; use Read to tell
  // them apart.
  if (!Read(handle, offset, bytes.data(), length, &count)) return {};
  bytes.resize(count);
  return bytes;
}

Bytes Pattern(size_t size, uint32_t seed) {
  Bytes bytes(size);
  // Seed 0 starts at 1, because the shifts and XORs below would keep a zero state at zero. For one
  // seed, a shorter pattern is a prefix of a longer one.
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x);
  }
  return bytes;
}

}  // namespace IOTest
