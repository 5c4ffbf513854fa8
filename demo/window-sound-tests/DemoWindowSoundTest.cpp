// The demo's sound in its window, in the test's own process: start-up on the built demo product in
// a window session on an X server of the test's own, SDL's dummy audio driver playing. The main
// page starts the music; the window losing the input focus pauses it and taking it back resumes
// it; the install's page stops it with its sound_stop widget; the completion page's movie shows
// pictures that advance while its sound track plays, which pauses with the window too; and the
// shutdown leaves no stream playing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Frontend/Media/Sound.h"
#include "Corvanta/Frontend/Media/Test/MediaTesting.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageServices.h"
#include "Corvanta/Frontend/Window/WindowSession.h"
#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Platform/Window/Test/XvfbServer.h"
#include "Corvanta/Test/TempDir.h"

// Last: its macros (None, Status, Bool ...) would rename our names.
#include <X11/Xlib.h>

namespace {

namespace F = Corvanta::Frontend;
namespace Installer = Corvanta::Installer;
using F::Testing::StreamState;

// The completion page's movie: where it stands (TrailerPosition) and its size.
constexpr int32_t kMovieLeft = 440, kMovieTop = 200, kMovieWidth = 320, kMovieHeight = 240;

std::optional<StreamState> Find(bool video) {
  for (const StreamState& stream : F::Testing::Streams())
    if (stream.hasVideo == video && stream.playing) return stream;
  return std::nullopt;
}

// Whether a stream of the kind plays and passes the test.
bool Playing(bool video, const std::function<bool(const StreamState&)>& test) {
  const std::optional<StreamState> stream = Find(video);
  return stream && test(*stream);
}

class DemoWindowSound : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    for (const auto& [name, folder] : {std::pair<const char*, const char*>{"TMPDIR", "tmp"},
                                       {"CORVANTA_HOME", "home"},
                                       {"CORVANTA_SHARED_DIR", "shared"},
                                       {"CORVANTA_VOLUMES_DIR", "volumes"}})
      ::setenv(name, temp.MakeFolder(folder).c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    ASSERT_TRUE(F::SoundIsAvailable());
    F::InstallPageServices();
    session_ = F::Window::WindowSession::Open(ui_, &error);
    ASSERT_NE(session_, nullptr) << error;
    display_ = XOpenDisplay(server_.Display().c_str());
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    session_.reset();
    ui_.ClearPage();
    if (display_) XCloseDisplay(display_);
  }

  // Within half a minute: the sound's threads and the X server start late on a busy machine.
  static constexpr int kWithin = 30000;
  // Runs the window's loop until done() holds (true) or maxMs have passed (false).
  bool RunUntil(const std::function<bool()>& done, int maxMs) {
    F::Window::RunLoop& loop = session_->Loop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    bool held = false;
    const int32_t timer = loop.AddTimer(10000, F::Window::RunLoop::Mode::kDefault, [&] {
      held = done();
      if (held || std::chrono::steady_clock::now() > deadline) loop.Stop();
    });
    loop.Run();
    loop.RemoveTimer(timer);
    return held;
  }
  void RunFor(int ms) { (void)RunUntil([] { return false; }, ms); }

  // The X window that has the input focus, and a focus moved by the X server as a window manager
  // would move it.
  unsigned long Focused() {
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display_, &window, &revert);
    return window;
  }
  void Focus(unsigned long window) {
    XSetInputFocus(display_, window, RevertToNone, CurrentTime);
    XSync(display_, False);
  }

  // The movie's rectangle of the window's pixels.
  std::vector<uint32_t> MoviePixels(unsigned long window) {
    const std::vector<uint32_t> all = server_.Grab(window, kMovieLeft + kMovieWidth, kMovieTop + kMovieHeight);
    std::vector<uint32_t> movie;
    if (all.empty()) return movie;
    for (int32_t y = kMovieTop; y < kMovieTop + kMovieHeight; ++y)
      for (int32_t x = kMovieLeft; x < kMovieLeft + kMovieWidth; ++x)
        movie.push_back(all[size_t(y) * (kMovieLeft + kMovieWidth) + size_t(x)]);
    return movie;
  }

  Corvanta::Platform::Window::Testing::XvfbServer server_;
  F::InstallerUI ui_;
  std::unique_ptr<F::Window::WindowSession> session_;
  Display* display_ = nullptr;
};

TEST_F(DemoWindowSound, MusicAndMovieFollowTheirPagesAndTheFocusAndEndAtShutdown) {
  const std::string tomes = std::string("--tomes=") + CORVANTA_DEMO_PRODUCT_DIR;
  const char* argv[] = {"installer", tomes.c_str()};
  ASSERT_EQ(Installer::InstallerParseCommandLine(2, argv).level, Installer::InstallerStatus::kSuccess);
  ASSERT_TRUE(Installer::StartupInstaller());

  // The main page starts its music, faded in.
  ASSERT_TRUE(RunUntil([] { return Playing(false, [](const StreamState& music) { return music.bytesFed > 0; }); },
                       kWithin));
  EXPECT_TRUE(RunUntil([] { return Playing(false, [](const StreamState& music) { return music.volume > 0; }); },
                       kWithin));
  const unsigned long window = Focused();
  ASSERT_GT(window, 1u);  // the session's window took the focus

  // Losing the focus pauses the music; taking it back resumes it.
  Focus(None);
  EXPECT_TRUE(RunUntil(
      [] { return F::SoundIsMuted() && Playing(false, [](const StreamState& music) { return music.volume == 0; }); },
      kWithin));
  Focus(window);
  EXPECT_TRUE(RunUntil(
      [] { return !F::SoundIsMuted() && Playing(false, [](const StreamState& music) { return music.volume > 0; }); },
      kWithin));

  // The install's page ends the music after its fade-out.
  ASSERT_LT(Installer::LoadPage("Installing.xml").level, Installer::InstallerStatus::kError);
  EXPECT_TRUE(RunUntil([] { return !Find(false); }, kWithin));

  // The completion page's movie: its picture advances while its sound track is fed, its stream
  // taking new samples (a looping movie's stream starts afresh at its end).
  ASSERT_LT(Installer::LoadPage("InstallCompletePage.xml").level, Installer::InstallerStatus::kError);
  ASSERT_TRUE(RunUntil([] { return Find(true).has_value(); }, kWithin));
  EXPECT_GT(Find(true).value_or(StreamState{}).volume, 0u);
  const std::vector<uint32_t> before = MoviePixels(window);
  ASSERT_FALSE(before.empty());
  uint32_t lastFed = Find(true).value_or(StreamState{}).bytesFed;
  int refills = 0;
  EXPECT_TRUE(RunUntil(
      [&] {
        const std::optional<StreamState> movie = Find(true);
        if (movie && movie->bytesFed != lastFed) {
          lastFed = movie->bytesFed;
          ++refills;
        }
        return refills >= 2;
      },
      kWithin));
  EXPECT_NE(MoviePixels(window), before);
  // Its sound track pauses with the window too.
  Focus(None);
  EXPECT_TRUE(RunUntil([] { return Playing(true, [](const StreamState& movie) { return movie.volume == 0; }); },
                       kWithin));
  Focus(window);
  EXPECT_TRUE(RunUntil([] { return Playing(true, [](const StreamState& movie) { return movie.volume > 0; }); },
                       kWithin));

  // The shutdown with the movie playing: its stream ends, though no slideshow holds it.
  Installer::ShutdownInstaller();
  EXPECT_FALSE(Find(true));
  EXPECT_FALSE(Find(false));
}

}  // namespace
