// The ground of the window view's tests: the core's fake clock (the frontend clock), a recording
// bridge, the fake backend with a 100 x 100 window, a runtime of the test's own on eight
// processors, and an installer view whose commands are only recorded. The mouse starts outside
// the window, so no widget is hovered until a test moves it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Frontend/Window/InstallerView.h"
#include "Corvanta/Frontend/Window/WindowView.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Window/FakeBackend.h"
#include "Corvanta/Test/FakeClock.h"

namespace Corvanta::Frontend::Window::Test {

using Platform::Window::Event;
using Platform::Window::FakeBackend;
using Platform::Window::Key;

// A still picture of one opaque colour, 32 bits. Its pixels are followed by a band of another
// colour that is not the picture's: a blit reading past the picture's end shows it.
class SolidPicture final : public Image {
 public:
  static constexpr uint32_t kBeyond = 0xFF00FF00u;  // what lies past the last pixel: green
  SolidPicture(Vector2I size, uint32_t rgb) : size_(size) {
    const size_t count = size_t(size.x) * size_t(size.y);
    for (size_t i = 0; i < count + kBand; ++i) {
      const uint32_t c = i < count ? rgb : kBeyond;
      pixels_.insert(pixels_.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
    }
  }
  Vector2I GetSize() override { return size_; }
  const uint8_t* GetPixels() override { return pixels_.data(); }
  uint32_t GetBitsPerPixel() override { return 32; }
  bool IsFinished() override { return true; }
  void Restart() override {}
  bool Update() override { return false; }
  void Stop() override {}
  bool TryAcquire() override { return true; }
  void Release() override {}

 private:
  static constexpr size_t kBand = 100 * 100;
  Vector2I size_;
  std::vector<uint8_t> pixels_;
};

inline void ResetEngine() {
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  engine.SetBusy(false);
  engine.SetInstallStarted(false);
  engine.SetJobsRunning(false);
}

class WindowViewTest : public ::testing::Test {
 protected:
  WindowViewTest() {
    Installer::SetBridge(&bridge);
    ResetEngine();
    ui.SetCpuCountForTesting(8);
    ui.SetView(&view);
    view.SetWindowSize({100, 100});
    backend.MoveMouse({-50, -50});
  }
  ~WindowViewTest() override {
    ui.ClearPage();
    ResetEngine();
    Installer::SetBridge(nullptr);
  }

  Widget* Add(WidgetType type, const char* label, RectI bounds) {
    auto widget = std::make_unique<Widget>();
    widget->type = type;
    widget->label = label;
    widget->bounds = bounds;
    widget->position = {bounds.left, bounds.top};
    widget->text_offset = widget->position;
    Widget* held = widget.get();
    ui.AddWidget(std::move(widget));
    return held;
  }

  void Send(Event::Kind kind, Vector2I point = {}) {
    Event event;
    event.kind = kind;
    event.point = point;
    event.timeMs = backend.NowMs();
    installer.HandleEvent(event);
  }
  void Click(Vector2I point) {
    backend.MoveMouse(point);
    Send(Event::kMouseDown, point);
    Send(Event::kMouseUp, point);
  }
  void Type(const std::u32string& text) {
    for (char32_t c : text) {
      Event event;
      event.kind = Event::kText;
      event.character = uint32_t(c);
      installer.HandleEvent(event);
    }
  }
  void Press(Key key) {
    Event event;
    event.kind = Event::kKey;
    event.key = key;
    installer.HandleEvent(event);
  }

  Corvanta::Test::FakeClock clock;
  Corvanta::Test::RecordingBridge bridge;
  FakeBackend backend;
  WindowView view{backend};
  InstallerUI ui;
  std::vector<std::string> ran;  // the labels of the widgets whose command ran
  InstallerView installer{backend, view, ui, [this](Widget& widget) {
                            ran.push_back(widget.label);
                            return true;
                          }};
};

}  // namespace Corvanta::Frontend::Window::Test
