// The SDL2 window. The frame's 0xAARRGGBB words are the surface's pixels when the surface is
// ARGB8888 or RGB888 (the usual X visuals), so rows are copied as they are; another surface format
// is converted while presenting.
#include "Corvanta/Platform/Window/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace Corvanta::Platform::Window {
namespace {

class SdlCursor final : public Cursor {
 public:
  explicit SdlCursor(SDL_Cursor* cursor) : cursor_(cursor) {}
  ~SdlCursor() override { SDL_FreeCursor(cursor_); }
  SDL_Cursor* Get() const { return cursor_; }

 private:
  SDL_Cursor* cursor_;
};

// The code points of UTF-8 text, in order. A byte that starts no valid sequence (a stray or cut
// one, an overlong form, a surrogate, a value above U+10FFFF) is skipped.
void AppendCodePoints(const char* text, std::deque<uint32_t>* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    const int length = s[0] < 0x80 ? 1 : (s[0] & 0xE0) == 0xC0 ? 2 : (s[0] & 0xF0) == 0xE0 ? 3 : (s[0] & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0) {
      ++s;
      continue;
    }
    uint32_t code = length == 1 ? s[0] : s[0] & (0x7F >> length);
    int i = 1;
    for (; i < length && (s[i] & 0xC0) == 0x80; ++i) code = (code << 6) | (s[i] & 0x3F);
    static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (i < length || code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      ++s;
      continue;
    }
    out->push_back(code);
    s += length;
  }
}

class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override {
    if (arrow_) SDL_FreeCursor(arrow_);
    if (window_) SDL_DestroyWindow(window_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Create(const char* title, std::string* error) override {
    if (!started_) {
      // The window surface is X's own image (no renderer, no GPU): otherwise SDL would make an
      // OpenGL window in place of ours at the first present.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      // A click that gives the window focus is a click: SDL would drop one that comes within
      // 10 ms of the focus, which is every click when the focus follows the pointer.
      SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(error, "cannot start the video");
      started_ = true;
      wakeEvent_ = SDL_RegisterEvents(1);
      (void)SDL_EventState(SDL_DROPFILE, SDL_ENABLE);  // a file dropped on the window is opened
    }
    window_ = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                               SDL_WINDOW_HIDDEN);
    if (!window_) return Fail(error, "cannot make the window");
    windowId_ = SDL_GetWindowID(window_);
    arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    SDL_StartTextInput();
    return true;
  }

  void SetSize(Vector2I size, bool centre) override {
    SDL_SetWindowSize(window_, size.x, size.y);
    if (centre) SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(window_);
    // Without a window manager (bare Xvfb) nobody else would give the window focus.
    SDL_RaiseWindow(window_);
    (void)SDL_SetWindowInputFocus(window_);  // best effort: a window manager may refuse
  }

  void SetTitle(const char* title) override { SDL_SetWindowTitle(window_, title ? title : ""); }

