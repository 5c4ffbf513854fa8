// The request stack: bootstrap, dispatch through layers, push, find, pop and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/Test/FileTesting.h"
#include "Corvanta/Test/TempDir.h"
#include "File/FileTestSupport.h"
#include "File/StackInternal.h"

namespace Corvanta::File {
namespace {
using FileTest::StackTables;

// A layer that answers only the file-type request and records what it saw.
std::atomic<int> typeRequests{0};
uint8_t AnswerTypeAsDirectory(Layer*, Request* request) {
  typeRequests.fetch_add(1);
  request->info = &request->infoStorage;
  request->info->type = kTypeDirectory;
  return 1;
}
constexpr LayerTable kTypeOnlyTable = {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, AnswerTypeAsDirectory}};

// A layer that counts information requests and passes them down.
std::atomic<int> passedDown{0};
uint8_t CountAndPassDown(Layer* self, Request* request) {
  passedDown.fetch_add(1);
  return PassDown(self, request);
}
LayerTable MakeInfoCounter() {
  LayerTable table{};
  table.slots[kOpInfo / 4] = CountAndPassDown;
  return table;
}
const LayerTable kInfoCounterTable = MakeInfoCounter();

// A pass-through layer that holds the requests it sees until the test lets them go on.
std::atomic<int> held{0};
std::atomic<bool> letGo{false};
uint8_t HoldThenPassDown(Layer* self, Request* request) {
  held.fetch_add(1);
  while (!letGo.load()) std::this_thread::yield();
  return PassDown(self, request);
}
LayerTable MakeHolding() {
  LayerTable table{};
  for (Handler& slot : table.slots) slot = HoldThenPassDown;
  return table;
}
const LayerTable kHoldingTable = MakeHolding();

class StackTest : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override { Shutdown(); }
  void TearDown() override { Shutdown(); }
};

TEST_F(StackTest, FirstRequestOfAnyKindInstallsPosixOverNull) {
  // Before any request the head is the bootstrap node.
  EXPECT_EQ(StackTables(), std::vector<const LayerTable*>{BootstrapLayerTable()});
  EXPECT_TRUE(IsAbsolutePath("/x"));  // answered by the POSIX layer
  EXPECT_EQ(StackTables(), (std::vector<const LayerTable*>{PosixLayerTable(), NullLayerTable()}));
  EXPECT_EQ(GetFileType(temp.c_str()), kTypeDirectory);
  EXPECT_EQ(StackTables().size(), 2u);
}

TEST_F(StackTest, UnassignedOperationReachesPosixWhichAnswersNineAndNullLayerAnswersFalse) {
  Request request{};
  request.op = kOpUnassigned;
  Error::SetLastError(0);
  EXPECT_FALSE(Dispatch(GetStack(), &request));
  EXPECT_EQ(Error::GetLastError(), Error::kNotSupported);

  // A stack of only the null layer: every slot false, shutdown true, last error untouched.
  Layer* nullOnly = nullptr;
  ASSERT_TRUE(PushLayer(&nullOnly, NullLayerTable()));
  Error::SetLastError(1234);
  request.op = kOpFileType;
  EXPECT_FALSE(Dispatch(&nullOnly, &request));
  request.op = kOpShutdown;
  EXPECT_TRUE(Dispatch(&nullOnly, &request));
  EXPECT_EQ(Error::GetLastError(), 1234u);

  // A slot no layer implements: false, no code changed.
  Layer* typeOnly = nullptr;
  ASSERT_TRUE(PushLayer(&typeOnly, &kTypeOnlyTable));
  request.op = kOpDelete;
  EXPECT_FALSE(Dispatch(&typeOnly, &request));
  EXPECT_EQ(Error::GetLastError(), 1234u);
  request.op = 3;  // not a multiple of 4
  EXPECT_FALSE(Dispatch(GetStack(), &request));
  ReleaseLayer(typeOnly);
  ReleaseLayer(nullOnly);
}

