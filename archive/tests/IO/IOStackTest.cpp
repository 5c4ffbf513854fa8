// Building stacks from flag words: which layers each operation passes, in which order, and the
// stack manager's cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Using.h"
#include "IO/IOStack.h"
#include "IO/IOTestLayers.h"

namespace V = System_Varko;
using namespace IOTest;

namespace {

// Which layer a slot's operation belongs to, by the tables the operations come from.
std::map<V::IOOperation, std::string> LayerNames() {
  const std::pair<const char*, const IOLayer*> tables[] = {
      {"Default", V::DefaultLayerTable()}, {"Disk", V::DiskLayerTable()}, {"Memory", V::MemoryLayerTable()},
      {"Offset", V::OffsetLayerTable()},   {"Lock", V::LockLayerTable()},
  };
  // Keyed by function pointer: a stack's slots hold plain operations, and their address is the one
  // thing that tells which layer they came from.
  std::map<V::IOOperation, std::string> names;
  for (const auto& [name, table] : tables)
    for (V::IOOperation operation : table->slots)
      if (operation) names[operation] = name;
  return names;
}

// The layers an operation passes through, outermost first: the slot's chain of descriptors.
std::string Chain(const IOLayer* head, uint32_t op) {
  // Built on the first call and shared by later ones, since the layer tables do not change.
  static const std::map<V::IOOperation, std::string> names = LayerNames();
  std::string chain;
  // One descriptor can hold operations of different layers. With word 0x11 the first holds Lock
  // for both reading and positioning, while the second holds Offset for reading and Disk for
  // positioning. Each operation therefore has to be followed through its own slot.
  for (const IOLayer* d = head; d && d->slots[V::IOSlotIndex(op)]; d = d->next) {
    const auto found = names.find(d->slots[V::IOSlotIndex(op)]);
    chain += chain.empty() ? "" : " ";
    // A question mark stands for an operation that belongs to none of the known tables, so an
    // unexpected one shows up in the comparison.
    chain += found == names.end() ? "?" : found->second;
  }
  return chain;
}

TEST(IOStack, FlagWordsPushTheirLayersInOrder) {
  struct Case {
    const char* name;
    uint32_t word;
    uint32_t op;
    const char* chain;
  } cases[] = {
      {"nothing but the offset layer", 0x0, V::kIORead, "Offset Default"},
      {"no open below the offset layer", 0x0, V::kIOOpen, "Default"},
      {"disk read", 0x1, V::kIORead, "Offset Disk Default"},
      {"disk open", 0x1, V::kIOOpen, "Disk Default"},
      {"disk size", 0x1, V::kIOGetSize, "Offset Disk Default"},
      {"disk physical span", 0x1, V::kIOPhysicalSpan, "Default"},
      {"no offset layer", 0x8001, V::kIORead, "Disk Default"},
      {"memory before disk", 0x5, V::kIORead, "Offset Memory Default"},
      {"lock outermost", 0x11, V::kIORead, "Lock Offset Disk Default"},
      {"lock on positioning", 0x11, V::kIOSetPosition, "Lock Disk Default"},
      {"lock over reopen", 0x11, V::kIOReopen, "Lock Disk Default"},
      {"physical span not locked", 0x11, V::kIOPhysicalSpan, "Default"},
      {"empty layer changes nothing", 0x41, V::kIOWrite, "Offset Disk Default"},
      {"cache alone pushes nothing", 0x81, V::kIOWrite, "Offset Disk Default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IOLayer* head = V::GetIOStack(c.word);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(Chain(head, c.op), c.chain);
  }
  EXPECT_EQ(V::GetIOStack(0x11)->type, 0x11u);
  // The type of a stack need not equal the word that asked for it: 0x8004 gives 0x4, without the
  // bit that leaves out the offset layer.
  EXPECT_EQ(V::GetIOStack(0x8004)->type, 0x4u);
}

TEST(IOStack, EachWordHasItsOwnCachedStack) {
  IOLayer* zero = V::GetIOStack(0);
  EXPECT_EQ(V::GetIOStack(0), zero);
  IOLayer* cacheOnly = V::GetIOStack(0x80);
  EXPECT_NE(cacheOnly, zero);
  // Operation codes are 4 apart. Both words lead through the same layers for each one, yet the
  // cache goes by the word and keeps two stacks.
  for (uint32_t op = V::kIOOpen; op <= V::kIOPhysicalSpan; op += 4) EXPECT_EQ(Chain(cacheOnly, op), Chain(zero, op));
}

TEST(IOStack, ThreadsAskingForANewWordGetOneStack) {
  constexpr uint32_t kWord = 0x00FF0001;  // unknown bits: a word no other test asks for
  constexpr int kThreads = 8;
  std::vector<IOLayer*> heads(kThreads);
  std::vector<std::thread> threads;
  // The index is captured by value and each thread stores into its own element, so the results
  // need no lock.
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&heads, i] { heads[i] = V::GetIOStack(kWord); });
  for (auto& thread : threads) thread.join();
  for (IOLayer* head : heads) EXPECT_EQ(head, heads[0]);
  EXPECT_NE(heads[0], nullptr);
}

