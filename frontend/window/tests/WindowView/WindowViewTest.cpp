/*
 * Drives a WindowView over a FakeBackend, so window sizes, the clock, cursors and presented pixels
 * can be checked without a display. Each test makes its own backend and view, the backend first
 * because the view works on it. The backend then counts the calls that reached it, which shows the
 * calls the view kept back.
 */
#include "Corvanta/Frontend/Window/WindowView.h"

#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Frontend/Resources/Test/PictureFixtures.h"
#include "Corvanta/Platform/Window/FakeBackend.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::FakeBackend;

TEST(WindowView, TheWindowTakesEverySizeButIsCentredOnlyOnce) {
  FakeBackend backend;
  WindowView view(backend);
  view.SetWindowSize({640, 480});
  view.SetWindowSize({800, 600});
  EXPECT_EQ(backend.SizeCalls(), 2);
  EXPECT_EQ(backend.Centred(), 1);
  EXPECT_EQ(backend.Size(), (Vector2I{800, 600}));
  EXPECT_EQ(view.GetFrame().Width(), 800);
  EXPECT_EQ(view.GetViewHeight(), 600);
}

TEST(WindowView, EventsCountFromTheBackendsClock) {
  FakeBackend backend;
  WindowView view(backend);
  backend.AdvanceMs(250);
  view.SetEventAllowedTimeNow();
  EXPECT_EQ(view.EventAllowedMs(), backend.NowMs());
}

TEST(WindowView, CursorsComeStraightFromThePictureAndAreShownOnlyWhenTheyChange) {
  Corvanta::Test::TempDir folder;
  // Two pixels: an opaque red one, which premultiplying leaves as it is, and a half-transparent
  // one, which it changes.
  Frontend::Test::Pixels pixels(2, 1, 0xFFFF0000u);
  uint8_t* half = pixels.At(1, 0);  // a half-transparent green
  half[0] = 0, half[1] = 200, half[2] = 0, half[3] = 128;
  const std::vector<uint8_t> png = Frontend::Test::EncodePng(pixels);
  const std::string path = folder.WriteFile("Cursor.png", std::string(png.begin(), png.end()));

  FakeBackend backend;
  WindowView view(backend);
  // Neither a missing file nor one that is no picture gives a cursor.
  EXPECT_EQ(view.LoadCursorFromImage((folder.Path() + "/Missing.png").c_str()), nullptr);
  EXPECT_EQ(view.LoadCursorFromImage(folder.WriteFile("Cursor.txt", "no picture").c_str()), nullptr);
  Cursor* cursor = view.LoadCursorFromImage(path.c_str());
  ASSERT_NE(cursor, nullptr);

  view.SetArrowCursor();
  view.SetArrowCursor();
  EXPECT_EQ(backend.CursorCalls(), 1);
  EXPECT_EQ(backend.ShownCursor(), nullptr);
  view.SetCurrentCursor(cursor);
  view.SetCurrentCursor(cursor);
  // A null cursor is passed over: the count stays at 2 and the picture's cursor stays shown.
  view.SetCurrentCursor(nullptr);
  EXPECT_EQ(backend.CursorCalls(), 2);
  auto* shown = static_cast<const FakeBackend::FakeCursor*>(backend.ShownCursor());
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->Width(), 2);
  const std::vector<uint8_t>& rgba = shown->Pixels();
  EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  // The decoders premultiply; the cursor has the picture's own colour back (within rounding).
  EXPECT_NEAR(rgba[5], 200, 1);
  EXPECT_EQ(rgba[7], 128);
  view.SetArrowCursor();
  EXPECT_EQ(backend.CursorCalls(), 3);
}

TEST(WindowView, PresentPutsTheRectangleOfTheKeptFrameOnTheWindow) {
  FakeBackend backend;
  WindowView view(backend);
  view.SetWindowSize({16, 8});
  // The rectangle is top, left, bottom, right, so this fills the whole 16 by 8 frame; only what is
  // presented may reach the screen.
  view.GetFrame().Fill({0, 0, 8, 16}, 0xFF00FF00u);
  view.Present({0, 0, 4, 4});
  EXPECT_EQ(backend.Screen().At(3, 3), 0xFF00FF00u);
  // Right and bottom are exclusive: column 4 is the first one not presented.
  EXPECT_EQ(backend.Screen().At(4, 3), Platform::Draw::kOpaqueBlack);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
