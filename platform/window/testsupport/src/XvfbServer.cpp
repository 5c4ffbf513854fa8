/*
 * Runs an Xvfb process, learns its display number through a pipe, then acts as a second X client
 * that finds windows, reads their pixels and fakes input. Start has to succeed before the helpers
 * are used, because they share one connection, opened on first use from the display name it
 * stored. Each input helper ends in XSync, so the server has handled the request when the call
 * returns.
 */
#include "Corvanta/Platform/Window/Test/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Corvanta/Platform/Spawn.h"

namespace Corvanta::Platform::Window::Testing {
namespace {

::Display* AsDisplay(void* connection) { return static_cast<::Display*>(connection); }

// Xlib's own handler ends the process; a test's failed request shows as an empty answer instead.
int KeepGoing(::Display*, XErrorEvent*) { return 0; }

}  // namespace

// The connection is closed while the server still runs, because Xlib ends the whole process when
// it loses a server it is talking to.
XvfbServer::~XvfbServer() {
  if (connection_) XCloseDisplay(AsDisplay(connection_));
  if (pid_ <= 0) return;
  // A busy server has been seen to miss its first SIGTERM: ask again each second, then kill it, so
  // that a test never waits for good on a server that will not end.
  int status = 0;
  for (int waited = 0; waited < 5000; waited += 10) {
    // True at 0, 1000, 2000, 3000 and 4000, so SIGTERM goes out at most five times.
    if (waited % 1000 == 0) kill(pid_, SIGTERM);
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    // Zero from waitpid means the server is still running; an error other than EINTR means there
    // is no child left to wait for.
    if (ended == pid_ || (ended < 0 && errno != EINTR)) return;
    usleep(10 * 1000);
  }
  kill(pid_, SIGKILL);
  // SIGKILL cannot be ignored, so this blocking wait ends, and it reaps the process so that no
  // zombie stays behind.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

bool XvfbServer::Start(std::string* error) {
  const char* candidates[] = {"/usr/bin/Xvfb", "/bin/Xvfb"};
  const char* program = nullptr;
  for (const char* candidate : candidates)
    if (!program && access(candidate, X_OK) == 0) program = candidate;
  if (!program) {
    *error = "Xvfb is not installed";
    return false;
  }
  SpawnRequest request;
  request.path = program;
  // The server writes the display it took to its standard output, the capture pipe.
  request.arguments = {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
  request.captureOutput = true;
  SpawnedProcess process;
  if (int failed = Spawn(request, &process)) {
    *error = std::string("cannot start Xvfb: ") + std::strerror(failed);
    return false;
  }
  // Stored before the display is read, so that the destructor still stops the server when a later
  // step fails.
  pid_ = process.pid;
  std::string number;
  for (;;) {
    pollfd ready{process.output, POLLIN, 0};
    int got = poll(&ready, 1, 10000);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    char chunk[32];
    ssize_t length = read(process.output, chunk, sizeof chunk);
    // Zero is the end of the pipe: the server closed its output before finishing the line.
    if (length <= 0) break;
    number.append(chunk, size_t(length));
    // The number may come in pieces. Stopping at "1" when "12\n" is on its way would name the
    // wrong display.
    if (number.find('\n') != std::string::npos) break;
  }
  close(process.output);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    *error = "Xvfb did not report its display within ten seconds";
    return false;
  }
  display_ = ":" + number;
  // The environment belongs to the whole process, so a window backend created after this call
  // connects here too. With WAYLAND_DISPLAY left set, a toolkit could pick the desktop's session
  // instead.
  setenv("DISPLAY", display_.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  return true;
}

void* XvfbServer::Connection() {
  if (!connection_) {
    // The handler is global to the process and so also covers other Xlib connections in it.
    XSetErrorHandler(KeepGoing);
    connection_ = XOpenDisplay(display_.c_str());
  }
  return connection_;
}

unsigned long XvfbServer::FindWindow(const std::string& title) {
  ::Display* x = AsDisplay(Connection());
  if (!x) return 0;
  ::Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
  unsigned int count = 0;
  unsigned long found = 0;
  // Lists only direct children of the root, bottom of the stack first, so of two windows with the
  // same title the lower one is found.
  if (!XQueryTree(x, root, &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

bool XvfbServer::WindowSize(unsigned long window, int32_t* width, int32_t* height) {
  ::Display* x = AsDisplay(Connection());
  XWindowAttributes attributes;
  if (!x || !XGetWindowAttributes(x, window, &attributes)) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

std::vector<uint32_t> XvfbServer::Grab(unsigned long window, int32_t width, int32_t height) {
  std::vector<uint32_t> pixels;
  ::Display* x = AsDisplay(Connection());
  if (!x) return pixels;
  // A rectangle reaching outside the window is an X error; KeepGoing swallows it, image is null
  // and the caller gets an empty vector.
  XImage* image = XGetImage(x, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.reserve(size_t(width) * size_t(height));
  // A 24-bit screen has no alpha, so the top byte is forced to 0xFF: 0x112233 becomes 0xFF112233
  // and compares equal to an opaque frame pixel.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t column = 0; column < width; ++column)
      pixels.push_back(0xFF000000u | uint32_t(XGetPixel(image, column, y) & 0xFFFFFFu));
  XDestroyImage(image);
  return pixels;
}

void XvfbServer::MoveTo(unsigned long window, int32_t px, int32_t py) {
  ::Display* x = AsDisplay(Connection());
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  // XTest takes screen positions: with the window at (100, 50), the point (40, 30) becomes (140,
  // 80).
  XTranslateCoordinates(x, window, DefaultRootWindow(x), px, py, &rootX, &rootY, &child);
  XTestFakeMotionEvent(x, DefaultScreen(x), rootX, rootY, CurrentTime);
  XSync(x, False);
}

// Press and release are separate calls, so a test can move the pointer between them to drag.
void XvfbServer::Click(bool down) {
  ::Display* x = AsDisplay(Connection());
  XTestFakeButtonEvent(x, 1, down ? True : False, CurrentTime);
  XSync(x, False);
}

void XvfbServer::Wheel(int32_t steps) {
  ::Display* x = AsDisplay(Connection());
  const unsigned int button = steps > 0 ? 5 : 4;  // X's wheel: 4 away from the user, 5 towards
  // Steps of -3 give three clicks of button 4; zero sends nothing.
  for (int32_t i = 0; i < (steps > 0 ? steps : -steps); ++i) {
    XTestFakeButtonEvent(x, button, True, CurrentTime);
    XTestFakeButtonEvent(x, button, False, CurrentTime);
  }
  XSync(x, False);
}

void XvfbServer::Key(unsigned long keysym, bool control) {
  ::Display* x = AsDisplay(Connection());
  // A key code names a physical key and Shift is never pressed, so XK_A types the same letter as
  // XK_a.
  KeyCode code = XKeysymToKeycode(x, keysym);
  KeyCode controlCode = XKeysymToKeycode(x, XK_Control_L);
  // Control goes down before the key and up after it, so both key events carry the modifier and
  // later keys do not.
  if (control) XTestFakeKeyEvent(x, controlCode, True, CurrentTime);
  XTestFakeKeyEvent(x, code, True, CurrentTime);
  XTestFakeKeyEvent(x, code, False, CurrentTime);
  if (control) XTestFakeKeyEvent(x, controlCode, False, CurrentTime);
  XSync(x, False);
}

}  // namespace Corvanta::Platform::Window::Testing
