// The lock layer serialises a shared handle and lets a layer call the stack again.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "IO/IOStack.h"
#include "IO/IOTestLayers.h"

namespace V = System_Varko;
using namespace IOTest;

namespace {

std::atomic<int> inside{0};
std::atomic<int> mostInside{0};
bool reenter = false;

// Counts how many threads are inside the layers below the lock at once; a size request first
// asks the whole stack again for a read.
bool Probe(IOLayer* self, IORequest* request) {
  const int now = inside.fetch_add(1) + 1;
  int seen = mostInside.load();
  while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
  }
  std::this_thread::yield();
  bool ok = true;
  if (reenter && request->op == V::kIOGetSize) {
    uint8_t byte;
    ok = Read(request->handle, 0, &byte, 1);
  }
  ok = ok && V::PassOn(self, request);
  inside.fetch_sub(1);
  return ok;
}

constexpr IOLayer kProbe = {0, nullptr, {nullptr, nullptr, Probe, Probe, nullptr, Probe}, {}};

TEST(LockLayer, OneThreadAtATimeIsBelowTheLock) {
  Device device;
  device.bytes = Pattern(64);
  TestStack stack({DeviceLayerTable(), &kProbe, V::LockLayerTable()});
  IOHandle* handle = OpenOn(stack.Head(), &device);
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(handle->lockMutex, nullptr);
  mostInside = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([handle, t] {
      for (int i = 0; i < 200; ++i) {
        uint8_t byte = uint8_t(t);
        EXPECT_TRUE(t % 2 ? Write(handle, 0, &byte, 1) : Read(handle, 0, &byte, 1));
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mostInside.load(), 1);
  EXPECT_EQ(device.reads.size() + device.writes.size(), 800u);
  EXPECT_TRUE(Release(handle));
}

TEST(LockLayer, ALayerMayCallTheLockedStackAgain) {
  Device device;
  device.bytes = Pattern(8);
  TestStack stack({DeviceLayerTable(), &kProbe, V::LockLayerTable()});
  IOHandle* handle = OpenOn(stack.Head(), &device);
  ASSERT_NE(handle, nullptr);
  reenter = true;
  EXPECT_EQ(GetSize(handle), 8u);  // would deadlock on a plain mutex
  reenter = false;
  EXPECT_EQ(device.reads.size(), 1u);
  EXPECT_TRUE(Release(handle));
  EXPECT_EQ(device.closes, 1);
}

}  // namespace
