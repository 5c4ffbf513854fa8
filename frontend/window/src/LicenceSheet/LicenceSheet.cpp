/*
 * Shows a document in a modal sheet and reports the button pressed, 1 or 2, to a callback. Show
 * can hold the first button back until the reader reaches the end: a timer polls the view, and a
 * non-zero timer_ means the end is still to be reached. ShowWeb uses the same sheet with one
 * button and no callback, so each of the two sets up again what the other changed. Links pass
 * through Follow, which hands them to the desktop, loads a neighbouring document in place, or
 * ignores them.
 */
#include "Corvanta/Frontend/Window/LicenceSheet.h"

#include <cstdio>
#include <cstring>

#include "Corvanta/Frontend/Headless/StripAccelerator.h"
#include "Corvanta/Frontend/Window/ButtonSkins.h"
#include "Corvanta/Frontend/Window/SkinResMng.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Platform/Desktop.h"

namespace Corvanta::Frontend::Window {
namespace {

constexpr int32_t kMargin = 16;
constexpr int32_t kButtonWidth = 120;
constexpr int32_t kButtonHeight = 30;
constexpr float kHintSize = 12;
constexpr uint32_t kHintColour = 0xFF202020;

// Rectangles are given as top, left, bottom, right. Measured up from the sheet's bottom, the view
// ends at 16 * 2 + 30 + 24 = 86, the hint runs from 80 to 62 and the buttons start at 46, so none
// overlap.
const RectI kViewFrame{kMargin, kMargin, LicenceSheet::kSize.y - 2 * kMargin - kButtonHeight - 24,
                       LicenceSheet::kSize.x - kMargin};
const RectI kHintFrame{kViewFrame.bottom + 6, kMargin, kViewFrame.bottom + 24, LicenceSheet::kSize.x - kMargin};
const RectI kFirstFrame{LicenceSheet::kSize.y - kMargin - kButtonHeight, LicenceSheet::kSize.x - kMargin - kButtonWidth,
                        LicenceSheet::kSize.y - kMargin, LicenceSheet::kSize.x - kMargin};
const RectI kSecondFrame{kFirstFrame.top, kFirstFrame.left - 12 - kButtonWidth, kFirstFrame.bottom,
                         kFirstFrame.left - 12};

// A name the document itself names beside it: no scheme, no absolute path, no way up.
bool IsNeighbourName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '#' || name.find(':') != std::string::npos) return false;
  size_t start = 0;
  // Whole path parts are compared, so "a/../b" is refused while "a..b" passes. With a trailing
  // '/', start equals size() once, where compare still accepts the position.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  // "/x/a.html" gives "/x", "/a.html" gives "/" rather than an empty string, and "a.html" gives
  // ".".
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

LicenceSheet::LicenceSheet(SheetLayer& layer, RunLoop& loop, SheetTypeface& typeface)
    : layer_(layer), loop_(loop), sheet_("licence", kSize) {
  view_ = &sheet_.Add(std::make_unique<ScrollingTextView>(kViewFrame, typeface));
  view_->SetLinkHandler([this](const LaidOutPiece& link) { Follow(link); });
  hint_ = &sheet_.Add(std::make_unique<SheetText>(kHintFrame, "", kHintSize, kHintColour));
  second_ = &sheet_.Add(std::make_unique<RolloverImageButton>(kSecondFrame, ""));
  first_ = &sheet_.Add(std::make_unique<RolloverImageButton>(kFirstFrame, ""));
  first_->SetAction([this] { Finish(1); });
  second_->SetAction([this] { Finish(2); });
  sheet_.SetDefaultButton(first_);
  sheet_.SetCancelButton(second_);
}

LicenceSheet::~LicenceSheet() {
  // The timer's callback captures this, so it must be gone before the object is.
  StopChecking();
  layer_.End(sheet_);
}

void LicenceSheet::Load(const std::string& path) {
  HtmlDocument document;
  std::string error;
  if (!ReadHtmlFile(path.c_str(), &document, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    document = {};
  }
  folder_ = FolderOf(path);
  view_->SetDocument(std::move(document));
}

void LicenceSheet::Show(const std::string& documentPath, const std::string& button1, const std::string& button2,
                        Installer::RtfSheetCallback callback, bool scrollToEnd) {
  web_ = false;
  callback_ = callback;
  sheet_.SetBackground(LoadSkinImage("main_backgnd.png"));
  Load(Installer::PathToPosix(documentPath));
  SetImagesWithFilename(*first_, "btn_ok");
  SetImagesWithFilename(*second_, "btn_cancel");
  first_->SetTitle(button1);
  second_->SetTitle(button2);
  second_->SetHidden(false);
  sheet_.SetCancelButton(second_);
  // A timer left from an earlier Show must go before timer_ is overwritten, or nothing could
  // remove it any more.
  StopChecking();
  if (scrollToEnd) {
    first_->SetEnabled(false);
    hint_->SetText(Installer::FormatLocalizedString("{ScrollToEnd}"));
    view_->ScrollTo(0);
    timer_ = loop_.AddTimer(kCheckIntervalUs, RunLoop::Mode::kModal, [this] { CheckScrolledToEnd(); });
    // Must follow AddTimer: the check does nothing while timer_ is 0.
    CheckScrolledToEnd();  // a document that fits needs no scrolling
  } else {
    hint_->SetText("");
    first_->SetEnabled(true);
  }
  layer_.Begin(sheet_, SheetLayer::Mode::kModal);
}

void LicenceSheet::ShowWeb(const std::string& address) {
  web_ = true;
  callback_ = nullptr;
  StopChecking();
  sheet_.SetBackground(LoadSkinImage("main_backgnd.png"));
  std::string path = address;
  if (path.compare(0, 7, "file://") == 0) path = path.substr(7);
  if (!path.empty() && path.find("://") == std::string::npos) {
    Load(Installer::PathToPosix(path));
  } else {
    fprintf(stderr, "LicenceSheet - %s is no page of ours; the sheet stays empty\n", address.c_str());
    view_->SetDocument({});
  }
  SetImagesWithFilename(*first_, "btn_ok");
  first_->SetTitle(StripAccelerator(Installer::FormatLocalizedString("{OK}").c_str()));
  first_->SetEnabled(true);
  second_->SetHidden(true);
  sheet_.SetCancelButton(nullptr);
  hint_->SetText("");
  layer_.Begin(sheet_, SheetLayer::Mode::kModal);
}

void LicenceSheet::Follow(const LaidOutPiece& link) {
  if (link.newWindow || Platform::IsWebOrMailAddress(link.link.c_str())) {
    // The view shows no web pages: web and mail addresses go to the desktop, nothing else does.
    if (!Platform::IsWebOrMailAddress(link.link.c_str())) {
      fprintf(stderr, "LicenceSheet - the link %s is not opened\n", link.link.c_str());
      return;
    }
    if (!Platform::OpenAddress(link.link.c_str())) fprintf(stderr, "LicenceSheet - cannot open %s\n", link.link.c_str());
    return;
  }
  // "terms.html#s2" gives "terms.html", while "#s2" gives an empty name, which IsNeighbourName
  // refuses.
  std::string name = link.link.substr(0, link.link.find('#'));
  if (!IsNeighbourName(name)) return;  // an anchor, or an address the view cannot show
  // If the end was still to be reached, the new document is checked at once, as it may fit without
  // scrolling. Once the first button is enabled, following a link does not disable it again.
  const bool scrollToEnd = timer_ != 0;
  Load(folder_ + "/" + name);
  if (scrollToEnd) CheckScrolledToEnd();
}

void LicenceSheet::CheckScrolledToEnd() {
  if (!timer_ || !view_->IsScrolledToEnd()) return;
  hint_->SetText(Installer::FormatLocalizedString("{ConfirmAgreement}"));
  first_->SetEnabled(true);
  StopChecking();
}

// May be called at any time, since 0 stands for no timer.
void LicenceSheet::StopChecking() {
  if (timer_) loop_.RemoveTimer(timer_);
  timer_ = 0;
}

void LicenceSheet::Finish(int32_t button) {
  StopChecking();
  layer_.End(sheet_);
  if (callback_) {
    // Copied and cleared before the call, so the callback runs at most once per Show and may
    // itself call Show without its new callback being wiped afterwards.
    Installer::RtfSheetCallback callback = callback_;
    callback_ = nullptr;
    callback(button);
  }
}

}  // namespace Corvanta::Frontend::Window
