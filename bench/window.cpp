// The installer's window at 60 Hz, in this process on an X server of its own (Xvfb, started and
// stopped here): start-up on the built demo product, the window's bridge over the SDL backend,
// its run loop and the installer view, as the program runs them.
//   start-up: from StartupInstaller to the first page on the window;
//   busy: the demo's busiest page (Installing.xml) with its progress bar and progress text moving
//     as an install moves them, for 5 s: the frames per second the loop's 60 Hz timer reached, and
//     the time of each frame's tick (hover and InstallerUI::Tick), collection, composition and
//     present, median and 99th percentile, against the 16.7 ms budget of a frame (goal: at most
//     2 ms for tick, collection and composition together; the present is printed apart);
//   idle: the first page once its animations have ended, for 10 s: the process's processor time
//     over the wall time (getrusage; goal below 1 % of one core) and the loop's wake-ups a second.
// The busy frames take the steps of InstallerView::Frame one at a time, so that each is timed.
// A --benchmark_filter that does not name "window" skips the program.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageBridge.h"
#include "Corvanta/Frontend/Pages/PageServices.h"
#include "Corvanta/Frontend/Window/InstallerView.h"
#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Frontend/Window/WindowView.h"
#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Platform/Window/SdlBackend.h"
#include "Corvanta/Platform/Window/Test/XvfbServer.h"

namespace {

namespace F = Corvanta::Frontend;
namespace W = Corvanta::Frontend::Window;
namespace Installer = Corvanta::Installer;

constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr double kGoalMs = 2.0;
constexpr uint32_t kTickUs = 1000000 / 60;
constexpr double kBusySeconds = 5;
constexpr double kIdleSeconds = 10;
constexpr double kSettleSeconds = 3;  // for the first page's fades and pictures to end

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "window: %s\n", why.c_str());
  std::exit(1);
}

struct Figures {
  double medianMs = 0;
  double p99Ms = 0;
};

Figures Of(std::vector<double> times) {
  if (times.empty()) return {};
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)]};
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The window's pieces as the program puts them together.
struct Window {
  std::unique_ptr<Corvanta::Platform::Window::Backend> backend = Corvanta::Platform::Window::MakeSdlBackend();
  W::RunLoop loop{*backend};
  W::WindowView view{*backend};
  W::WindowBridge bridge{loop, {}};
  F::InstallerUI& ui = F::GetInstallerUI();
  F::PageBridge pages{ui, bridge};
  W::InstallerView installer{*backend, view, ui};

  Window() {
    std::string error;
    if (!backend->Create("Corvanta window benchmark", &error)) Die(error);
    view.SetWindowSize({640, 480});  // before a page gives it one, as the program does
    ui.SetView(&view);
    F::InstallPageServices();
    Installer::SetBridge(&pages);
    loop.SetEventHandler([this](const Corvanta::Platform::Window::Event& event) { installer.HandleEvent(event); });
  }
  ~Window() {
    Installer::SetBridge(nullptr);
    ui.SetView(nullptr);
  }

  // Runs the loop with the timer's frame for the seconds of wall time; the frames it ran.
  int RunFor(double seconds, const std::function<void()>& frame) {
    const double end = BenchClock::Now() + seconds;
    int frames = 0;
    const int32_t timer = loop.AddTimer(kTickUs, W::RunLoop::Mode::kDefault, [&] {
      frame();
      ++frames;
      if (BenchClock::Now() >= end) loop.Stop();
    });
    loop.Run();
    loop.RemoveTimer(timer);
    return frames;
  }
};

// The page's file name without its folder.
std::string PageName(const F::InstallerUI& ui) { return std::filesystem::path(ui.CurrentPage()).filename().string(); }