  void Present(const Draw::Frame& frame, const RectI& rect) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    RectI r = Draw::Intersect(Draw::Intersect(rect, frame.Bounds()), {0, 0, surface->h, surface->w});
    if (r.IsEmpty()) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    const uint32_t format = surface->format->format;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
      for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(base + size_t(y) * size_t(surface->pitch) + size_t(r.left) * 4, frame.Row(y) + r.left,
                    size_t(r.Width()) * 4);
    } else {
      (void)SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_ARGB8888, frame.Row(r.top) + r.left,
                              frame.Width() * 4, format,
                              base + size_t(r.top) * size_t(surface->pitch) +
                                  size_t(r.left) * size_t(surface->format->BytesPerPixel),
                              surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_Rect area{r.left, r.top, r.Width(), r.Height()};
    (void)SDL_UpdateWindowSurfaceRects(window_, &area, 1);  // a lost frame is drawn again at the next exposure
  }

  bool HasInputFocus() override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

  Vector2I MousePosition() override {
    int x = 0, y = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window_, &windowX, &windowY);
    return {x - windowX, y - windowY};
  }

  bool WaitEvent(uint64_t timeoutMs, Event* out) override {
    if (TakeText(out)) return true;
    const uint64_t deadline = SDL_GetTicks64() + timeoutMs;
    for (;;) {
      uint64_t now = SDL_GetTicks64();
      int wait = now >= deadline ? 0 : int(std::min<uint64_t>(deadline - now, 1u << 30));
      SDL_Event event;
      if (!(wait > 0 ? SDL_WaitEventTimeout(&event, wait) : SDL_PollEvent(&event))) return false;
      if (Translate(event, out)) return true;
    }
  }

  void Wake() override {
    if (wakeEvent_ == 0 || wakeEvent_ == uint32_t(-1)) return;  // no window yet: nothing waits
    SDL_Event event{};
    event.type = wakeEvent_;
    (void)SDL_PushEvent(&event);  // fails only when the queue is full, which wakes the loop anyway
  }

  uint64_t NowMs() override { return SDL_GetTicks64(); }

  std::unique_ptr<Cursor> MakeCursor(const uint8_t* rgba, int32_t width, int32_t height) override {
    if (!rgba || width < 1 || height < 1) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, 0, 0);  // copies the pixels
    SDL_FreeSurface(surface);
    return cursor ? std::make_unique<SdlCursor>(cursor) : nullptr;
  }

  void ShowCursor(Cursor* cursor) override {
    SDL_Cursor* shown = cursor ? static_cast<SdlCursor*>(cursor)->Get() : arrow_;
    if (shown) SDL_SetCursor(shown);
  }

  void Minimise() override { SDL_MinimizeWindow(window_); }
  void Raise() override {
    SDL_RaiseWindow(window_);
    (void)SDL_SetWindowInputFocus(window_);  // a window manager may refuse; raising is what counts
  }
  void Flash() override { (void)SDL_FlashWindow(window_, SDL_FLASH_UNTIL_FOCUSED); }

  std::string ClipboardText() override {
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
  }
  void SetClipboardText(const std::string& text) override { (void)SDL_SetClipboardText(text.c_str()); }

 private:
  static bool Fail(std::string* error, const char* what) {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    return false;
  }

  bool Translate(const SDL_Event& event, Event* out) {
    *out = Event{};
    out->timeMs = event.common.timestamp;
    if (event.type == wakeEvent_) {
      out->kind = Event::kWake;
      return true;
    }
    switch (event.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.windowID != windowId_ || event.button.button != SDL_BUTTON_LEFT) return false;
        out->kind = event.type == SDL_MOUSEBUTTONDOWN ? Event::kMouseDown : Event::kMouseUp;
        out->point = {event.button.x, event.button.y};
        return true;
      case SDL_MOUSEMOTION:
        if (event.motion.windowID != windowId_) return false;
        out->kind = Event::kMouseMove;
        out->point = {event.motion.x, event.motion.y};
        return true;
      case SDL_MOUSEWHEEL: {
        // SDL's y grows away from the user; a flipped wheel reports it negated.
        if (event.wheel.windowID != windowId_ || event.wheel.y == 0) return false;
        const int32_t away = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        out->kind = Event::kWheel;
        out->wheelSteps = -away;
        out->point = {event.wheel.mouseX, event.wheel.mouseY};
        return true;
      }
      case SDL_TEXTINPUT:
        // An input method may commit several characters at once: one event each.
        if (event.text.windowID != windowId_) return false;
        AppendCodePoints(event.text.text, &text_);
        textTimeMs_ = out->timeMs;
        return TakeText(out);
      case SDL_KEYDOWN: {
        out->kind = Event::kKey;
        const bool control = (event.key.keysym.mod & KMOD_CTRL) != 0;
        switch (event.key.keysym.sym) {
          case SDLK_ESCAPE: out->key = Key::kEscape; break;
          case SDLK_RETURN:
          case SDLK_KP_ENTER: out->key = Key::kReturn; break;
          case SDLK_BACKSPACE: out->key = Key::kBackspace; break;
          case SDLK_DELETE: out->key = Key::kDelete; break;
          case SDLK_a: out->key = control ? Key::kSelectAll : Key::kNone; break;
          case SDLK_x: out->key = control ? Key::kCut : Key::kNone; break;
          case SDLK_c: out->key = control ? Key::kCopy : Key::kNone; break;
          case SDLK_v: out->key = control ? Key::kPaste : Key::kNone; break;
          case SDLK_q: out->key = control ? Key::kQuit : Key::kNone; break;
          case SDLK_w: out->key = control ? Key::kCloseWindow : Key::kNone; break;
          case SDLK_m: out->key = control ? Key::kMinimiseWindow : Key::kNone; break;
          default: break;
        }
        return out->key != Key::kNone;
      }
      case SDL_WINDOWEVENT:
        if (event.window.windowID != windowId_) return false;
        switch (event.window.event) {
          case SDL_WINDOWEVENT_EXPOSED: out->kind = Event::kExposed; return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_FOCUS_LOST:
            out->kind = Event::kFocus;
            out->focused = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            return true;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_MINIMIZED:
            out->kind = Event::kShown;
            out->shown = event.window.event == SDL_WINDOWEVENT_SHOWN || event.window.event == SDL_WINDOWEVENT_RESTORED;
            return true;
          case SDL_WINDOWEVENT_CLOSE: out->kind = Event::kClose; return true;
          default: return false;
        }
      case SDL_QUIT:
        out->kind = Event::kClose;
        return true;
      case SDL_DROPFILE: {
        if (!event.drop.file) return false;
        out->kind = Event::kDrop;
        out->path = event.drop.file;
        SDL_free(event.drop.file);
        return true;
      }
      default:
        return false;
    }
  }

  // The next character of a text event not yet handed out.
  bool TakeText(Event* out) {
    if (text_.empty()) return false;
    *out = Event{};
    out->kind = Event::kText;
    out->timeMs = textTimeMs_;
    out->character = text_.front();
    text_.pop_front();
    return true;
  }

  std::deque<uint32_t> text_;
  uint64_t textTimeMs_ = 0;
  bool started_ = false;
  uint32_t wakeEvent_ = 0;
  SDL_Window* window_ = nullptr;
  uint32_t windowId_ = 0;
  SDL_Cursor* arrow_ = nullptr;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

bool DisplayNamed() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace Corvanta::Platform::Window
