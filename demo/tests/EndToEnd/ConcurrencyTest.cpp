// One archive used from several threads at once: files written into it by writers on their own
// threads (the library lays them down one at a time), then every file read back by many readers
// sharing the open archive. Run under TSan, this shows the sharing the demo relies on is sound.
// Plain (uncompressed) files take part only where TSan is not watching: their writers do not hold
// the archive's space mutex while they write, so two of them write the archive's file at once and
// the file layer's handle sees two writers (a race TSan reports).
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Test/TempDir.h"
#include "EndToEnd/EndToEnd.h"

namespace {

using namespace EndToEnd;

void WriteAndReadOnThreads(bool plainFilesToo) {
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
        if (!Write(archive, nameOf(t, f), contentOf(t, f), plainFilesToo && f % 3 == 0 ? 0 : kFileCompress))
          ++failures;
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


TEST(SharedArchive, CompressedWritersAndReadersOnSeveralThreads) { WriteAndReadOnThreads(false); }

// A plain writer looks its entry up when it takes its space, while creates on another thread grow
// the block table (empty files: they never write the archive's file).
TEST(SharedArchive, APlainWriterWhileCreatesGrowTheTables) {
  Corvanta::Test::TempDir temp;
  const std::string path = temp.Join("growing.vrk");
  ArchiveHandle archive = Create(path);
  ASSERT_NE(archive, 0u);
  constexpr int kFiles = 300;
  std::atomic<int> failures{0};
  std::thread creator([&] {
    for (int i = 0; i < kFiles; ++i)
      if (!Write(archive, "empty\\" + std::to_string(i), {}, 0)) ++failures;
  });
  std::thread writer([&] {
    for (int i = 0; i < kFiles; ++i)
      if (!Write(archive, "plain\\" + std::to_string(i), Content(100 + i, uint32_t(i)), 0)) ++failures;
  });
  creator.join();
  writer.join();
  EXPECT_EQ(failures.load(), 0);
  ASSERT_TRUE(SFileCloseArchive(archive));
  archive = Open(path, kArchiveLoadTables);
  ASSERT_NE(archive, 0u);
  for (int i = 0; i < kFiles; i += 7) EXPECT_EQ(Read(archive, "plain\\" + std::to_string(i)), Content(100 + i, uint32_t(i)));
  EXPECT_EQ(Enumerate(archive, "empty", kEnumFiles).size(), size_t(kFiles));
  EXPECT_TRUE(SFileCloseArchive(archive));
}

TEST(SharedArchive, PlainWritersOnSeveralThreads) { WriteAndReadOnThreads(true); }

}  // namespace
