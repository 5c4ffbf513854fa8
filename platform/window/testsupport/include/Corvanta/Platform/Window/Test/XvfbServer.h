// An X server of the test's own: Xvfb on a display it picks itself (-displayfd), one screen of
// 1024 x 768 at 24 bits, no TCP. Each test starts its own, so tests run in parallel and none sees
// another's windows; it is stopped by its process id when the server object goes.
//
// The X helpers grab a window's pixels (XGetImage) and send input (XTest) in the test's own
// process. One thread.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanta::Platform::Window::Testing {

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Starts the server and sets DISPLAY to it (WAYLAND_DISPLAY unset); false and *error when it
  // does not come up within ten seconds.
  [[nodiscard]] bool Start(std::string* error);
  const std::string& Display() const { return display_; }

  // The top-level window whose name is title; 0 when none.
  unsigned long FindWindow(const std::string& title);
  // The window's size, and its pixels as 0xFFRRGGBB words, rows top to bottom.
  bool WindowSize(unsigned long window, int32_t* width, int32_t* height);
  std::vector<uint32_t> Grab(unsigned long window, int32_t width, int32_t height);
  // Input through XTest: the pointer to a point of the window, the left button, a key by its
  // X key symbol (XK_Escape ...), with Control held when control is true; the wheel by steps
  // (buttons 4 and 5, one click each), positive towards the user.
  void MoveTo(unsigned long window, int32_t x, int32_t y);
  void Click(bool down);
  void Wheel(int32_t steps);
  void Key(unsigned long keysym, bool control = false);

 private:
  void* Connection();

  pid_t pid_ = -1;
  std::string display_;
  void* connection_ = nullptr;  // Display*
};

}  // namespace Corvanta::Platform::Window::Testing
