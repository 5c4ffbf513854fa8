/*
 * Runs the installer's progress sheet: a title, a bar, a message and one button, in a plain form
 * and in one with a scrolling HTML page. The constructor builds both forms; Show chooses one as
 * form_, resets it and puts it up unless the engine's state keeps it hidden, and the later calls
 * act on form_. The button starts as Stop and turns into OK in WaitForOK, where a press signals
 * the caller's event. Progress and messages are also passed to the engine for the agent.
 */
#include "Corvanta/Frontend/Window/ProgressSheet.h"

#include <algorithm>
#include <cstdio>

#include "Corvanta/Frontend/Headless/StripAccelerator.h"
#include "Corvanta/Frontend/Window/ButtonSkins.h"
#include "Corvanta/Frontend/Window/SkinResMng.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Lock.h"

namespace Corvanta::Frontend::Window {
namespace {

constexpr int32_t kMargin = 20;
constexpr int32_t kBarHeight = 22;
constexpr int32_t kButtonWidth = 120;
constexpr int32_t kButtonHeight = 30;
constexpr float kTitleSize = 14;
constexpr float kTextSize = 12;
constexpr uint32_t kTextColour = 0xFF202020;
// The ends of the skin's bar pictures that the fill leaves alone.
constexpr float kLeftSpace = 13, kRightSpace = 11;

// The bar drawn plainly while the skin has no pictures for it: a trough and the filled share.
class PlainBar final : public SheetControl {
 public:
  PlainBar(const RectI& frame, const CVProgress& bar) : SheetControl(frame), bar_(bar) {}
  void Draw(Platform::Draw::Frame& frame, Vector2I origin) override {
    // As soon as the bar has a full picture it draws itself, and this control draws nothing.
    if (bar_.CurrentPictures().full) return;
    const RectI& f = Frame();
    const RectI rect{f.top + origin.y, f.left + origin.x, f.bottom + origin.y, f.right + origin.x};
    frame.Fill(rect, 0xFF7A7A7Au);
    frame.Fill({rect.top + 1, rect.left + 1, rect.bottom - 1, rect.right - 1}, 0xFFDADADAu);
    const double range = bar_.MaxValue() - 0;
    const double share = range > 0 ? std::clamp(bar_.DoubleValue() / range, 0.0, 1.0) : 0;
    // The one-pixel trough edge on both sides is left out: in a rect 202 wide, a share of 0.5
    // fills 100 pixels.
    const int32_t fill = int32_t(share * (rect.Width() - 2));
    frame.Fill({rect.top + 1, rect.left + 1, rect.bottom - 1, rect.left + 1 + fill}, 0xFF3C78D8u);
  }

