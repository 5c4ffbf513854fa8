// The sheets on the SDL backend, on an X server of the test's own: each shown over a demo page,
// its picture compared with its reference, and answered by clicks at the rectangles of the UI
// trace. A test fails, never skips, when the server does not start.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Corvanta/Frontend/Window/DiscDialog.h"
#include "Corvanta/Frontend/Window/ErrorSheet.h"
#include "Corvanta/Frontend/Window/RolloverImageButton.h"
#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"
#include "Corvanta/Frontend/Window/WindowView.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Platform/Draw/Test/ReferenceImage.h"
#include "Corvanta/Platform/Volumes.h"
#include "Corvanta/Platform/Window/SdlBackend.h"
#include "Corvanta/Platform/Window/Test/XvfbServer.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::Window {
namespace {

namespace Draw = Platform::Draw;
using Installer::InstallerStatus;
using Platform::Window::Event;

constexpr const char* kTitle = "Corvanta sheets test";

std::string Reference(const char* name) { return std::string(CORVANTA_SHEETS_REFERENCE_DIR) + "/" + name; }

Vector2I Centre(const RectI& rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

class WindowSheetsXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    backend_ = Platform::Window::MakeSdlBackend();
    ASSERT_TRUE(backend_->Create(kTitle, &error)) << error;
    loop_ = std::make_unique<RunLoop>(*backend_);
    view_ = std::make_unique<WindowView>(*backend_);
    layer_ = std::make_unique<SheetLayer>(*loop_, *backend_, *view_);
    layer_->SetObserver([this](const SheetLayer::SheetTrace& trace, bool up) {
      if (up) traced_ = trace;
    });
    // The demo's main page, as its own test composes it, is the page under the sheets.
    Draw::Frame page;
    ASSERT_TRUE(Draw::Test::ReadPng(CORVANTA_DEMO_MAIN_PAGE, &page, &error)) << error;
    view_->SetWindowSize({page.Width(), page.Height()});
    for (int32_t y = 0; y < page.Height(); ++y)
      std::copy(page.Row(y), page.Row(y) + page.Width(), view_->GetFrame().Row(y));
    bool exposed = false;
    for (int i = 0; i < 200 && !(exposed && backend_->HasInputFocus()); ++i) {
      Event event;
      if (backend_->WaitEvent(50, &event) && event.kind == Event::kExposed) exposed = true;
    }
    view_->Present(view_->GetFrame().Bounds());
    window_ = server_.FindWindow(kTitle);
    ASSERT_NE(window_, 0u);
    Installer::InstallerLocalization.Set("Cancel", "Cancel");
    Installer::InstallerLocalization.Set("Installer", "Gravok II Installer");
    Installer::InstallerLocalization.Set("PleaseInsertCD%s", "Please insert the disc \"%s\" to go on.");
  }
  void TearDown() override {
    Installer::InstallerLocalization.Clear();
    layer_.reset();
    view_.reset();
    loop_.reset();
    backend_.reset();
  }

  // What the window shows now, as a frame.
  Draw::Frame Shown() {
    Draw::Frame shown(view_->GetFrame().Width(), view_->GetFrame().Height());
    const std::vector<uint32_t> pixels = server_.Grab(window_, shown.Width(), shown.Height());
    if (pixels.size() != size_t(shown.Width()) * size_t(shown.Height())) return {};
    for (int32_t y = 0; y < shown.Height(); ++y)
      std::copy(pixels.begin() + ptrdiff_t(y) * shown.Width(), pixels.begin() + ptrdiff_t(y + 1) * shown.Width(),
                shown.Row(y));
    return shown;
  }
  // A click of the real pointer at the button of the trace whose label is given.
  bool ClickButton(const std::string& label) {
    for (const SheetLayer::ButtonTrace& button : traced_.buttons)
      if (button.title == label && button.enabled && !button.hidden) {
        const Vector2I at = Centre(button.rect);
        server_.MoveTo(window_, at.x, at.y);
        server_.Click(true);
        server_.Click(false);
        return true;
      }
    return false;
  }
  // Runs the step once, the first time the modal loop ticks with a sheet up; a sheet still up ten
  // seconds later is cancelled by giveUp, so that a lost click fails the test instead of hanging.
  // The step's timer goes with the next OnceUp, so that it never reaches a sheet that has gone.
  void OnceUp(std::function<void()> step, std::function<void()> giveUp) {
    if (onceUp_) loop_->RemoveTimer(onceUp_);
    auto ticks = std::make_shared<int>(0);
    onceUp_ = loop_->AddTimer(100000, RunLoop::Mode::kModal, [this, step, giveUp, ticks] {
      if (!layer_->HasSheets()) return;
      if (++*ticks == 1) step();
      if (*ticks == 100) {
        ADD_FAILURE() << "the sheet did not close";
        giveUp();
      }
    });
  }
  // The texts are left out of the comparison: their glyphs change between FreeType versions.
  static Draw::Test::ReferenceOptions WithoutTexts(const std::vector<RectI>& texts) {
    Draw::Test::ReferenceOptions options;
    options.leftOut = texts;
    return options;
  }

