// One frame of the page at 60 Hz: the time of InstallerUI::Tick, CollectDirtyRects and
// ComposeRect for a full redraw of an 800 x 600 page and for a typical animated frame (a moving
// progress bar with its download layer, a moving picture, two fading buttons, a text that
// changes), median and 99th percentile, against the 16.7 ms budget of a frame (goal: at most
// 2 ms); and the rectangle merge for 100 and 500 dirty widgets. The first page stands for the
// installing page and is built here from generated pictures, so that its figures do not depend
// on a product; then the demo's own Installing.xml (its backdrop, slideshow, buttons, two
// progress bars) is shown after start-up on the built demo product in this process, as the
// pages' test shows it, on the machine's clock. A --benchmark_filter that does not name "frame"
// skips the program.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "BenchClock.h"
#include "Corvanta/Frontend/Pages/HeadlessView.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageBridge.h"
#include "Corvanta/Frontend/Pages/PageServices.h"
#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Test/TempDir.h"

namespace {

namespace F = Corvanta::Frontend;
namespace Installer = Corvanta::Installer;

constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr double kGoalMs = 2.0;

// A still picture of generated pixels.
class Picture final : public F::Image {
 public:
  Picture(F::Vector2I size, uint32_t bits, uint32_t seed) : size_(size), bits_(bits) {
    const size_t channels = bits / 8;
    pixels_.resize(size_t(size.x) * size_t(size.y) * channels);
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = uint8_t((i * 7 + seed * 13) ^ (i >> 9));
    if (bits == 32)
      for (size_t i = 0; i < pixels_.size(); i += 4) {
        const uint8_t a = uint8_t(128 + (i / 4) % 128);
        for (size_t c = 0; c < 3; ++c) pixels_[i + c] = uint8_t(pixels_[i + c] * a / 255);
        pixels_[i + 3] = a;
      }
  }
  F::Vector2I GetSize() override { return size_; }
  const uint8_t* GetPixels() override { return pixels_.data(); }
  uint32_t GetBitsPerPixel() override { return bits_; }
  bool IsFinished() override { return true; }
  void Restart() override {}
  bool Update() override { return false; }
  void Stop() override {}
  bool TryAcquire() override { return true; }
  void Release() override {}

 private:
  F::Vector2I size_;
  uint32_t bits_;
  std::vector<uint8_t> pixels_;
};

// One frame as the view's timer runs it: the tick, the collection, the composition.
void ComposeFrame(F::InstallerUI& ui) {
  (void)ui.Tick();
  std::vector<F::RectI> rects;
  ui.CollectDirtyRects(rects);
  ui.ClearDirty();
  for (const F::RectI& r : rects) ui.ComposeRect(r);
}

struct Page {
  std::vector<std::unique_ptr<Picture>> pictures;
  F::HeadlessView view;
  F::InstallerUI ui;
  F::Widget* bar = nullptr;
  F::Widget* status = nullptr;
  F::Widget* moving = nullptr;

  Picture* Make(F::Vector2I size, uint32_t bits) {
    pictures.push_back(std::make_unique<Picture>(size, bits, uint32_t(pictures.size())));
    return pictures.back().get();
  }
  F::Widget* Add(F::WidgetType type, F::Vector2I at, F::Image* picture, const char* label = "") {
    auto widget = std::make_unique<F::Widget>();
    widget->type = type;
    widget->position = widget->text_offset = at;
    widget->image = picture;
    widget->label = label;
    const F::Vector2I size = picture ? picture->GetSize() : F::Vector2I{300, 20};
    widget->bounds = {at.y, at.x, at.y + size.y, at.x + size.x};
    F::Widget* held = widget.get();
    ui.AddWidget(std::move(widget));
    ui.SetWidgetState(held, F::kStateNormal);
    return held;
  }
  Page() {
    ui.SetView(&view);
    ui.SetCpuCountForTesting(8);
    ui.SetBackdrop(Make({800, 600}, 24));
    Add(F::WidgetType::kStaticText, {40, 30}, nullptr, "Installing Gravok II Demo");
    status = Add(F::WidgetType::kProgressText, {40, 470}, nullptr, "Installing Data/World.pak");
    bar = Add(F::WidgetType::kProgressBar, {40, 500}, Make({720, 24}, 24));
    bar->image_progress = Make({720, 24}, 24);
    bar->downloadAlpha = 128;
    for (int i = 0; i < 3; ++i) {
      F::Widget* button = Add(F::WidgetType::kPageLink, {100 + 220 * i, 540}, Make({180, 40}, 32), "Button");
      button->fade_start = 0;
      button->fade_duration = 1.0f + float(i);
      button->fade_from = 0;
      button->fade_to = 1;
      button->fade_loop = true;
    }
    moving = Add(F::WidgetType::kVsync, {0, 120}, Make({160, 120}, 32));
    moving->start_position = {-160, 120};
    moving->end_position = {800, 120};
    moving->duration = 4000;
    moving->viewport = {100, 0, 260, 800};
    moving->bounds = moving->viewport;
    Add(F::WidgetType::kStaticText, {200, 300}, Make({400, 140}, 32));  // the slide
  }
  void Frame() { ComposeFrame(ui); }
};

// The demo's installing page after start-up on the built demo product, with the page bridge over
// a recording bridge; the start-up's folders (TMPDIR, CORVANTA_HOME, ...) lie in a folder of its
// own, removed at the end.
struct DemoPage {
  Corvanta::Test::TempDir folder;
  Corvanta::Test::RecordingBridge inner;
  F::HeadlessView view;
  F::InstallerUI ui;
  F::PageBridge pages{ui, inner};

