// The install-finished notice on the fake backend with a fake notifier: the decision table.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Platform/Test/DesktopTesting.h"
#include "Corvanta/Platform/Window/FakeBackend.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::FakeBackend;

TEST(WindowBridgeNotice, OnlyAWindowBehindOthersFlashesAndOnlyNotifySendShowsTheNotice) {
  Corvanta::Test::TempDir temp;
  const std::string plain = temp.MakeFolder("Plain.app");
  const std::string iconic = temp.MakeFolder("Gravok II Installer.app");
  temp.MakeFolder("Gravok II Installer.app/Contents/Resources");
  temp.WriteFile("Gravok II Installer.app/Contents/Resources/Icon.icns", "icns");
  const std::string icon = temp.WriteFile("Gravok II Installer.app/Contents/Resources/Icon.png", "png");
  const std::string noPrograms = temp.MakeFolder("bin");
  // Quotes, accents and shell syntax are in the texts on purpose: they must reach the notifier
  // unchanged, each as one argument, with nothing expanded or split.
  const char* title = "Gravok II: \"L'été\" — Setup";
  const char* text = "Installation réussie; \"$(rm -rf ~)\"";
  // By the usual convention "--" ends the options, so a title that began with a dash would still
  // be read as text.
  const std::vector<std::string> shown = {"--", title, text};
  const std::vector<std::string> shownWithIcon = {"--icon=" + icon, "--", title, text};
  struct Case {
    const char* name;
    bool focused;
    bool notifySend;
    std::string bundle;
    int32_t flashes;
    std::optional<std::vector<std::string>> arguments;  // none: notify-send not started
  } cases[] = {
      {"in front", true, true, iconic, 0, std::nullopt},
      {"behind, without notify-send", false, false, iconic, 1, std::nullopt},
      {"behind, without an icon", false, true, plain, 1, shown},
      {"behind, with an icon", false, true, iconic, 1, shownWithIcon},
  };
  // An empty program folder keeps a notify-send installed on the machine out of the test; the
  // cases that have one get it from the fake notifier.
  Platform::Testing::UseDesktopProgramsFrom({noPrograms});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays empty unless the notifier is called, so "not started" differs from "started with no
    // arguments".
    std::optional<std::vector<std::string>> arguments;
    if (c.notifySend) {
      Platform::Testing::SetNotifier([&](const std::vector<std::string>& given) {
        arguments = given;
        return true;
      });
    }
    FakeBackend backend;
    backend.SetInputFocus(c.focused);
    RunLoop loop(backend);
    WindowBridge::Options options;
    options.backend = &backend;
    options.bundlePath = c.bundle;
    WindowBridge bridge(loop, options);
    bridge.NotifyInstallFinished(title, text);
    EXPECT_EQ(backend.Flashes(), 0);  // posted, not waited for
    // The stop is queued behind the notice, so the loop handles the notice first and then ends.
    loop.Post([&] { loop.Stop(); }, false);
    loop.Run();
    // The notifier refers to this pass's arguments, and the case without notify-send relies on
    // none being left from the case before, so it is removed in each pass.
    Platform::Testing::SetNotifier({});
    EXPECT_EQ(backend.Flashes(), c.flashes);
    // In the iconic bundle an .icns file lies beside the .png, and the .png is the one expected in
    // "--icon=". The focused case expects no start although a notifier is set.
    EXPECT_EQ(arguments, c.arguments);
  }
  Platform::Testing::UseDesktopProgramsFrom({});
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