  Platform::Window::Testing::XvfbServer server_;
  std::unique_ptr<Platform::Window::Backend> backend_;
  std::unique_ptr<RunLoop> loop_;
  std::unique_ptr<WindowView> view_;
  std::unique_ptr<SheetLayer> layer_;
  SheetLayer::SheetTrace traced_;
  unsigned long window_ = 0;
  int32_t onceUp_ = 0;
};

// The texts of a sheet in window coordinates: every control but its buttons' faces, and the
// buttons' labels.
std::vector<RectI> TextsOf(const SheetLayer::SheetTrace& trace, const std::vector<RectI>& texts) {
  std::vector<RectI> out;
  for (const RectI& text : texts)
    out.push_back({trace.rect.top + text.top, trace.rect.left + text.left, trace.rect.top + text.bottom,
                   trace.rect.left + text.right});
  for (const SheetLayer::ButtonTrace& button : trace.buttons)
    out.push_back({button.rect.top + 4, button.rect.left + 6, button.rect.bottom - 4, button.rect.right - 6});
  return out;
}

TEST_F(WindowSheetsXvfb, TheErrorSheetOverADemoPageIsAnsweredByAClickOnItsButton) {
  ErrorSheet sheet(*layer_, [](const std::string&) {});
  const std::vector<InstallerStatus> results = {
      InstallerStatus::MakeWarning("The disc drive is slow: the install may take a while."),
      InstallerStatus::MakeError("Cannot write Data/Maps.dat: see www.example.com/help for more.")};
  Draw::Frame shown;
  std::vector<RectI> texts;
  OnceUp(
      [&] {
        shown = Shown();
        for (const auto& control : sheet.Current()->Controls())
          if (!dynamic_cast<RolloverImageButton*>(control.get())) texts.push_back(control->Frame());
        EXPECT_TRUE(ClickButton("Retry"));
      },
      [&] { sheet.Cancel(); });
  EXPECT_EQ(sheet.Show({&results, "The install has met problems.", "OK", "&Retry"}), 2);
  EXPECT_TRUE(Draw::Test::MatchesReference(shown, Reference("ErrorSheet.png"), WithoutTexts(TextsOf(traced_, texts))));
  EXPECT_FALSE(layer_->HasSheets());
  EXPECT_EQ(Shown().At(400, 100), view_->GetFrame().At(400, 100));  // the page is back
}

TEST_F(WindowSheetsXvfb, EscapeOnTheKeyboardPressesTheErrorSheetsSecondButtonAndReturnItsFirst) {
  const std::vector<InstallerStatus> results = {InstallerStatus::MakeError("Cannot write Data/Maps.dat")};
  struct Case {
    const char* name;
    unsigned long key;
    int32_t result;
  } cases[] = {{"Escape", XK_Escape, 2}, {"Return", XK_Return, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorSheet sheet(*layer_, [](const std::string&) {});
    OnceUp([&] { server_.Key(c.key); }, [&] { sheet.Cancel(); });
    EXPECT_EQ(sheet.Show({&results, "The install has met problems.", "OK", "Retry"}), c.result);
  }
}

TEST_F(WindowSheetsXvfb, TheDiscDialogOverADemoPageIsCancelledByAClickOnItsButton) {
  Corvanta::Test::TempDir volumes;  // no disc at all: the dialog waits
  std::unique_ptr<Platform::VolumeProvider> provider = Platform::MakeFolderVolumeProvider(volumes.Path());
  Platform::SetVolumeProvider(provider.get());
  DiscDialog dialog(*layer_, *loop_);
  Draw::Frame shown;
  std::vector<RectI> texts;
  OnceUp(
      [&] {
        shown = Shown();
        for (const auto& control : dialog.Current()->Controls())
          if (!dynamic_cast<RolloverImageButton*>(control.get())) texts.push_back(control->Frame());
        EXPECT_TRUE(ClickButton("Cancel"));
      },
      [&] { dialog.Cancel(); });
  EXPECT_EQ(dialog.Show({"Gravok II Disc 2", "Install.vrk", "Gravok II Disc 2"}), "");
  Platform::SetVolumeProvider(nullptr);
  EXPECT_TRUE(Draw::Test::MatchesReference(shown, Reference("DiscDialog.png"), WithoutTexts(TextsOf(traced_, texts))));
  EXPECT_FALSE(layer_->HasSheets());
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
