// The ground of the page runtime's tests: a recording bridge, the core's fake clock (which the
// frontend clock reads), a headless view, a runtime of the test's own on eight processors, fake
// pictures that outlive it, and the engine, conditions and tables put back after each test.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/HeadlessView.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageHooks.h"
#include "Corvanta/Frontend/Pages/Test/FakeImage.h"
#include "Corvanta/Frontend/Pages/Test/PageLogTesting.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Installer/Foundation/Test/DataFilesTesting.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Test/ScopedEnvironment.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::Test {

using Corvanta::Test::RecordingBridge;

inline void ResetInstaller() {
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  engine.ClearStopRequest();
  engine.SetBusy(false);
  engine.SetInstallStarted(false);
  engine.SetJobsRunning(false);
  engine.SetErrorSheetOpen(false);
  for (const char* name : {"InstallComplete", "FindInstall"}) Installer::TheConditions.SetCondition(name, false);
  Installer::InstallerProductData.Clear();
  Installer::InstallerLocalization.Clear();
  Installer::GetInstallerState().installFolder.clear();
}

class PagesTest : public Corvanta::Test::TempDirTest {
 protected:
  PagesTest() {
    Installer::SetBridge(&bridge);
    ResetInstaller();
    Lines().clear();
    Testing::SetPageLogSink([](const char* line) { Lines().push_back(line); });
    ui.SetCpuCountForTesting(8);
    ui.SetView(&view);
    // A usable install folder, so that begin_install is enabled unless a test says otherwise.
    Installer::GetInstallerState().installFolder = temp.Path() + "/";
  }
  ~PagesTest() override {
    ui.ClearPage();
    SetPageHooks({});
    Testing::SetPageLogSink(nullptr);
    ResetInstaller();
    Installer::Testing::ForgetTempDataFolder();  // a file link's unpack made it
    Installer::SetBridge(nullptr);
  }

  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }

  // A picture that lives as long as the test.
  FakeImage* Picture(Vector2I size = {10, 10}) {
    pictures.push_back(std::make_unique<FakeImage>(size, true));
    return pictures.back().get();
  }

  // A widget as the parser leaves it: type, position, picture (may be null) and the bounds of
  // the picture at its position.
  static std::unique_ptr<Widget> Make(WidgetType type, Vector2I position = {}, Image* image = nullptr) {
    auto widget = std::make_unique<Widget>();
    widget->type = type;
    widget->position = position;
    widget->text_offset = position;
    widget->image = image;
    const Vector2I size = image ? image->GetSize() : Vector2I{1, 1};
    widget->bounds = {position.y, position.x, position.y + size.y, position.x + size.x};
    return widget;
  }
  // The same, added to the page; the widget as the runtime holds it.
  Widget* Add(WidgetType type, Vector2I position = {}, Image* image = nullptr) {
    return Add(Make(type, position, image));
  }
  Widget* Add(std::unique_ptr<Widget> widget) {
    Widget* held = widget.get();
    ui.AddWidget(std::move(widget));
    return held;
  }
  void ClearDirty() {
    for (const auto& widget : ui.Widgets()) widget->dirty = false;
  }
  size_t CountOf(const char* name) const { return bridge.Calls(name).size(); }

  // The installer's temporary data folder goes inside the test's folder.
  Corvanta::Test::ScopedEnvironment tmpdir{"TMPDIR", temp.MakeFolder("tmp").c_str()};
  RecordingBridge bridge;
  Corvanta::Test::FakeClock clock;
  std::vector<std::unique_ptr<FakeImage>> pictures;
  HeadlessView view;
  InstallerUI ui;
};

}  // namespace Corvanta::Frontend::Test