TEST_F(StackTest, LayerAnswersItsSubsetAndEverythingElseReachesPosix) {
  std::string file = temp.WriteFile("f", "data");
  ASSERT_TRUE(PushLayer(GetStack(), &kTypeOnlyTable));
  typeRequests = 0;
  EXPECT_EQ(GetFileType(file.c_str()), kTypeDirectory);  // the layer's answer wins
  EXPECT_EQ(typeRequests.load(), 1);
  Info info{};
  EXPECT_TRUE(GetPathInfo(file.c_str(), &info));  // passes through to the POSIX layer
  EXPECT_EQ(info.size, 4u);
  EXPECT_TRUE(Delete(file.c_str()));
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(file));

  Layer* found = nullptr;
  FindLayer(&found, GetStack(), &kTypeOnlyTable);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->table, &kTypeOnlyTable);
  ReleaseLayer(found);
  FindLayer(&found, GetStack(), &kInfoCounterTable);
  EXPECT_EQ(found, nullptr);

  EXPECT_TRUE(PopLayer(&kTypeOnlyTable));
  EXPECT_EQ(StackTables(), (std::vector<const LayerTable*>{PosixLayerTable(), NullLayerTable()}));
}

TEST_F(StackTest, PassingDownLetsTheLowerLayerAnswer) {
  std::string file = temp.WriteFile("f", "12345");
  ASSERT_TRUE(PushLayer(GetStack(), &kInfoCounterTable));
  ASSERT_TRUE(PushLayer(GetStack(), &kTypeOnlyTable));
  passedDown = 0;
  Info info{};
  EXPECT_TRUE(GetPathInfo(file.c_str(), &info));
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(passedDown.load(), 1);
  // Only the topmost layer can be popped.
  EXPECT_FALSE(PopLayer(&kInfoCounterTable));
  EXPECT_EQ(StackTables().size(), 4u);
  EXPECT_TRUE(PopLayer(&kTypeOnlyTable));
  EXPECT_TRUE(PopLayer(&kInfoCounterTable));
  EXPECT_EQ(StackTables().size(), 2u);
}

TEST_F(StackTest, PushOnTheBootstrapNodeBuildsTheDefaultStackBeneath) {
  ASSERT_EQ(StackTables(), std::vector<const LayerTable*>{BootstrapLayerTable()});
  ASSERT_TRUE(PushLayer(GetStack(), &kInfoCounterTable));
  EXPECT_EQ(StackTables(), (std::vector<const LayerTable*>{&kInfoCounterTable, PosixLayerTable(), NullLayerTable()}));
  EXPECT_EQ(GetFileType(temp.c_str()), kTypeDirectory);
  EXPECT_TRUE(PopLayer(&kInfoCounterTable));
}

TEST_F(StackTest, ShutdownAnswersTrueAndTheNextRequestBuildsAFreshStack) {
  EXPECT_TRUE(IsDirectory(temp.c_str()));
  EXPECT_TRUE(Shutdown());
  EXPECT_EQ(StackTables(), std::vector<const LayerTable*>{BootstrapLayerTable()});
  EXPECT_TRUE(IsDirectory(temp.c_str()));
  EXPECT_EQ(StackTables().size(), 2u);
}

TEST_F(StackTest, AssignAndReferenceCountsKeepAPoppedLayerAliveForItsHolder) {
  ASSERT_TRUE(PushLayer(GetStack(), &kTypeOnlyTable));
  Layer* held = nullptr;
  AcquireStack(&held);
  ASSERT_EQ(held->table, &kTypeOnlyTable);
  EXPECT_EQ(held->refCount.load(), 2);  // the head cell and us
  EXPECT_TRUE(PopLayer(&kTypeOnlyTable));
  EXPECT_EQ(held->refCount.load(), 1);
  // The popped node still answers requests made on it.
  EXPECT_EQ(GetFileTypeOnStack(&held, "/nonexistent-path"), kTypeDirectory);
  Layer* other = nullptr;
  AssignLayer(&other, held);
  EXPECT_EQ(held->refCount.load(), 2);
  AssignLayer(&other, nullptr);
  EXPECT_EQ(held->refCount.load(), 1);
  ReleaseLayer(held);
}

