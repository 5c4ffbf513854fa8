// The installer's window at 60 Hz, in this process on an X server of its own (Xvfb, started and
// stopped here): start-up on the built demo product and the program's window session (the SDL
// window, its run loop, the installer view on the loop's 60 Hz timer, the window's bridge).
//   start-up: from StartupInstaller to the first page presented on the window;
//   idle: the first page once its animations have ended, for 10 s: the process's processor time
//     over the wall time (getrusage; goal below 1 % of one core) and the loop's wake-ups a second,
//     with whether the audio device ran at the end; then a page that animates nothing, with the
//     music muted, and once the music has stopped (the device closes while nothing sounds);
//   busy: the demo's busiest page (Installing.xml) with its progress bar and progress text moving
//     as an install moves them, for 5 s on the session's own timer: the frames per second reached
//     (goal 60) and each frame's time, median and 99th percentile, against the 16.7 ms budget of a
//     frame, with the present apart (timed in the backend);
//   the progress sheet over the page: each move of its bar (the bar and the title with its
//     percentage drawn again, and presented), its time and the pixels it presents, median and
//     99th percentile;
//   the same frames once more, paced at 60 Hz by this program, with the steps of the view's frame
//     taken one at a time: the tick (hover and InstallerUI::Tick), the collection, the composition
//     (goal: at most 2 ms for the three) and the present.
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
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageServices.h"
#include "Corvanta/Frontend/Window/ProgressSheet.h"
#include "Corvanta/Frontend/Window/WindowSession.h"
#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Platform/Sound/Test/SoundTesting.h"
#include "Corvanta/Platform/Window/SdlBackend.h"
#include "Corvanta/Platform/Window/Test/XvfbServer.h"

namespace {

namespace F = Corvanta::Frontend;
namespace W = Corvanta::Frontend::Window;
namespace P = Corvanta::Platform::Window;
namespace Installer = Corvanta::Installer;

constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr double kGoalMs = 2.0;
constexpr double kBusySeconds = 5;
constexpr double kIdleSeconds = 10;
constexpr double kSettleSeconds = 3;  // for the first page's fades and pictures to end
constexpr int kPacedFrames = 300;
constexpr int kSheetUpdates = 300;

// Thrown to main, so that the X server is stopped on the way out.
struct Failure {
  std::string why;
};
[[noreturn]] void Die(const std::string& why) { throw Failure{why}; }

double Ms(double seconds) { return seconds * 1000.0; }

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

// The SDL backend with its presents timed; everything else passes through.
class TimedBackend final : public P::Backend {
 public:
  explicit TimedBackend(std::unique_ptr<P::Backend> inner) : inner_(std::move(inner)) {}
  bool Create(const char* title, std::string* error) override { return inner_->Create(title, error); }
  void SetSize(P::Vector2I size, bool centre) override { inner_->SetSize(size, centre); }
  void SetTitle(const char* title) override { inner_->SetTitle(title); }
  void Present(const Corvanta::Platform::Draw::Frame& frame, const P::RectI& rect) override {
    const double start = BenchClock::Now();
    inner_->Present(frame, rect);
    presents.push_back(Ms(BenchClock::Now() - start));
    pixels += double(rect.Width()) * double(rect.Height());
  }
  bool HasInputFocus() override { return inner_->HasInputFocus(); }
  P::Vector2I MousePosition() override { return inner_->MousePosition(); }
  bool WaitEvent(uint64_t timeoutMs, P::Event* out) override { return inner_->WaitEvent(timeoutMs, out); }
  void Wake() override { inner_->Wake(); }
  uint64_t NowMs() override { return inner_->NowMs(); }
  std::unique_ptr<P::Cursor> MakeCursor(const uint8_t* rgba, int32_t width, int32_t height) override {
    return inner_->MakeCursor(rgba, width, height);
  }
  void ShowCursor(P::Cursor* cursor) override { inner_->ShowCursor(cursor); }
  void Minimise() override { inner_->Minimise(); }
  void Raise() override { inner_->Raise(); }
  void Flash() override { inner_->Flash(); }
  std::string ClipboardText() override { return inner_->ClipboardText(); }
  void SetClipboardText(const std::string& text) override { inner_->SetClipboardText(text); }

  std::vector<double> presents;  // ms each
  double pixels = 0;             // presented, in all

 private:
  std::unique_ptr<P::Backend> inner_;
};

// The page's file name without its folder.
std::string PageName(const F::InstallerUI& ui) { return std::filesystem::path(ui.CurrentPage()).filename().string(); }

void PrintTimes(const char* name, const std::vector<double>& times, const char* note = "") {
  const Figures f = Of(times);
  std::printf("window %-24s median %7.3f ms  p99 %7.3f ms%s\n", name, f.medianMs, f.p99Ms, note);
}

// What an install moves on its page at each frame: the bar, and the file's name every tenth of a
// second.
struct Progress {
  int step = 0;
  void Move(F::InstallerUI& ui) {
    ++step;
    ui.SetProgressValue(float(step % 600) / 600.0f, 0);
    if (F::Widget* text = ui.GetProgressTextWidget(0))
      if (step % 6 == 0) ui.SetWidgetText(text, step % 12 ? "Installing Data/World.pak" : "Installing Audio/Theme.ogg", "", true);
  }
};

}  // namespace