void PrintPhase(const char* name, const std::vector<double>& times) {
  const Figures f = Of(times);
  std::printf("window busy %-12s median %7.3f ms  p99 %7.3f ms\n", name, f.medianMs, f.p99Ms);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr(argv[i] + 19, "window")) return 0;
  std::printf("window: load average %s on %ld cores\n", BenchClock::LoadAverage().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN));

  // Everything the installer writes goes into a folder of the run's own.
  char scratch[] = "/tmp/corvanta-bench-window-XXXXXX";
  if (!mkdtemp(scratch)) Die("cannot make a scratch folder");
  for (const char* name : {"TMPDIR", "CORVANTA_HOME", "CORVANTA_SHARED_DIR", "CORVANTA_VOLUMES_DIR"}) {
    const std::string folder = std::string(scratch) + "/" + name;
    std::filesystem::create_directories(folder);
    setenv(name, folder.c_str(), 1);
  }
  Corvanta::Platform::Window::Testing::XvfbServer server;
  std::string error;
  if (!server.Start(&error)) Die(error);

  {
    Window window;
    const std::string tomes = std::string("--tomes=") + CORVANTA_DEMO_PRODUCT_DIR;
    const char* args[] = {"corvanta-installer", tomes.c_str()};
    if (Installer::InstallerParseCommandLine(2, args).level != Installer::InstallerStatus::kSuccess)
      Die("the command line was refused");
    const double start = BenchClock::Now();
    if (!Installer::StartupInstaller()) Die("start-up failed on " CORVANTA_DEMO_PRODUCT_DIR);
    window.installer.Frame();  // the first page on the window
    std::printf("window start-up            %7.1f ms to the first page (%s, %d x %d)\n",
                (BenchClock::Now() - start) * 1000.0, PageName(window.ui).c_str(), window.view.GetFrame().Width(),
                window.view.GetFrame().Height());

    // Idle: the first page, once what it animates has ended.
    (void)window.RunFor(kSettleSeconds, [&] { window.installer.Frame(); });
    const uint64_t waits = window.loop.Waits();
    const double cpu = CpuSeconds();
    const double idleStart = BenchClock::Now();
    (void)window.RunFor(kIdleSeconds, [&] { window.installer.Frame(); });
    const double wall = BenchClock::Now() - idleStart;
    const double share = (CpuSeconds() - cpu) / wall * 100.0;
    std::printf("window idle  %-12s processor %5.2f %% of one core over %.0f s (goal < 1 %%: %s), %.1f wake-ups a second\n",
                PageName(window.ui).c_str(), share, wall, share < 1.0 ? "met" : "missed",
                double(window.loop.Waits() - waits) / wall);

    // Busy: the installing page with its progress moving.
    if (Installer::LoadPage("Installing.xml").level >= Installer::InstallerStatus::kError)
      Die("Installing.xml does not load");
    std::vector<double> tick, collection, composition, present, frameTimes;
    std::vector<F::RectI> rects;
    int step = 0;
    int presented = 0;
    double presentedPixels = 0;
    const auto frame = [&] {
      ++step;
      window.ui.SetProgressValue(float(step % 600) / 600.0f, 0);
      if (F::Widget* text = window.ui.GetProgressTextWidget(0))
        if (step % 6 == 0)
          window.ui.SetWidgetText(text, step % 12 ? "Installing Data/World.pak" : "Installing Audio/Theme.ogg", "", true);
      Corvanta::Platform::Window::Backend& backend = *window.backend;
      const double t0 = BenchClock::Now();
      if (backend.HasInputFocus()) {
        const F::Vector2I mouse = backend.MousePosition();
        const F::RectI bounds = window.view.GetFrame().Bounds();
        const bool over = mouse.x >= bounds.left && mouse.x < bounds.right && mouse.y >= bounds.top && mouse.y < bounds.bottom;
        window.ui.UpdateHover(mouse, over && !window.ui.HitMaskContains(mouse.x, mouse.y));
      } else {
        window.ui.UpdateHover({INT32_MIN, INT32_MIN}, false);
      }
      const bool draws = window.ui.Tick();
      const double t1 = BenchClock::Now();
      rects.clear();
      if (draws) {
        window.ui.CollectDirtyRects(rects);
        window.ui.ClearDirty();
      }
      const double t2 = BenchClock::Now();
      F::RectI box;
      for (const F::RectI& r : rects) {
        window.ui.ComposeRect(r);
        if (!r.IsEmpty()) box = box.IsEmpty() ? r : Corvanta::Platform::Draw::Union(box, r);
      }
      const double t3 = BenchClock::Now();
      if (!box.IsEmpty()) {
        window.view.Present(box);
        present.push_back((BenchClock::Now() - t3) * 1000.0);
        ++presented;
        presentedPixels += double(box.Width()) * double(box.Height());
      }
      tick.push_back((t1 - t0) * 1000.0);
      collection.push_back((t2 - t1) * 1000.0);
      composition.push_back((t3 - t2) * 1000.0);
      frameTimes.push_back((t3 - t0) * 1000.0);
    };
    const double busyStart = BenchClock::Now();
    const int frames = window.RunFor(kBusySeconds, frame);
    const double busyWall = BenchClock::Now() - busyStart;
    std::printf("window busy  %-12s %5.1f frames a second (goal 60) at %d x %d; %d of %d frames presented, %.0f pixels "
                "each on average\n",
                PageName(window.ui).c_str(), double(frames) / busyWall, window.view.GetFrame().Width(),
                window.view.GetFrame().Height(), presented, frames, presented ? presentedPixels / presented : 0.0);
    PrintPhase("tick", tick);
    PrintPhase("collection", collection);
    PrintPhase("composition", composition);
    const Figures whole = Of(frameTimes);
    std::printf("window busy %-12s median %7.3f ms  p99 %7.3f ms  (tick, collection and composition; budget %.1f ms, "
                "goal <= %.1f ms: %s)\n",
                "frame", whole.medianMs, whole.p99Ms, kBudgetMs, kGoalMs, whole.p99Ms <= kGoalMs ? "met" : "missed");
    PrintPhase("present", present);  // of the frames that presented anything

    Installer::DataFileMap::Destroy();
    Installer::ShutdownInstaller();
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return 0;
}
