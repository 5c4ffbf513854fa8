// Many threads compressing and expanding at once, each with its own arena.
#include <Corvanta/Archive/SComp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestData.h"

using namespace ArchiveTest;

// Sixteen threads each push six generated inputs through Compress and Decompress and compare the
// result with the input. A spin on the ready counter holds them back until the last one has
// started, so that the coders overlap. The test's own shared state is two atomic counters, and the
// main thread checks the failure count after the joins.
TEST(SCompThreads, SixteenThreadsAtOnce) {
  constexpr int kThreads = 16;
  std::atomic<int> failures{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures, &ready] {
      const System_SComp::Step steps[] = {{0x02, 0}, {0x12, 0}, {0x20, 0}, {0x22, 0}, {0x10, 0}, {0x30, 0}};
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < 6; ++round) {
        Kind kind = (t + round) % 2 ? Kind::Text : Kind::Runs;
        Bytes input = Make(kind, 8192 + 512 * t, static_cast<uint32_t>(t * 100 + round));
        // Rotate the steps so that threads run different coders at the same moment.
        size_t first = static_cast<size_t>(round + t) % 6;
        // The second step lies three places on, wrapping around: first = 1 gives 0x12 with 0x10
        // and first = 4 gives 0x10 with 0x12, so each pair runs in both orders.
        System_SComp::Step list[2] = {steps[first], steps[(first + 3) % 6]};
        Bytes out(input.size());
        size_t size = out.size();
        uint8_t checksum;
        if (!System_SComp::Compress(out.data(), &size, &checksum, input.data(), input.size(), 2, list)) {
          failures.fetch_add(1);
          continue;
        }
        Bytes restored(input.size());
        size_t produced = restored.size();
        if (!System_SComp::Decompress(restored.data(), &produced, out.data(), size) || produced != input.size() ||
            restored != input) {
          failures.fetch_add(1);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}
