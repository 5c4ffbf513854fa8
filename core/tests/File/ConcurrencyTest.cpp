// Requests racing pushes, pops, shutdowns and each other's bootstrap (run under TSan too).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/Test/FileTesting.h"
#include "Corvanta/Test/TempDir.h"
#include "File/FileTestSupport.h"
#include "File/StackInternal.h"

namespace Corvanta::File {
namespace {
uint8_t PassEverythingDown(Layer* self, Request* request) { return PassDown(self, request); }
LayerTable MakePassThrough() {
  LayerTable table{};
  for (Handler& slot : table.slots) slot = PassEverythingDown;
  return table;
}
const LayerTable kPassThrough = MakePassThrough();

// A pass-through layer that counts the requests it sees and lets other threads run before it
// passes each down, so that pops and shutdowns land while requests are inside it.
std::atomic<int> yieldedRequests{0};
uint8_t YieldThenPassDown(Layer* self, Request* request) {
  yieldedRequests.fetch_add(1, std::memory_order_relaxed);
  std::this_thread::yield();
  return PassDown(self, request);
}
LayerTable MakeYielding() {
  LayerTable table{};
  for (Handler& slot : table.slots) slot = YieldThenPassDown;
  return table;
}
const LayerTable kYielding = MakeYielding();

class FileConcurrencyTest : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override { Shutdown(); }
  void TearDown() override { Shutdown(); }
};

TEST_F(FileConcurrencyTest, FirstRequestsRacingBootstrapBuildOneStack) {
  for (int round = 0; round < 20; ++round) {
    Shutdown();
    std::atomic<bool> go{false};
    std::atomic<int> directories{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        if (IsDirectory(temp.c_str())) directories.fetch_add(1);
      });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(directories.load(), 8);
    EXPECT_EQ(FileTest::StackTables(), (std::vector<const LayerTable*>{PosixLayerTable(), NullLayerTable()}));
  }
}

TEST_F(FileConcurrencyTest, RequestsRacingPushPopAndShutdownStayAnswered) {
  std::string file = temp.WriteFile("data", "0123456789");
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      char buffer[10];
      while (!stop.load()) {
        Handle* handle = nullptr;
        uint32_t count = sizeof buffer;
        if (!IsFile(file.c_str()) || !Open(file.c_str(), kModeReadExisting, &handle) ||
            !ReadAt(handle, buffer, 0, &count) || count != 10 || !Close(handle))
          failures.fetch_add(1);
      }
    });
  std::thread changer([&] {
    for (int i = 0; i < 2000; ++i) {
      // A pop fails only after a shutdown in between, which took the layer with the stack.
      if (PushLayer(GetStack(), &kPassThrough)) (void)PopLayer(&kPassThrough);
      if (i % 100 == 0) Shutdown();  // handles of the POSIX layer outlive its stack
    }
    stop = true;
  });
  changer.join();
  for (auto& t : workers) t.join();
  EXPECT_EQ(failures.load(), 0);
  // Whatever interleaving happened, no pass-through node is left behind.
  for (const LayerTable* table : FileTest::StackTables()) EXPECT_NE(table, &kPassThrough);
}

TEST_F(FileConcurrencyTest, EightReadersRacingPushPopAndShutdownEachGetTheirOwnBytes) {
  constexpr int kReaders = 8;
  std::vector<std::string> files, contents;
  for (int i = 0; i < kReaders; ++i) {
    contents.push_back(std::string(4096 + i, char('a' + i)));
    files.push_back(temp.WriteFile("data" + std::to_string(i), contents.back()));
  }
  yieldedRequests = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0}, rounds{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i)
    readers.emplace_back([&, i] {
      std::string buffer(contents[i].size() + 10, '\0');
      while (!stop.load()) {
        Handle* handle = nullptr;
        Info info{};
        uint32_t count = uint32_t(buffer.size());
        bool ok = IsFile(files[i].c_str()) && Open(files[i].c_str(), kModeReadExisting, &handle) &&
                  GetInfo(handle, &info) && ReadAt(handle, buffer.data(), 0, &count);
        if (handle && !Close(handle)) ok = false;
        if (!ok || info.size != contents[i].size() || buffer.compare(0, count, contents[i]) != 0 ||
            count != contents[i].size())
          failures.fetch_add(1);
        rounds.fetch_add(1, std::memory_order_relaxed);
      }
    });
  std::thread changer([&] {
    for (int i = 0; i < 3000; ++i) {
      if (PushLayer(GetStack(), &kYielding)) {
        // Leaves the layer on top until a request has gone through it, or long enough.
        int seen = yieldedRequests.load();
        for (int wait = 0; wait < 1000 && yieldedRequests.load() == seen; ++wait) std::this_thread::yield();
        (void)PopLayer(&kYielding);  // a shutdown in between takes the layer with the stack
      }
      if (i % 150 == 0) Shutdown();
    }
    stop = true;
  });
  changer.join();
  for (auto& t : readers) t.join();
  EXPECT_EQ(failures.load(), 0) << "of " << rounds.load() << " rounds";
  EXPECT_GT(yieldedRequests.load(), 0);
  // Every node a request kept alive is gone once the requests are over.
  EXPECT_TRUE(IsDirectory(temp.c_str()));
  EXPECT_EQ(Testing::NodesSetAside(), 0);
  for (const LayerTable* table : FileTest::StackTables()) EXPECT_NE(table, &kYielding);
}

TEST_F(FileConcurrencyTest, APushRacingAShutdownStillSitsOnTheDefaultStack) {
  // A layer pushed while another thread shuts the stack down must land on [POSIX -> null] (or be
  // released with the stack), never on an empty stack that answers nothing.
  std::atomic<bool> stop{false};
  std::thread shutter([&] {
    while (!stop.load()) Shutdown();
  });
  int orphans = 0;
  for (int i = 0; i < 20000 && !orphans; ++i) {
    ASSERT_TRUE(PushLayer(GetStack(), &kPassThrough));
    Layer* top = nullptr;
    AcquireStack(&top);
    for (Layer* node = top; node; node = node->next)
      if (node->table == &kPassThrough && !node->next) ++orphans;
    ReleaseLayer(top);
    (void)PopLayer(&kPassThrough);  // the shutter may have taken the layer with the stack
  }
  stop = true;
  shutter.join();
  EXPECT_EQ(orphans, 0);
}

}  // namespace
}  // namespace Corvanta::File
