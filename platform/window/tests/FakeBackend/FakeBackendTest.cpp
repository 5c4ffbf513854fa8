/*
 * Checks FakeBackend's screen, event queue, clock and cursors by exact values. Each test builds
 * its own backend, so no event, time or pixel carries over to the next.
 */
#include "Corvanta/Platform/Window/FakeBackend.h"

#include <gtest/gtest.h>

#include <thread>

namespace Corvanta::Platform::Window {
namespace {

TEST(WindowFakeBackend, PresentShowsOnlyTheRectangleClampedToTheWindow) {
  FakeBackend backend;
  ASSERT_TRUE(backend.Create("Title", nullptr));
  backend.SetSize({8, 6}, true);
  Draw::Frame frame(8, 6);
  frame.Fill(frame.Bounds(), 0xFF112233u);
  // The rectangle reads top, left, bottom, right: rows 2 to 9 and columns 6 to 11, which the 8 x 6
  // window cuts to rows 2 to 5 and columns 6 to 7.
  backend.Present(frame, {2, 6, 10, 12});  // reaches past the bottom right
  EXPECT_EQ(backend.Screen().At(5, 1), Draw::kOpaqueBlack);
  EXPECT_EQ(backend.Screen().At(6, 2), 0xFF112233u);
  EXPECT_EQ(backend.Screen().At(7, 5), 0xFF112233u);
  EXPECT_EQ(backend.Screen().At(5, 5), Draw::kOpaqueBlack);
  ASSERT_EQ(backend.Presented().size(), 1u);
  // The log keeps the rectangle as passed, before clamping.
  EXPECT_EQ(backend.Presented()[0], (RectI{2, 6, 10, 12}));
}

TEST(WindowFakeBackend, EventsComeInOrderStampedWhenInjectedAndAnEmptyWaitPassesItsTime) {
  FakeBackend backend;
  Event down;
  down.kind = Event::kMouseDown;
  down.point = {3, 4};
  backend.Inject(down);
  backend.AdvanceMs(5);
  Event key;
  key.kind = Event::kKey;
  key.key = Key::kEscape;
  backend.Inject(key);

  Event got;
  ASSERT_TRUE(backend.WaitEvent(16, &got));
  EXPECT_EQ(got.kind, Event::kMouseDown);
  EXPECT_EQ(got.point, (Vector2I{3, 4}));
  // The clock starts at 1000, and the stamp stays there although 5 ms passed before the event was
  // read.
  EXPECT_EQ(got.timeMs, 1000u);
  ASSERT_TRUE(backend.WaitEvent(16, &got));
  EXPECT_EQ(got.key, Key::kEscape);
  EXPECT_EQ(got.timeMs, 1005u);
  EXPECT_FALSE(backend.WaitEvent(16, &got));
  // Only the empty wait moved the clock: 1005 + 16 = 1021.
  EXPECT_EQ(backend.NowMs(), 1021u);
  EXPECT_EQ(backend.EmptyWaits(), 1);
}

TEST(WindowFakeBackend, WakeFromAnotherThreadEndsAWait) {
  FakeBackend backend;
  std::thread worker([&] { backend.Wake(); });
  // Joining first puts the wake before the wait, so it has to be kept until someone waits.
  worker.join();
  Event got;
  ASSERT_TRUE(backend.WaitEvent(16, &got));
  EXPECT_EQ(got.kind, Event::kWake);
  EXPECT_FALSE(backend.WaitEvent(0, &got));  // one wake, one event
}

TEST(WindowFakeBackend, CursorsKeepTheirPixelsAndTheArrowIsNull) {
  FakeBackend backend;
  const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::unique_ptr<Cursor> cursor = backend.MakeCursor(pixels, 2, 1);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(static_cast<FakeBackend::FakeCursor*>(cursor.get())->Pixels().back(), 8);
  EXPECT_EQ(backend.MakeCursor(pixels, 0, 1), nullptr);
  backend.ShowCursor(cursor.get());
  EXPECT_EQ(backend.ShownCursor(), cursor.get());
  backend.ShowCursor(nullptr);
  EXPECT_EQ(backend.ShownCursor(), nullptr);
}

}  // namespace
}  // namespace Corvanta::Platform::Window
