// References taken on many threads while another thread closes archives and opens new ones into
// the same slots. Run under the thread sanitizer too: every interleaving of a lookup with a
// teardown and a new claim of the slot must give the right archive or a clean refusal.
#include <Corvanta/Lock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Registry/Registry.h"
#include "Registry/RegistryFixture.h"

namespace Varko = Corvanta::Varko;
using namespace RegistryTest;

namespace {
std::atomic<int> writeBacks{0};
bool CountingWriteBack(Varko::Archive*) {
  writeBacks.fetch_add(1);
  return true;
}
}  // namespace

TEST(ArchiveRegistryStress, ReferencesTakenWhileAnotherThreadClosesAndReopensIntoTheSameSlots) {
  ASSERT_EQ(OpenArchiveCount(), 0u);
  // Every slot but two is taken, so that each new archive lands in a slot used just before.
  std::vector<ArchiveHandle> fillers;
  while (OpenArchiveCount() < Varko::kSlotCount - 2) fillers.push_back(OpenTestArchive(1, "filler"));

  constexpr int kRounds = 20000;
  constexpr int kReaders = 4;
  constexpr size_t kRecent = 6;  // live and stale handles the readers try
  std::atomic<ArchiveHandle> recent[kRecent] = {};
  std::atomic<bool> done{false};
  std::atomic<long> taken{0}, refused{0}, wrong{0};
  writeBacks = 0;

  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r)
    readers.emplace_back([&] {
      while (!done.load()) {
        for (auto& slot : recent) {
          ArchiveHandle handle = slot.load();
          if (!handle) continue;
          Varko::Archive* archive = Varko::GetArchivePtr(handle, true);
          if (!archive) {
            refused.fetch_add(1);
            continue;
          }
          if (archive->handle != handle || archive->openSequence != Varko::HandleSequence(handle)) wrong.fetch_add(1);
          {
            Corvanta::Lock::ScopedLock hold(archive->lock);
            ++archive->checksumFlags;  // a write the sanitizer sees against the teardown
          }
          taken.fetch_add(1);
          // Sometimes the last reference: then this thread runs the teardown.
          if (!Varko::ReleaseArchivePtr(archive)) wrong.fetch_add(1);
        }
      }
    });

  int opened = 0;
  std::vector<ArchiveHandle> live;
  bool slotsCameBack = true;
  for (int round = 0; round < kRounds && slotsCameBack; ++round) {
    ArchiveHandle handle;
    // Both free slots may still be held by readers of closed archives for a moment, never longer.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(handle = OpenTestArchive(1, "churn")) && (slotsCameBack = std::chrono::steady_clock::now() < deadline))
      std::this_thread::yield();
    if (!handle) break;
    ++opened;
    SetWriteBack(handle, CountingWriteBack);
    recent[size_t(round) % kRecent].store(handle);
    live.push_back(handle);
    if (live.size() == 2) {
      EXPECT_TRUE(SFileCloseArchive(live.front()));
      live.erase(live.begin());
    }
  }
  for (ArchiveHandle handle : live) EXPECT_TRUE(SFileCloseArchive(handle));
  done = true;
  for (auto& reader : readers) reader.join();

  EXPECT_TRUE(slotsCameBack) << "a closed archive's slot never became free again";

  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(taken.load(), 0);
  EXPECT_GT(refused.load(), 0);
  EXPECT_EQ(writeBacks.load(), opened);  // every archive torn down exactly once
  EXPECT_EQ(OpenArchiveCount(), fillers.size());
  for (ArchiveHandle handle : fillers) EXPECT_TRUE(SFileCloseArchive(handle));
  EXPECT_EQ(OpenArchiveCount(), 0u);
}