TEST(IOStack, StackWithoutBottomFailsAllButSpanAndClose) {
  IOHandle* handle = V::NewIOHandle();
  // Neither a disk nor a memory layer is in this stack, so requests end at the default layer,
  // whose answers are what the loop checks.
  handle->stack = V::GetIOStack(0);
  for (uint32_t op = V::kIOOpen; op <= V::kIOPhysicalSpan; op += 4) {
    SCOPED_TRACE(op);
    uint8_t byte = 0;
    // Built anew for each operation, so that nothing an earlier one changed can affect the next.
    IORequest request = V::MakeIORequest(op, handle);
    request.offset = 100;
    request.length = 7;
    request.buffer = &byte;
    const bool expected = op == V::kIOPhysicalSpan || op == V::kIOClose;
    EXPECT_EQ(V::SendIORequest(handle, &request), expected);
    if (op == V::kIOPhysicalSpan) {
      // The default layer succeeds by leaving the span as it was given.
      EXPECT_EQ(request.offset, 100u);
      EXPECT_EQ(request.length, 7u);
    }
  }
  V::FreeIOHandle(handle);
}

// Layers that record the operations they pass on, for checking the push algorithm itself.
std::vector<std::string> trail;
// Switches C's write from passing the request on to sending a read beneath itself. The test that
// sets it must clear it again, as other tests use the same layer.
bool crossCall = false;

// The comma expression records the name first and then returns the result of the layers below, so
// the trail lists layers in the order they are entered.
bool ARead(IOLayer* self, IORequest* r) { return trail.push_back("A.read"), V::PassOn(self, r); }
bool AWrite(IOLayer* self, IORequest* r) { return trail.push_back("A.write"), V::PassOn(self, r); }
bool BRead(IOLayer* self, IORequest* r) { return trail.push_back("B.read"), V::PassOn(self, r); }
bool BSize(IOLayer* self, IORequest* r) { return trail.push_back("B.size"), V::PassOn(self, r); }
bool COpen(IOLayer* self, IORequest* r) { return trail.push_back("C.open"), V::PassOn(self, r); }
bool CWrite(IOLayer* self, IORequest* r) {
  trail.push_back("C.write");
  if (!crossCall) return V::PassOn(self, r);
  uint8_t byte;
  IORequest read = V::MakeIORequest(V::kIORead, r->handle);
  read.buffer = &byte;
  read.length = 1;
  // The second argument names the operation C is handling, while the request carries the one to
  // send. The read's result becomes the result of the write.
  return V::CallBeneath(self, V::kIOWrite, &read);
}
bool DRead(IOLayer* self, IORequest* r) { return trail.push_back("D.read"), V::PassOn(self, r); }

// Position in the slot list decides the operation: open is first, read third, write fourth and
// size sixth. A null slot means the layer takes no part in it.
constexpr IOLayer kA = {0, nullptr, {nullptr, nullptr, ARead, AWrite}, {}};
constexpr IOLayer kB = {0, nullptr, {nullptr, nullptr, BRead, nullptr, nullptr, BSize}, {}};
constexpr IOLayer kC = {0, nullptr, {COpen, nullptr, nullptr, CWrite}, {}};
constexpr IOLayer kD = {0, nullptr, {nullptr, nullptr, DRead}, {}};

TEST(IOStack, EveryOperationPassesItsOwnLayersOutermostFirst) {
  Device device;
  device.bytes = Pattern(16);
  // Pushed from left to right, so kD ends up outermost and the device at the bottom.
  TestStack stack({DeviceLayerTable(), &kA, &kB, &kC, &kD});
  trail.clear();
  IOHandle* handle = OpenOn(stack.Head(), &device);
  ASSERT_NE(handle, nullptr);
  uint8_t byte = 0;
  EXPECT_TRUE(Read(handle, 0, &byte, 1));
  EXPECT_TRUE(Write(handle, 0, &byte, 1));
  EXPECT_EQ(GetSize(handle), 16u);
  // Reading passes D, B and A but not C, which has no read. Writing passes only C and A, and the
  // size query only B.
  EXPECT_EQ(trail, (std::vector<std::string>{"C.open", "D.read", "B.read", "A.read", "C.write", "A.write", "B.size"}));
  EXPECT_EQ(device.reads.size(), 1u);
  EXPECT_EQ(device.writes.size(), 1u);
  EXPECT_TRUE(Release(handle));
}

TEST(IOStack, CallBeneathReachesTheNextLayerOfAnotherOperation) {
  Device device;
  device.bytes = Pattern(16);
  TestStack stack({DeviceLayerTable(), &kA, &kB, &kC, &kD});
  IOHandle* handle = OpenOn(stack.Head(), &device);
  ASSERT_NE(handle, nullptr);
  // Cleared after the open, which has already recorded "C.open".
  trail.clear();
  crossCall = true;
  uint8_t byte = 0;
  EXPECT_TRUE(Write(handle, 0, &byte, 1));
  crossCall = false;
  // C's read beneath skips D (above C) and starts at B.
  EXPECT_EQ(trail, (std::vector<std::string>{"C.write", "B.read", "A.read"}));
  // C replaced the write with a read, so the device's content is not written although the caller
  // sees success.
  EXPECT_TRUE(device.writes.empty());
  EXPECT_TRUE(Release(handle));
}

TEST(IOStackManager, ShutdownFreesTheStacks) {
  // In this style the child process runs the test program afresh, so the stacks and threads of
  // earlier tests do not get into it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code: 2 if no stack could be built, 1 if one is still
  // handed out after shutdown, 0 if none is. Leaving by _Exit skips the usual exit handlers, and
  // the limit of 8 ends the loop even if the hook never clears.
  EXPECT_EXIT(
      {
        constexpr const char* kModule = "System_Varko::IOStackManager";
        if (!V::GetIOStack(0x1)) std::_Exit(2);
        // The module's last use goes as at process exit; its hook frees every stack.
        for (int i = 0; i < 8 && Corvanta::Using::FindModule(kModule)->hook; ++i) Corvanta::Using::DropUse(kModule);
        std::_Exit(V::GetIOStack(0x1) == nullptr ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
