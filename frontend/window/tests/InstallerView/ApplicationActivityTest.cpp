// The window's activity reaches the sound system: through the bridge's calls, and with the real
// sound system on the recording sink, against the user's sound-off flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/InstallerView.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Sound/Test/SoundTesting.h"
#include "Corvanta/Platform/Window/FakeBackend.h"
#include "Corvanta/Test/TempDir.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::Event;
using Platform::Window::FakeBackend;
namespace Sink = Platform::Sound::Testing;

// Sets only the flag that belongs to the event's kind. A focus event always has shown false, so a
// handler that read the wrong flag would not see the window become active.
Event Activity(Event::Kind kind, bool active) {
  Event event;
  event.kind = kind;
  event.focused = kind == Event::kFocus && active;
  event.shown = kind == Event::kShown && active;
  return event;
}

TEST(WindowApplicationActivity, LosingFocusOrBeingHiddenPausesAndTheirOppositesResumeWithoutForce) {
  Corvanta::Test::RecordingBridge bridge;
  Installer::SetBridge(&bridge);
  FakeBackend backend;
  WindowView view(backend);
  InstallerUI ui;
  InstallerView installer(backend, view, ui, [](Widget&) { return true; });
  for (Event::Kind kind : {Event::kFocus, Event::kShown}) {
    // Cleared for each kind, so the count of two covers just this pair of events.
    bridge.ClearCalls();
    installer.HandleEvent(Activity(kind, false));
    installer.HandleEvent(Activity(kind, true));
    const auto calls = bridge.Calls();
    ASSERT_EQ(calls.size(), 2u) << kind;
    EXPECT_EQ(calls[0].name, "SoundPauseAll");
    EXPECT_EQ(calls[1].name, "SoundResumeAll");
    EXPECT_FALSE(calls[1].flag);  // the user's sound-off choice stands
  }
  // An event that has nothing to do with activity must not reach the sound calls at all.
  bridge.ClearCalls();
  Event move;
  move.kind = Event::kMouseMove;
  installer.HandleEvent(move);
  EXPECT_TRUE(bridge.Calls().empty());
  // The installer keeps a plain pointer to the bridge, which is a local here, so it has to be
  // unhooked before the test returns.
  Installer::SetBridge(nullptr);
}

// A looping WAV file of a constant level through the window's bridge, rendered on the sink.
class WindowSoundActivity : public ::testing::Test {
 protected:
  static constexpr int16_t kLevel = 1000;

  WindowSoundActivity() {
    // Set before any sound is played, so SDL opens no real audio device on the test machine.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    (void)Sink::UseRecordingSink();
    Installer::SetBridge(&bridge_);
    WindowBridge::SetSoundPage(&ui_);
    // The engine is shared by the process, so a mute left by an earlier test would silence this
    // one.
    Installer::GetInstallerEngine().SetSoundsMuted(false);
  }
  // Sound is shut down first, while the bridge and the page are still hooked up. The members are
  // destroyed only after this body, so nothing still points to them by then.
  ~WindowSoundActivity() override {
    Installer::SoundShutdown();
    Installer::SetBridge(nullptr);
    WindowBridge::SetSoundPage(nullptr);
    Installer::GetInstallerEngine().SetSoundsMuted(false);
    (void)Sink::TakeRecording();
  }