TEST_F(StackTest, ALayerPoppedAndShutDownUnderARunningRequestServesItToTheEnd) {
  std::string file = temp.WriteFile("f", "0123456789");
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeReadExisting, &handle));
  ASSERT_TRUE(PushLayer(GetStack(), &kHoldingTable));
  held = 0;
  letGo = false;
  char buffer[10] = {};
  uint32_t count = sizeof buffer;
  bool read = false;
  std::thread reader([&] { read = ReadAt(handle, buffer, 0, &count); });
  for (int i = 0; i < 100000 && held.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
  ASSERT_EQ(held.load(), 1) << "the request never reached the layer";
  // The layer's node loses its last reference while the request is inside it: it must wait,
  // and with it everything beneath it.
  EXPECT_TRUE(PopLayer(&kHoldingTable));
  EXPECT_TRUE(Shutdown());
  EXPECT_EQ(Testing::NodesSetAside(), 1);
  letGo = true;
  reader.join();
  EXPECT_TRUE(read);
  EXPECT_EQ(std::string(buffer, count), "0123456789");
  // The request's end freed the node (and the stack it held).
  EXPECT_EQ(Testing::NodesSetAside(), 0);
  EXPECT_EQ(StackTables(), std::vector<const LayerTable*>{BootstrapLayerTable()});
  EXPECT_TRUE(Close(handle));
}

TEST_F(StackTest, InvalidHandleGivesTheStaticRecord) {
  const Info* info = GetInfoPointer(nullptr);
  EXPECT_EQ(info->size, ~uint64_t(0));
  EXPECT_EQ(info->type, kTypeNone);
  EXPECT_EQ(info->name, nullptr);
}

// A layer that answers information requests in the request's own storage.
uint8_t AnswerInfoInTheRequest(Layer*, Request* request) {
  request->info = &request->infoStorage;
  request->info->size = 42;
  request->info->type = kTypeFile;
  return 1;
}
LayerTable MakeInfoInTheRequest() {
  LayerTable table{};
  table.slots[kOpInfo / 4] = AnswerInfoInTheRequest;
  return table;
}
const LayerTable kInfoInTheRequestTable = MakeInfoInTheRequest();

TEST_F(StackTest, ASucceededInformationRequestNeverGivesTheFailureRecord) {
  ASSERT_TRUE(PushLayer(GetStack(), &kInfoInTheRequestTable));
  Handle handle;
  const Info* info = GetInfoPointer(&handle);
  EXPECT_TRUE(PopLayer(&kInfoInTheRequestTable));
  EXPECT_EQ(info->size, 42u);
  EXPECT_EQ(info->type, kTypeFile);
}

TEST_F(StackTest, StreamingOffMeansTheUnderlyingStackIsTheHead) {
  EXPECT_EQ(FileStack_Streaming::Table(), nullptr);
  Layer* under = nullptr;
  FileStack_Streaming::AcquireUnderlyingStack(&under);
  Layer* head = nullptr;
  AcquireStack(&head);
  EXPECT_EQ(under, head);
  ReleaseLayer(under);
  ReleaseLayer(head);

  // With a streaming layer installed and pushed, the stack beneath it is what lies below.
  FileStack_Streaming::SetTable(&kTypeOnlyTable);
  ASSERT_TRUE(PushLayer(GetStack(), &kTypeOnlyTable));
  ASSERT_TRUE(PushLayer(GetStack(), &kInfoCounterTable));
  FileStack_Streaming::AcquireUnderlyingStack(&under);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(under->table, PosixLayerTable());
  EXPECT_EQ(GetFileTypeOnStack(&under, "/nonexistent-path"), kTypeNone);  // the disk's answer
  ReleaseLayer(under);
  EXPECT_TRUE(PopLayer(&kInfoCounterTable));
  EXPECT_TRUE(PopLayer(&kTypeOnlyTable));
  FileStack_Streaming::SetTable(nullptr);
}

}  // namespace
}  // namespace Corvanta::File
