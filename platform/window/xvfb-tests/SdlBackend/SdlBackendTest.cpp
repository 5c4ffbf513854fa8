// The SDL backend on an X server of the test's own. A test fails, never skips, when the server
// does not start.
#include "Corvanta/Platform/Window/SdlBackend.h"

#include <SDL.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstring>

#include <thread>

#include "Corvanta/Platform/Window/Test/XvfbServer.h"

namespace Corvanta::Platform::Window {
namespace {

constexpr const char* kTitle = "Corvanta window test";

class WindowSdlBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    backend_ = MakeSdlBackend();
    ASSERT_TRUE(backend_->Create(kTitle, &error)) << error;
    backend_->SetSize({320, 200}, true);
    // The window is up once it has been exposed and took the focus.
    bool exposed = false;
    for (int i = 0; i < 200 && !(exposed && backend_->HasInputFocus()); ++i) {
      Event event;
      if (backend_->WaitEvent(50, &event) && event.kind == Event::kExposed) exposed = true;
    }
    window_ = server_.FindWindow(kTitle);
    ASSERT_NE(window_, 0u);
  }

  // The next event of the kind, within five seconds.
  bool Next(Event::Kind kind, Event* out) {
    for (int i = 0; i < 100; ++i)
      if (backend_->WaitEvent(50, out) && out->kind == kind) return true;
    return false;
  }

  Testing::XvfbServer server_;
  std::unique_ptr<Backend> backend_;
  unsigned long window_ = 0;
};

TEST_F(WindowSdlBackend, TheWindowHasItsSizeAndShowsThePresentedPixels) {
  int32_t width = 0, height = 0;
  ASSERT_TRUE(server_.WindowSize(window_, &width, &height));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_TRUE(backend_->HasInputFocus());

  Draw::Frame frame(320, 200);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 320; ++x) frame.Row(y)[x] = 0xFF000000u | uint32_t(x << 16) | uint32_t(y << 8) | 0x40u;
  backend_->Present(frame, frame.Bounds());
  std::vector<uint32_t> grabbed = server_.Grab(window_, 320, 200);
  ASSERT_EQ(grabbed.size(), size_t(320 * 200));
  size_t differing = 0;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 320; ++x) differing += grabbed[size_t(y) * 320 + size_t(x)] != frame.Row(y)[x];
  EXPECT_EQ(differing, 0u);

  // Only the rectangle is put on the window.
  Draw::Frame white(320, 200);
  white.Fill(white.Bounds(), 0xFFFFFFFFu);
  backend_->Present(white, {10, 20, 30, 40});
  grabbed = server_.Grab(window_, 320, 200);
  EXPECT_EQ(grabbed[size_t(15) * 320 + 25], 0xFFFFFFFFu);
  EXPECT_EQ(grabbed[size_t(5) * 320 + 25], frame.Row(5)[25]);
}

TEST_F(WindowSdlBackend, ClicksAndKeysArriveAsEvents) {
  server_.MoveTo(window_, 40, 30);
  Event event;
  ASSERT_TRUE(Next(Event::kMouseMove, &event));  // the window has the pointer
  server_.Click(true);
  server_.Click(false);
  ASSERT_TRUE(Next(Event::kMouseDown, &event));
  EXPECT_EQ(event.point, (Vector2I{40, 30}));
  EXPECT_GT(event.timeMs, 0u);
  EXPECT_LE(event.timeMs, backend_->NowMs());
  ASSERT_TRUE(Next(Event::kMouseUp, &event));
  EXPECT_EQ(backend_->MousePosition(), (Vector2I{40, 30}));

  server_.Key(XK_Escape);
  ASSERT_TRUE(Next(Event::kKey, &event));
  EXPECT_EQ(event.key, Key::kEscape);
  server_.Key(XK_a);
  ASSERT_TRUE(Next(Event::kText, &event));
  EXPECT_EQ(event.character, uint32_t('a'));
  // The edit field's keys: Control with a letter is a key, not text.
  server_.Key(XK_a, true);
  ASSERT_TRUE(Next(Event::kKey, &event));
  EXPECT_EQ(event.key, Key::kSelectAll);
  server_.Key(XK_Delete);
  ASSERT_TRUE(Next(Event::kKey, &event));
  EXPECT_EQ(event.key, Key::kDelete);
  server_.Key(XK_b);
  ASSERT_TRUE(Next(Event::kText, &event));  // no text came from Control-A
  EXPECT_EQ(event.character, uint32_t('b'));
}

TEST_F(WindowSdlBackend, TheWheelArrivesWithItsSignAtThePointer) {
  server_.MoveTo(window_, 60, 50);
  Event event;
  ASSERT_TRUE(Next(Event::kMouseMove, &event));
  // The sum over the events, as a desktop may merge or split clicks.
  auto turned = [&](int32_t steps) {
    server_.Wheel(steps);
    int32_t sum = 0;
    while (sum != steps && Next(Event::kWheel, &event)) {
      sum += event.wheelSteps;
      EXPECT_EQ(event.point, (Vector2I{60, 50}));
    }
    return sum;
  };
  EXPECT_EQ(turned(2), 2);    // towards the user: down the text
  EXPECT_EQ(turned(-1), -1);  // away
  // The wheel's buttons never come as clicks.
  EXPECT_FALSE(Next(Event::kMouseDown, &event));
}

TEST_F(WindowSdlBackend, TextOfSeveralCharactersComesAsOneEventEachAndBrokenBytesAreSkipped) {
  SDL_Window* window = SDL_GetKeyboardFocus();
  ASSERT_NE(window, nullptr);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = SDL_GetWindowID(window);
  // e acute, an overlong '@', a stray continuation byte, a surrogate, L with stroke, an emoji.
  std::strcpy(text.text.text, "\xC3\xA9\xC1\x80\x80\xED\xA0\x80\xC5\x81\xF0\x9F\x98\x80");
  ASSERT_EQ(SDL_PushEvent(&text), 1);
  std::vector<uint32_t> characters;
  Event event;
  while (characters.size() < 3 && Next(Event::kText, &event)) characters.push_back(event.character);
  EXPECT_EQ(characters, (std::vector<uint32_t>{0xE9, 0x141, 0x1F600}));
}

TEST_F(WindowSdlBackend, WakeFromAWorkerEndsTheWait) {
  std::thread worker([&] { backend_->Wake(); });
  Event event;
  bool woken = Next(Event::kWake, &event);
  worker.join();
  EXPECT_TRUE(woken);
}

TEST_F(WindowSdlBackend, ColourCursorsAreMadeFromPixels) {
  std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
  std::unique_ptr<Cursor> cursor = backend_->MakeCursor(pixels.data(), 16, 16);
  ASSERT_NE(cursor, nullptr);
  backend_->ShowCursor(cursor.get());
  backend_->ShowCursor(nullptr);
}

TEST_F(WindowSdlBackend, TheClipboardGivesBackItsText) {
  backend_->SetClipboardText("C:/Games/Gravok \"II\"");
  EXPECT_EQ(backend_->ClipboardText(), "C:/Games/Gravok \"II\"");
}

}  // namespace
}  // namespace Corvanta::Platform::Window
