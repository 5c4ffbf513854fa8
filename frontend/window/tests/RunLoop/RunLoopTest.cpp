#include "Corvanta/Frontend/Window/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "Corvanta/Platform/Window/FakeBackend.h"

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::Event;
using Platform::Window::FakeBackend;

constexpr uint32_t kTickUs = 1000000 / 60;

TEST(WindowRunLoop, PostedCallsRunInOrderAndAWaitingPostOnTheMainThreadRunsInline) {
  FakeBackend backend;
  RunLoop loop(backend);
  std::string order;
  loop.Post([&] { order += "a"; }, false);
  loop.Post([&] { order += "b"; }, false);
  loop.Post([&] { order += "c"; }, true);  // main thread: at once, before the queue
  EXPECT_EQ(order, "c");
  loop.Post([&] { loop.Stop(); }, false);
  loop.Run();
  EXPECT_EQ(order, "cab");
}

TEST(WindowRunLoop, AWaitingPostFromAWorkerReturnsOnceTheMainThreadRanIt) {
  FakeBackend backend;
  RunLoop loop(backend);
  std::atomic<bool> returned{false};
  std::thread::id ranOn;
  int value = 0;  // written on the main thread, read by the worker after its post returned
  std::thread worker([&] {
    loop.Post(
        [&] {
          ranOn = std::this_thread::get_id();
          value = 42;
        },
        true);
    EXPECT_EQ(value, 42);
    returned = true;
    loop.Stop();
  });
  loop.Run();
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(WindowRunLoop, AfterCloseAPostRunsWhereItIsPostedAndNoWorkerWaitsForever) {
  FakeBackend backend;
  RunLoop loop(backend);
  int early = 0;
  loop.Post([&] { ++early; }, false);
  loop.Close();  // the session has ended: what was posted runs now
  EXPECT_EQ(early, 1);
  std::thread::id ranOn;
  std::thread worker([&] { loop.Post([&] { ranOn = std::this_thread::get_id(); }, true); });
  const std::thread::id workerId = worker.get_id();
  worker.join();
  EXPECT_EQ(ranOn, workerId);
}

TEST(WindowRunLoop, AModalRunFiresOnlyModalTimersWhilePostedCallsRun) {
  FakeBackend backend;
  RunLoop loop(backend);
  int pageTicks = 0, modalTicks = 0, posted = 0, events = 0;
  loop.AddTimer(kTickUs, RunLoop::Mode::kDefault, [&] { ++pageTicks; });
  loop.AddTimer(kTickUs, RunLoop::Mode::kModal, [&] { ++modalTicks; });
  loop.Post([&] { ++posted; }, false);
  Event key;
  key.kind = Event::kKey;
  backend.Inject(key);
  loop.RunModal([&] { return modalTicks == 5; }, [&](const Event&) { ++events; });
  EXPECT_EQ(pageTicks, 0);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(events, 1);
}

TEST(WindowRunLoop, AnIdlePageWakesSixtyTimesASecond) {
  FakeBackend backend;
  RunLoop loop(backend);
  int ticks = 0;
  const uint64_t start = backend.NowMs();
  loop.AddTimer(kTickUs, RunLoop::Mode::kDefault, [&] {
    ++ticks;
    if (backend.NowMs() - start >= 1000) loop.Stop();
  });
  loop.Run();
  EXPECT_GE(ticks, 59);
  EXPECT_LE(ticks, 61);
  EXPECT_LE(loop.Waits(), uint64_t(ticks) + 2);
}

// A 10 Hz poll with leeway beside the page's 60 Hz timer: it fires with the page's ticks, so the
// loop still wakes sixty times a second; alone, it wakes the loop itself, at its latest.
TEST(WindowRunLoop, ATimerWithLeewayFiresAtAnotherTimersWakeUp) {
  FakeBackend backend;
  RunLoop loop(backend);
  int ticks = 0, polls = 0;
  uint64_t lastPollMs = 0, longestGapMs = 0, stopAtMs = 0;
  loop.AddTimer(
      100000, RunLoop::Mode::kDefault,
      [&] {
        ++polls;
        longestGapMs = std::max(longestGapMs, backend.NowMs() - lastPollMs);
        lastPollMs = backend.NowMs();
        if (backend.NowMs() >= stopAtMs) loop.Stop();
      },
      50000);
  // A second of the loop; its wake-ups.
  const auto second = [&] {
    polls = 0;
    longestGapMs = 0;
    lastPollMs = backend.NowMs();
    stopAtMs = lastPollMs + 1000;
    const uint64_t waits = loop.Waits();
    loop.Run();
    return loop.Waits() - waits;
  };
  const int32_t page = loop.AddTimer(kTickUs, RunLoop::Mode::kDefault, [&] { ++ticks; });
  const uint64_t withPage = second();
  EXPECT_GE(polls, 9);
  EXPECT_LE(polls, 10);
  EXPECT_LE(longestGapMs, 150u);
  EXPECT_LE(withPage, uint64_t(ticks) + 2);

  loop.RemoveTimer(page);
  const uint64_t alone = second();
  EXPECT_GE(polls, 6);
  EXPECT_GE(longestGapMs, 100u);
  EXPECT_LE(longestGapMs, 150u);
  EXPECT_LE(alone, uint64_t(polls) + 2);
}

TEST(WindowRunLoop, ALateTickIsNotMadeUpForByABurst) {
  FakeBackend backend;
  RunLoop loop(backend);
  int ticks = 0;
  loop.AddTimer(kTickUs, RunLoop::Mode::kDefault, [&] {
    if (++ticks == 1) backend.AdvanceMs(500);  // a tick that took half a second
    if (ticks == 3) loop.Stop();
  });
  const uint64_t start = backend.NowMs();
  loop.Run();
  // After the late tick the next comes a whole interval later, not thirty at once.
  EXPECT_GE(backend.NowMs() - start, 500u + 2 * 16u);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