 private:
  const CVProgress& bar_;
};

std::string WindowTitle() { return Installer::GetWindowTitle(); }

}  // namespace

ProgressSheet::ProgressSheet(SheetLayer& layer, SheetTypeface& typeface) : layer_(layer) {
  Build(plain_, false, typeface);
  Build(withPage_, true, typeface);
}

ProgressSheet::~ProgressSheet() {
  // Both sheets are ended while they still exist, whichever of them form_ points to, since the
  // forms own them.
  layer_.End(*plain_.sheet);
  layer_.End(*withPage_.sheet);
}

void ProgressSheet::Build(Form& form, bool withPage, SheetTypeface& typeface) {
  const Vector2I size = withPage ? kPageSize : kPlainSize;
  form.sheet = std::make_unique<Sheet>("progress", size);
  Sheet& sheet = *form.sheet;
  form.title = &sheet.Add(std::make_unique<SheetText>(RectI{14, kMargin, 34, size.x - kMargin}, "", kTitleSize,
                                                      kTextColour));
  // top is the running vertical position. With a page, the page ends 120 above the sheet's bottom,
  // the bar takes 110 to 88 above it, the message 82 to 64 and the button 40 to 10. Without one,
  // the bar starts at 42 and the message at 70.
  int32_t top = 42;
  if (withPage) {
    const RectI pageFrame{top, kMargin, size.y - 120, size.x - kMargin};
    form.page = &sheet.Add(std::make_unique<ScrollingTextView>(pageFrame, typeface));
    top = pageFrame.bottom + 10;
  }
  const RectI barFrame{top, kMargin, top + kBarHeight, size.x - kMargin};
  auto bar = std::make_unique<CVProgress>(barFrame);
  // The reference is taken before bar is moved from. Moving the unique_ptr leaves the CVProgress
  // where it is, so the reference still holds afterwards.
  sheet.Add(std::make_unique<PlainBar>(barFrame, *bar));
  form.bar = &sheet.Add(std::move(bar));
  form.message = &sheet.Add(std::make_unique<SheetText>(RectI{top + kBarHeight + 6, kMargin, top + kBarHeight + 24,
                                                              size.x - kMargin},
                                                        "", kTextSize, kTextColour));
  const int32_t buttons = size.y - kMargin / 2 - kButtonHeight;
  form.button = &sheet.Add(std::make_unique<RolloverImageButton>(
      RectI{buttons, size.x - kMargin - kButtonWidth, buttons + kButtonHeight, size.x - kMargin}, ""));
}

// Works on form_, so Show must have chosen the form first. Running it on each Show also puts the
// cancel pictures back after WaitForOK has set the OK ones.
void ProgressSheet::LoadSkin(bool withPage) {
  form_->sheet->SetBackground(LoadSkinImage(withPage ? "main_backgnd_patchnote.png" : "main_backgnd.png"));
  form_->bar->SetProgressImage(LoadSkinImage("progressbar.png"), LoadSkinImage("progressbar_empty.png"));
  form_->bar->SetSpace(kLeftSpace, kRightSpace);
  // With a range of 0 to 1, UpdateBar can pass its fraction on unchanged.
  form_->bar->SetRange(0, 1);
  SetImagesWithFilename(*form_->button, "btn_cancel");
}

bool ProgressSheet::IsUp() const { return form_->sheet->IsUp(); }

void ProgressSheet::Show(const std::string& pagePath) {
  const bool withPage = !pagePath.empty();
  // When the kind of form changes, the old sheet is ended before form_ moves on; afterwards
  // nothing here would reach it except the destructor.
  if (form_->sheet->IsUp() && form_ != (withPage ? &withPage_ : &plain_)) layer_.End(*form_->sheet);
  form_ = withPage ? &withPage_ : &plain_;
  LoadSkin(withPage);
  if (withPage) {
    HtmlDocument document;
    std::string error;
    if (!ReadHtmlFile(Installer::PathToPosix(pagePath).c_str(), &document, &error)) {
      fprintf(stderr, "%s\n", error.c_str());
      // A page that can't be read is shown empty, without whatever part of it had been read, and
      // the installation goes on.
      document = {};
    }
    form_->page->SetDocument(std::move(document));
  }
  form_->title->SetText(WindowTitle());
  // UpdateBar only moves forward, so a second run needs the bar put back to 0 here.
  form_->bar->SetProgress(0);
  form_->message->SetText(Installer::FormatLocalizedString("{PreparingToInstall}"));
  okEvent_ = nullptr;
  RolloverImageButton& button = *form_->button;
  button.SetTitle(StripAccelerator(Installer::FormatLocalizedString("{Stop}").c_str()));
  // Title, action and enabled state are all set anew, because WaitForOK or DisableStop may have
  // changed them in an earlier run.
  button.SetAction([this] { Stop(); });
  button.SetEnabled(true);
  form_->sheet->SetDefaultButton(nullptr);  // Stop has no key
  form_->sheet->SetCancelButton(nullptr);
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  const bool hidden = engine.IsQuiet() || (engine.IsAgentLinkActive() && !(engine.IsLoggingEnabled() & 0x100));
  // The form is filled in even when it stays hidden, so the other methods need no check of their
  // own.
  if (!hidden) layer_.Begin(*form_->sheet, SheetLayer::Mode::kModeless);
}

void ProgressSheet::UpdateBar(float fraction, const std::string& patchName) {
  // The bar never goes back: after 0.5, a report of 0.4 or a second 0.5 is dropped, title and
  // agent report included. Written as a negation, the test drops NaN too.
  if (!(double(fraction) > form_->bar->DoubleValue())) return;
  form_->bar->SetProgress(fraction);
  // Rounds to the nearest percent: 0.424 gives 42 and 0.426 gives 43.
  const int32_t percent = int32_t(fraction * 100.0f + 0.499999f);
  Installer::GetInstallerEngine().ReportProgressToAgent(percent, 1000000);
  const std::string title = WindowTitle();
  form_->title->SetText(patchName.empty() ? Installer::FormatString("%d%% - %s", percent, title.c_str())
                                          : Installer::FormatString("%d%% - %s - %s", percent, title.c_str(),
                                                                    patchName.c_str()));
  layer_.Refresh();
}

void ProgressSheet::SetMessage(const std::string& text) {
  form_->message->SetText(text);
  Installer::GetInstallerEngine().ReportMessageToAgent(text.c_str());
  layer_.Refresh();
}

// Returns at once; the waiting is done by whoever holds the event, which must stay alive until
// Confirm has signalled it or Show has cleared it.
void ProgressSheet::WaitForOK(Lock::Event* event) {
  okEvent_ = event;
  RolloverImageButton& button = *form_->button;
  SetImagesWithFilename(button, "btn_ok");
  button.SetTitle(StripAccelerator(Installer::FormatLocalizedString("{OK}").c_str()));
  button.SetAction([this] { Confirm(); });
  button.SetEnabled(true);
  form_->sheet->SetDefaultButton(&button);
  layer_.Refresh();
}

void ProgressSheet::DisableStop() {
  form_->button->SetEnabled(false);
  layer_.Refresh();
}

void ProgressSheet::EnableStop() {
  form_->button->SetEnabled(true);
  layer_.Refresh();
}

void ProgressSheet::Hide() { layer_.End(*form_->sheet); }

void ProgressSheet::Stop() { Installer::GetInstallerEngine().Stop(); }

// The pointer is cleared before Signal, so a second press finds null and does nothing, and the
// sheet no longer holds the event once its waiter can go on.
void ProgressSheet::Confirm() {
  Lock::Event* event = okEvent_;
  okEvent_ = nullptr;
  if (event) event->Signal();
}

}  // namespace Corvanta::Frontend::Window