  // False, saying why, when the product cannot start up or the page cannot be shown.
  bool Show() {
    for (const char* name :
         {"TMPDIR", "CORVANTA_HOME", "CORVANTA_SHARED_DIR", "CORVANTA_VOLUMES_DIR", "CORVANTA_APPLICATIONS_DIR"})
      ::setenv(name, folder.MakeFolder(name).c_str(), 1);
    view.SetWindowSize({640, 480});
    ui.SetView(&view);
    ui.SetCpuCountForTesting(8);
    F::InstallPageServices();
    Installer::SetBridge(&pages);
    const std::string tomes = std::string("--tomes=") + CORVANTA_DEMO_PRODUCT_DIR;
    const char* argv[] = {"installer", tomes.c_str()};
    if (Installer::InstallerParseCommandLine(2, argv).level != Installer::InstallerStatus::kSuccess ||
        !Installer::StartupInstaller()) {
      std::printf("frame: the demo product in %s does not start up\n", CORVANTA_DEMO_PRODUCT_DIR);
      return false;
    }
    const Installer::InstallerStatus shown = Installer::LoadPage("Installing.xml");
    if (shown.level >= Installer::InstallerStatus::kWarning) {
      std::printf("frame: the demo's Installing.xml cannot be shown: %s\n", shown.message.c_str());
      return false;
    }
    return true;
  }
  ~DemoPage() {
    ui.ClearPage();
    Installer::SetBridge(nullptr);
  }
};

struct Figures {
  double medianMs;
  double p99Ms;
};

Figures Time(int runs, const std::function<void()>& before, const std::function<void()>& frame) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    before();
    const double start = BenchClock::Now();
    frame();
    times.push_back((BenchClock::Now() - start) * 1000.0);
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)]};
}

void Print(const char* name, const Figures& f) {
  std::printf("frame %-22s median %7.3f ms  p99 %7.3f ms  (budget %.1f ms, goal <= %.1f ms: %s)\n", name, f.medianMs,
              f.p99Ms, kBudgetMs, kGoalMs, f.medianMs <= kGoalMs ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr(argv[i] + 19, "frame")) return 0;
  std::printf("frame: load average %s on %ld cores\n", BenchClock::LoadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  Page page;
  page.Frame();  // texts measured and rendered once, as on the page's first frame

  Print("full redraw", Time(200, [&] { page.ui.SetFullRedraw(true); }, [&] { page.Frame(); }));
  int step = 0;
  Print("animated", Time(
                        1000,
                        [&] {
                          ++step;
                          page.ui.SetProgressFraction(float(step % 1000) / 1000.0f + 0.001f, 0);
                          page.ui.SetProgressValue(float(step % 1000) / 1000.0f, 0);
                          if (step % 6 == 0) page.ui.SetWidgetText(page.status, step % 12 ? "Installing Data/World.pak" : "Installing Audio/Theme.wav", "", true);
                          page.ui.InvalidateWidget(page.moving);
                        },
                        [&] { page.Frame(); }));

  {
    DemoPage demo;
    if (demo.Show()) {
      ComposeFrame(demo.ui);  // texts measured and rendered, pictures decoded, as on the first frame
      Print("demo full redraw", Time(200, [&] { demo.ui.SetFullRedraw(true); }, [&] { ComposeFrame(demo.ui); }));
      int demoStep = 0;
      Print("demo animated", Time(
                                 1000,
                                 [&] {
                                   ++demoStep;
                                   const float at = float(demoStep % 1000) / 1000.0f;
                                   demo.ui.SetProgressFraction(at + 0.001f, 0);
                                   demo.ui.SetProgressValue(at, 0);
                                   demo.ui.SetProgressValue(at / 2, 1);
                                 },
                                 [&] { ComposeFrame(demo.ui); }));
    }
  }

  std::mt19937 random(5);
  for (int count : {100, 500}) {
    std::vector<F::RectI> widgets;
    for (int i = 0; i < count; ++i) {
      const int32_t x = int32_t(random() % 760), y = int32_t(random() % 560);
      widgets.push_back({y, x, y + 8 + int32_t(random() % 32), x + 8 + int32_t(random() % 32)});
    }
    std::vector<F::RectI> rects;
    const Figures f = Time(50, [&] { rects = widgets; }, [&] { F::InstallerUI::MergeRects(rects); });
    std::printf("merge %3d dirty widgets   median %7.3f ms  p99 %7.3f ms  (%zu rectangles left)\n", count, f.medianMs,
                f.p99Ms, rects.size());
  }
  return 0;
}
