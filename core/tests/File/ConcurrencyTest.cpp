// Requests racing pushes, pops, shutdowns and each other's bootstrap (run under TSan too).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/Test/TempDir.h"
#include "File/FileTestSupport.h"

namespace Corvanta::File {
namespace {
uint8_t PassEverythingDown(Layer* self, Request* request) { return PassDown(self, request); }
LayerTable MakePassThrough() {
  LayerTable table{};
  for (Handler& slot : table.slots) slot = PassEverythingDown;
  return table;
}
const LayerTable kPassThrough = MakePassThrough();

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
      if (PushLayer(GetStack(), &kPassThrough)) PopLayer(&kPassThrough);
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
    PopLayer(&kPassThrough);
  }
  stop = true;
  shutter.join();
  EXPECT_EQ(orphans, 0);
}

}  // namespace
}  // namespace Corvanta::File
