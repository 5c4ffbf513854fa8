#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Corvanta/Network/Transport.h"
#include "Corvanta/Test/FakeClock.h"
#include "Transport/TransportTesting.h"

namespace Corvanta::Streaming::Transport {
namespace {

class DownloadRateStatsTest : public ::testing::Test {
 protected:
  void SetUp() override { Testing::ResetRateStats(); }  // starts at 1000 ms of up-time
  void TearDown() override { Testing::ResetRateStats(); }
  ::Corvanta::Test::FakeClock clock{0, 1000000000ull};
};

TEST_F(DownloadRateStatsTest, OneSampleAtMostEvery101Ms) {
  clock.AdvanceMs(1000);
  DownloadRateStats::AddBytes(100000);  // the first sample, 1000 ms after the start
  EXPECT_EQ(DownloadRateStats::GetRate(), 100000u);
  clock.AdvanceMs(100);
  DownloadRateStats::AddBytes(50000);  // within 100 ms: counted, no sample
  EXPECT_EQ(DownloadRateStats::Total(), 150000u);
  EXPECT_EQ(DownloadRateStats::GetRate(), 100000u);
  clock.AdvanceMs(1);
  DownloadRateStats::AddBytes(0);  // 101 ms: the second sample {150000, 2101}
  EXPECT_EQ(DownloadRateStats::GetRate(), 150000u / 1101 * 1000);
  clock.AdvanceMs(199);
  DownloadRateStats::AddBytes(50000);  // a third: the rate of the two before the newest
  EXPECT_EQ(DownloadRateStats::GetRate(), 50000u / 101 * 1000);
}

TEST_F(DownloadRateStatsTest, NothingYetIsARateOfZero) { EXPECT_EQ(DownloadRateStats::GetRate(), 0u); }

uint64_t notified = 0;
void Notify(const uintptr_t context[4], uint64_t total, uint32_t) { notified = total + context[3]; }

TEST_F(DownloadRateStatsTest, TheNotificationWaitsForTheRunsFirstFiveSeconds) {
  const uintptr_t context[4] = {0, 0, 0, 7};
  notified = 0;
  DownloadRateStats::SetNotify(Notify, context, true);
  clock.AdvanceMs(4999);
  DownloadRateStats::AddBytes(10);
  EXPECT_EQ(notified, 0u);
  clock.AdvanceMs(101);
  DownloadRateStats::AddBytes(10);
  EXPECT_EQ(notified, 27u);
}

// Threads that read streamed files feed the statistics at once; nothing is lost.
TEST_F(DownloadRateStatsTest, ManyThreadsAddAtOnce) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([this] {
      for (int i = 0; i < 2000; ++i) {
        DownloadRateStats::AddBytes(3);
        if (i % 100 == 0) clock.AdvanceMs(20);
        (void)DownloadRateStats::GetRate();
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(DownloadRateStats::Total(), 8u * 2000 * 3);
}

}  // namespace
}  // namespace Corvanta::Streaming::Transport