int Run();

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr(argv[i] + 19, "window")) return 0;
  std::printf("window: load average %s on %ld cores\n", BenchClock::LoadAverage().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN));
  try {
    return Run();
  } catch (const Failure& failure) {
    std::fprintf(stderr, "window: %s\n", failure.why.c_str());
    return 1;
  }
}

int Run() {

  // Everything the installer writes goes into a folder of the run's own.
  char scratch[] = "/tmp/corvanta-bench-window-XXXXXX";
  if (!mkdtemp(scratch)) Die("cannot make a scratch folder");
  for (const char* name : {"TMPDIR", "CORVANTA_HOME", "CORVANTA_SHARED_DIR", "CORVANTA_VOLUMES_DIR"}) {
    const std::string folder = std::string(scratch) + "/" + name;
    std::filesystem::create_directories(folder);
    setenv(name, folder.c_str(), 1);
  }
  struct Scratch {
    const char* path;
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } scratchFolder{scratch};
  P::Testing::XvfbServer server;
  std::string error;
  if (!server.Start(&error)) Die(error);

  {
    auto sdl = P::MakeSdlBackend();
    if (!sdl->Create("", &error)) Die(error);
    auto owned = std::make_unique<TimedBackend>(std::move(sdl));
    TimedBackend& backend = *owned;
    // The hooks of the session's frames call what the phase of the run sets.
    std::function<void()> beforeFrame, afterFrame;
    W::WindowSession::Hooks hooks;
    hooks.beforeFrame = [&] {
      if (beforeFrame) beforeFrame();
    };
    hooks.afterFrame = [&] {
      if (afterFrame) afterFrame();
    };
    F::InstallerUI& ui = F::GetInstallerUI();
    W::WindowSession session(std::move(owned), ui, hooks);
    F::InstallPageServices();
    // Runs the session's loop for the seconds of wall time.
    const auto runFor = [&](double seconds) {
      const int32_t stop = session.Loop().AddTimer(uint32_t(seconds * 1e6), W::RunLoop::Mode::kDefault,
                                                   [&] { session.Loop().Stop(); });
      session.Run();
      session.Loop().RemoveTimer(stop);
    };

    const std::string tomes = std::string("--tomes=") + CORVANTA_DEMO_PRODUCT_DIR;
    const char* args[] = {"corvanta-installer", tomes.c_str()};
    if (Installer::InstallerParseCommandLine(2, args).level != Installer::InstallerStatus::kSuccess)
      Die("the command line was refused");
    const double start = BenchClock::Now();
    if (!Installer::StartupInstaller()) Die("start-up failed on " CORVANTA_DEMO_PRODUCT_DIR);
    afterFrame = [&] {
      if (!backend.presents.empty()) session.Loop().Stop();
    };
    runFor(10);  // at most
    if (backend.presents.empty()) Die("the first page put nothing on the window");
    std::printf("window start-up                 %7.1f ms to the first page on the window (%s, %d x %d)\n",
                Ms(BenchClock::Now() - start), PageName(ui).c_str(), session.View().GetFrame().Width(),
                session.View().GetFrame().Height());
    afterFrame = nullptr;

    // Idle: the first page, once what it animates has ended (the demo's turns its logo and moves its
    // comet for good), then a page that animates nothing, then that page with the music it left
    // playing paused (the window's own share).
    const auto measureIdle = [&] {
      runFor(kSettleSeconds);
      const uint64_t waits = session.Loop().Waits();
      const double cpu = CpuSeconds();
      const double idleStart = BenchClock::Now();
      runFor(kIdleSeconds);
      const double wall = BenchClock::Now() - idleStart;
      const double share = (CpuSeconds() - cpu) / wall * 100.0;
      std::printf("window idle  %-18s processor %5.2f %% of one core over %.0f s (goal < 1 %%: %s), %.1f wake-ups a second, "
                  "audio device %s\n",
                  PageName(ui).c_str(), share, wall, share < 1.0 ? "met" : "missed",
                  double(session.Loop().Waits() - waits) / wall,
                  Corvanta::Platform::Sound::Testing::OutputRuns() ? "running" : "stopped");
    };
    measureIdle();
    if (Installer::LoadPage("InstallerInfo.xml").level >= Installer::InstallerStatus::kError)
      Die("InstallerInfo.xml does not load");
    measureIdle();
    Installer::SoundPauseAll();
    std::printf("window idle  (the sounds muted)\n");
    measureIdle();
    Installer::SoundResumeAll(false);
    // The first page's music fades out for a second; the device stops once the idle hold has passed.
    Installer::InstallerStatus resolved;
    const std::string music = Installer::ResolveDataPath("Audio\\Music.oga", resolved, true);
    if (resolved.level >= Installer::InstallerStatus::kError) Die("the first page's music is not found");
    Installer::SoundStopFile(music.c_str());
    std::printf("window idle  (the music stopped)\n");
    runFor(kSettleSeconds);
    measureIdle();

    // Busy: the installing page with its progress moving, on the session's own timer.
    if (Installer::LoadPage("Installing.xml").level >= Installer::InstallerStatus::kError)
      Die("Installing.xml does not load");
    Progress progress;
    std::vector<double> frames;
    double frameStart = 0;
    beforeFrame = [&] {
      progress.Move(ui);
      frameStart = BenchClock::Now();
    };
    afterFrame = [&] { frames.push_back(Ms(BenchClock::Now() - frameStart)); };
    backend.presents.clear();
    backend.pixels = 0;
    const double busyStart = BenchClock::Now();
    runFor(kBusySeconds);
    const double busyWall = BenchClock::Now() - busyStart;
    beforeFrame = afterFrame = nullptr;
    const size_t presented = backend.presents.size();
    std::printf("window busy  %-18s %5.1f frames a second (goal 60) at %d x %d; %zu of %zu frames presented, %.0f "
                "pixels each\n",
                PageName(ui).c_str(), double(frames.size()) / busyWall, session.View().GetFrame().Width(),
                session.View().GetFrame().Height(), presented, frames.size(),
                presented ? backend.pixels / double(presented) : 0.0);
    char budget[96];
    std::snprintf(budget, sizeof budget, "  (budget %.1f ms)", kBudgetMs);
    PrintTimes("busy frame with present", frames, budget);
    PrintTimes("busy present", backend.presents, "  (of the frames that presented)");

    // The progress sheet's bar moving by a thousandth each time, as an install moves it.
    {
      W::ProgressSheet sheet(session.Sheets());
      sheet.Show("");
      std::vector<double> updates, pixels;
      for (int i = 1; i <= kSheetUpdates; ++i) {
        backend.pixels = 0;
        const double start = BenchClock::Now();
        sheet.UpdateBar(float(i) / 1000.0f, "");
        updates.push_back(Ms(BenchClock::Now() - start));
        pixels.push_back(backend.pixels);
      }
      sheet.Hide();
      PrintTimes("progress sheet bar move", updates, "  (with its present)");
      const Figures drawn = Of(pixels);
      std::printf("window progress sheet bar move  %7.0f pixels presented (median), %.0f (p99)\n", drawn.medianMs,
                  drawn.p99Ms);
    }

    // The same frames, paced here, one step at a time as InstallerView::Frame takes them.
    std::vector<double> tick, collection, composition, steps, present;
    std::vector<F::RectI> rects;
    double next = BenchClock::Now();
    for (int i = 0; i < kPacedFrames; ++i) {
      next += kBudgetMs / 1000.0;
      std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, next - BenchClock::Now())));
      progress.Move(ui);
      const double t0 = BenchClock::Now();
      if (backend.HasInputFocus()) {
        const F::Vector2I mouse = backend.MousePosition();
        const F::RectI bounds = session.View().GetFrame().Bounds();
        const bool over = mouse.x >= bounds.left && mouse.x < bounds.right && mouse.y >= bounds.top && mouse.y < bounds.bottom;
        ui.UpdateHover(mouse, over && !ui.HitMaskContains(mouse.x, mouse.y));
      } else {
        ui.UpdateHover({INT32_MIN, INT32_MIN}, false);
      }
      const bool draws = ui.Tick();
      const double t1 = BenchClock::Now();
      rects.clear();
      if (draws) {
        ui.CollectDirtyRects(rects);
        ui.ClearDirty();
      }
      const double t2 = BenchClock::Now();
      F::RectI box;
      for (const F::RectI& r : rects) {
        ui.ComposeRect(r);
        if (!r.IsEmpty()) box = box.IsEmpty() ? r : Corvanta::Platform::Draw::Union(box, r);
      }
      const double t3 = BenchClock::Now();
      if (!box.IsEmpty()) {
        session.View().Present(box);
        present.push_back(Ms(BenchClock::Now() - t3));
      }
      tick.push_back(Ms(t1 - t0));
      collection.push_back(Ms(t2 - t1));
      composition.push_back(Ms(t3 - t2));
      steps.push_back(Ms(t3 - t0));
    }
    PrintTimes("paced tick", tick);
    PrintTimes("paced collection", collection);
    PrintTimes("paced composition", composition);
    const Figures three = Of(steps);
    char goal[96];
    std::snprintf(goal, sizeof goal, "  (the three; goal <= %.1f ms: %s)", kGoalMs, three.p99Ms <= kGoalMs ? "met" : "missed");
    PrintTimes("paced frame", steps, goal);
    PrintTimes("paced present", present, "  (of the frames that presented)");

    Installer::DataFileMap::Destroy();
    Installer::ShutdownInstaller();
  }
  return 0;
}
