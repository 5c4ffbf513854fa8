// One archive used from several threads at once: files written into it by writers on their own
// threads (the library lays them down one at a time), then every file read back by many readers
// sharing the open archive. Run under TSan, this shows the sharing the demo relies on is sound.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Test/TempDir.h"
#include "EndToEnd/EndToEnd.h"

namespace {

using namespace EndToEnd;

TEST(SharedArchive, WritersAndReadersOnSeveralThreads) {
  Corvanta::Test::TempDir temp;
  const std::string path = temp.Join("shared.vrk");
  constexpr int kThreads = 6, kFilesEach = 8;
  auto nameOf = [](int t, int f) { return "T" + std::to_string(t) + "\\f" + std::to_string(f) + ".bin"; };
  auto contentOf = [](int t, int f) { return Content(size_t(700 + 3001 * f + 517 * t), uint32_t(100 * t + f)); };

  ArchiveHandle archive = Create(path);
  ASSERT_NE(archive, 0u);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int f = 0; f < kFilesEach; ++f)
        if (!Write(archive, nameOf(t, f), contentOf(t, f), f % 3 ? kFileCompress : 0)) ++failures;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  ASSERT_TRUE(SFileCloseArchive(archive));

  archive = Open(path, kArchiveLoadTables);
  ASSERT_NE(archive, 0u);
  threads.clear();
  std::atomic<int> mismatches{0};
  for (int r = 0; r < kThreads; ++r)
    threads.emplace_back([&, r] {
      // Each reader walks all files, starting at its own place.
      for (int k = 0; k < kThreads * kFilesEach; ++k) {
        const int index = (k + r * 7) % (kThreads * kFilesEach);
        const int t = index / kFilesEach, f = index % kFilesEach;
        bool ok = false;
        if (Read(archive, nameOf(t, f), &ok) != contentOf(t, f) || !ok) ++mismatches;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_TRUE(SFileCloseArchive(archive));
}

}  // namespace