  std::string WriteWav() {
    // Writes the low byte first, as WAV files need on any machine: le(0x1234, 2) gives the bytes
    // 34 12.
    auto le = [](uint32_t value, int bytes) {
      std::string out;
      for (int i = 0; i < bytes; ++i) out.push_back(char(value >> (8 * i)));
      return out;
    };
    std::string samples;
    // A tenth of the rate in frames, times two channels. At a rate of 48000 that would be 9600
    // samples, or 19200 bytes.
    for (uint32_t i = 0; i < Sink::kSinkRate / 10 * 2; ++i) samples += le(uint16_t(kLevel), 2);  // 100 ms
    // The format chunk has a 16-byte body: PCM, two channels, the rate, the bytes per second, 4
    // bytes a frame and 16 bits a sample. Using the sink's own rate means the level needs no
    // resampling.
    const std::string chunks = "fmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(Sink::kSinkRate, 4) +
                               le(Sink::kSinkRate * 4, 4) + le(4, 2) + le(16, 2) + "data" +
                               le(uint32_t(samples.size()), 4) + samples;
    // The RIFF size counts everything after itself, so the four letters of "WAVE" are added to the
    // chunks.
    const std::string bytes = "RIFF" + le(uint32_t(chunks.size() + 4), 4) + "WAVE" + chunks;
    const std::string path = temp_.Join("Loop.wav");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
      std::fclose(file);
    }
    return path;
  }

  // The loudest left sample of 200 ms rendered now, after the play threads had their turn.
  static int32_t RenderedPeak() {
    (void)Sink::TakeRecording();
    int32_t peak = 0;
    // Twenty blocks of 10 ms make the 200 ms. Rendering in small blocks with a short real sleep
    // before each lets the play threads keep up with the sink.
    for (int block = 0; block < 20; ++block) {
      (void)Thread::SleepMs(1);
      Sink::RenderMs(10);
    }
    const std::vector<int16_t> recorded = Sink::TakeRecording();
    // Left and right samples alternate, so a step of two reads the left ones. The peak starts at 0
    // and only rises, which is enough because the file's level is positive.
    for (size_t i = 0; i < recorded.size(); i += 2) peak = std::max<int32_t>(peak, recorded[i]);
    return peak;
  }

  Corvanta::Test::TempDir temp_;
  FakeBackend backend_;
  RunLoop loop_{backend_};
  WindowBridge bridge_{loop_, {}};
  WindowView view_{backend_};
  InstallerUI ui_;
  // Members are built in the order they are declared, so the backend, the view and the page must
  // stay above the view that refers to them.
  InstallerView installer_{backend_, view_, ui_, [](Widget&) { return true; }};
};

TEST_F(WindowSoundActivity, FocusLostAndRegainedMutesAndResumesButKeepsTheUsersSoundOff) {
  struct Case {
    const char* what;
    bool userSwitchedOff;
    bool mutedOnceRegained;
  } const cases[] = {{"sound on", false, false}, {"sound switched off", true, true}};
  const std::string loop = WriteWav();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installer::SoundPlayFile(loop.c_str(), false, true, 0, 0, 0, 0, 100, 100, 100);
    // The silence checked below proves something only if the loop was heard first, hence the
    // ASSERT. Half the level, 500, leaves room for volume scaling.
    ASSERT_GT(RenderedPeak(), kLevel / 2);
    if (c.userSwitchedOff) {
      Installer::SoundToggleMute();
      EXPECT_TRUE(Installer::GetInstallerEngine().AreSoundsMuted());  // the engine keeps the choice
    }

    // Both rows must be silent here, whether or not the user had already switched the sound off.
    installer_.HandleEvent(Activity(Event::kFocus, false));
    EXPECT_TRUE(Installer::SoundIsMuted());
    EXPECT_EQ(RenderedPeak(), 0);
    installer_.HandleEvent(Activity(Event::kFocus, true));
    EXPECT_EQ(Installer::SoundIsMuted(), c.mutedOnceRegained);
    // Sound must be heard again exactly when the user had not switched it off; both sides are
    // booleans, so one line covers both rows.
    EXPECT_EQ(RenderedPeak() > kLevel / 2, !c.mutedOnceRegained);
    // Losing and regaining focus must not write to the user's choice in the engine, only to what
    // is playing.
    EXPECT_EQ(Installer::GetInstallerEngine().AreSoundsMuted(), c.userSwitchedOff);

    // Ends this row's loop, so the next row hears only the one it starts itself.
    Installer::SoundShutdown();
    if (c.userSwitchedOff) Installer::SoundToggleMute();  // on again for the next case
    EXPECT_FALSE(Installer::SoundIsMuted());
    EXPECT_FALSE(Installer::GetInstallerEngine().AreSoundsMuted());
  }
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
