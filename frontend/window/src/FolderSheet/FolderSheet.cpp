/*
 * Lets the user pick an install folder on a modal sheet and reports the choice through a callback.
 * Open fills the sheet and puts it up; a new path then comes from the text field or from the
 * desktop's folder chooser, which a modal timer polls. Either way the path lands in chosen_, in
 * POSIX form and without the appended folder, and ShowChosen and Validate bring the controls and
 * the verdict into line with it. Finish closes the sheet and makes the callback, going by the
 * verdict of the last Validate.
 */
#include "Corvanta/Frontend/Window/FolderSheet.h"

#include "Corvanta/File.h"
#include "Corvanta/Frontend/Headless/StripAccelerator.h"
#include "Corvanta/Frontend/Window/ButtonSkins.h"
#include "Corvanta/Frontend/Window/SkinResMng.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Desktop.h"

namespace Corvanta::Frontend::Window {
namespace {

constexpr int32_t kMargin = 20;
constexpr int32_t kButtonWidth = 120;
constexpr int32_t kButtonHeight = 30;
constexpr int32_t kFieldHeight = 22;
constexpr float kTextSize = 12;
constexpr uint32_t kTextColour = 0xFF202020;
constexpr int32_t kWidth = FolderSheet::kBaseSize.x;

// Where the controls below the path view go, by the view's extra height.
struct Places {
  // Each rectangle is given as top, left, bottom, right.
  RectI status, pathView, field, size, space, select, cancel, install;
};
// The text rows hang from the bottom of the path view and the buttons from the bottom of the
// sheet, so both move down by extra. The buttons line up from the right: install starts at kWidth
// - 140 (margin 20, width 120), and cancel at kWidth - 272, with a gap of 12 between them.
Places PlacesFor(int32_t extra) {
  Places p;
  p.status = {kMargin, kMargin, kMargin + 36, kWidth - kMargin};
  p.pathView = {62, kMargin, 62 + PathView::kRowHeight + extra, kWidth - kMargin};
  const int32_t below = p.pathView.bottom + 8;
  p.field = {below, kMargin, below + kFieldHeight, kWidth - kMargin};
  p.size = {below + kFieldHeight + 10, kMargin, below + kFieldHeight + 28, kWidth - kMargin};
  p.space = {p.size.bottom, kMargin, p.size.bottom + 18, kWidth - kMargin};
  const int32_t buttons = FolderSheet::kBaseSize.y + extra - kMargin - kButtonHeight;
  p.install = {buttons, kWidth - kMargin - kButtonWidth, buttons + kButtonHeight, kWidth - kMargin};
  p.cancel = {buttons, p.install.left - 12 - kButtonWidth, buttons + kButtonHeight, p.install.left - 12};
  p.select = {buttons, kMargin, buttons + kButtonHeight, kMargin + kButtonWidth};
  return p;
}

// A button's title: the localised text without its accelerator mark.
std::string Title(const char* key) { return StripAccelerator(Installer::InstallerLocalization.Expand(key).c_str()); }

// The control keeps its size (a skin picture sets it) and moves to the place's top-left corner.
void MoveTo(SheetControl& control, const RectI& place) {
  const RectI& frame = control.Frame();
  control.SetFrame({place.top, place.left, place.top + frame.Height(), place.left + frame.Width()});
}

}  // namespace

// The sheet owns the controls and the members only point into it. The handlers capture this, so
// they count on the object staying where it is. Places are first worked out for no extra height;
// ShowChosen moves the controls once a path is known.
FolderSheet::FolderSheet(SheetLayer& layer, RunLoop& loop, SheetTypeface& typeface)
    : layer_(layer), loop_(loop), sheet_("folder", kBaseSize) {
  const Places p = PlacesFor(0);
  status_ = &sheet_.Add(std::make_unique<SheetText>(p.status, "", kTextSize, kTextColour));
  pathView_ = &sheet_.Add(std::make_unique<PathView>(p.pathView, typeface));
  field_ = &sheet_.Add(std::make_unique<SheetField>(p.field, false));
  size_ = &sheet_.Add(std::make_unique<SheetText>(p.size, "", kTextSize, kTextColour));
  space_ = &sheet_.Add(std::make_unique<SheetText>(p.space, "", kTextSize, kTextColour));
  select_ = &sheet_.Add(std::make_unique<RolloverImageButton>(p.select, ""));
  cancel_ = &sheet_.Add(std::make_unique<RolloverImageButton>(p.cancel, ""));
  install_ = &sheet_.Add(std::make_unique<RolloverImageButton>(p.install, ""));
  // Typing takes the same path as the chooser, except that the field is not written back, since it
  // already holds the text.
  field_->SetChangeHandler([this] {
    chosen_ = Installer::PathToPosix(field_->Text());
    ShowChosen();
    Validate();
  });
  select_->SetAction([this] { StartChooser(); });
  cancel_->SetAction([this] { Finish(false); });
  install_->SetAction([this] { Finish(true); });
  sheet_.SetDefaultButton(install_);
  sheet_.SetCancelButton(cancel_);
}

// The poll timer's function captures this, so the timer must go before the object does. The
// callback is not called from here; only Finish makes it.
FolderSheet::~FolderSheet() {
  if (chooserTimer_) loop_.RemoveTimer(chooserTimer_);
  layer_.End(sheet_);
}

void FolderSheet::Show(const std::string& path, const std::string& product, const std::string& appended,
                       uint64_t requiredBytes, int32_t rule, Installer::PathSheetCallback callback) {
  Open(path, product, appended, requiredBytes, rule, callback);
}

// Looks for a folder that is already there: nothing is appended to the path, and the size last
// asked for is passed on unchanged.
void FolderSheet::ShowFindGamePath(const std::string& path, const std::string& product,
                                   Installer::PathSheetCallback callback) {
  Open(path, product, "", requiredBytes_, Installer::kFolderMustExist, callback);
}

void FolderSheet::Open(const std::string& path, const std::string& product, const std::string& appended,
                       uint64_t requiredBytes, int32_t rule, Installer::PathSheetCallback callback) {
  callback_ = callback;
  appended_ = Installer::PathToPosix(appended);
  // appended_ must be set first. The folder name is cut off here because the path view, the
  // validation and the callback take it separately; left in, it would count twice.
  chosen_ = CutAppendedFolder(path, appended_);
  requiredBytes_ = requiredBytes;
  rule_ = rule;

  sheet_.SetBackground(LoadSkinImage("main_backgnd.png"));
  SetImagesWithFilename(*install_, "btn_ok");
  SetImagesWithFilename(*cancel_, "btn_cancel");
  SetImagesWithFilename(*select_, "btn_ok");
  install_->SetTitle(Title("{OK}"));
  cancel_->SetTitle(Title("{Cancel}"));
  select_->SetTitle(Title("{SelectFolder}"));
  // With a desktop chooser the field only displays the path and the select button opens the
  // chooser. Without one the button is hidden and the path is typed, so the field gets the focus.
  const bool chooser = Platform::HasFolderChooser();
  select_->SetHidden(!chooser);
  field_->SetEditable(!chooser);
  field_->SetText(chosen_);
  if (!chooser) sheet_.SetFocus(field_);
  size_->SetText(Installer::FormatLocalizedString("{MacOS_InstallationSize}") + " " +
                 Installer::FormatByteSize(requiredBytes_, true));
  status_->SetText(Installer::FormatLocalizedString("{MacOS_%sWillBeInstalledInto}", product.c_str()));
  pathView_->SetVisible(true);
  // The controls are placed, the sheet sized and the verdict made before the sheet goes up, so
  // that it appears complete and Finish has a current verdict to go by.
  ShowChosen();
  Validate();
  layer_.Begin(sheet_, SheetLayer::Mode::kModal);
}

// The path view comes first because its extra height depends on the path, and the places and the
// sheet's size follow from that height. The status line is not moved, as it lies above the path
// view.
void FolderSheet::ShowChosen() {
  pathView_->SetPath(chosen_, appended_);
  const Places p = PlacesFor(pathView_->ExtraHeight());
  MoveTo(*field_, p.field);
  MoveTo(*size_, p.size);
  MoveTo(*space_, p.space);
  MoveTo(*select_, p.select);
  MoveTo(*cancel_, p.cancel);
  MoveTo(*install_, p.install);
  sheet_.SetSize({kBaseSize.x, kBaseSize.y + pathView_->ExtraHeight()});
  // The chosen folder may not exist yet, so the free space is read at its nearest existing
  // ancestor; when there is none, 0 is shown.
  const std::string volume = Installer::GetNearestExistingFolder(chosen_.c_str());
  const uint64_t freeBytes = volume.empty() ? 0 : File::GetFreeSpace(volume.c_str());
  space_->SetText(Installer::FormatLocalizedString("{MacOS_AvailableDiskSpace}") + " " +
                  Installer::FormatByteSize(freeBytes, true));
}

// Must run after every change of chosen_: Finish trusts verdict_ and does not check the folder
// again.
void FolderSheet::Validate() {
  verdict_ = ValidateFolder(chosen_, appended_, requiredBytes_, rule_,
                            Installer::GetInstallerEngine().IsModalFolderChoice());
  status_->SetText(verdict_.status);
  install_->SetEnabled(verdict_.installEnabled);
}

void FolderSheet::StartChooser() {
  if (chooser_) return;  // one chooser at a time
  chooser_ = Platform::ChooseFolder(chosen_.c_str(), Title("{Choose}").c_str());
  if (!chooser_) return;  // it said why
  // The chooser is polled, not waited for, so the loop keeps running while it is open. The timer
  // belongs to the modal mode because the sheet is up in that mode.
  chooserTimer_ = loop_.AddTimer(kChooserPollUs, RunLoop::Mode::kModal, [this] { PollChooser(); });
}

void FolderSheet::PollChooser() {
  if (!chooser_) return;
  const Platform::FolderChooser::State state = chooser_->Poll();
  if (state == Platform::FolderChooser::State::kOpen) return;
  // When the chooser ends without a choice, chosen_ and the controls stay as they were.
  if (state == Platform::FolderChooser::State::kChosen) {
    chosen_ = Installer::PathToPosix(chooser_->Folder());
    field_->SetText(chosen_);
    ShowChosen();
    Validate();
  }
  // However the chooser ended, it is dropped along with its timer; StartChooser refuses to open
  // another while chooser_ is set.
  chooser_.reset();
  loop_.RemoveTimer(chooserTimer_);
  chooserTimer_ = 0;
}

void FolderSheet::Finish(bool install) {
  // An install request without a valid folder is ignored: the sheet stays up and the callback is
  // still owed.
  if (install && !verdict_.installEnabled) return;
  if (chooserTimer_) loop_.RemoveTimer(chooserTimer_);
  chooserTimer_ = 0;
  chooser_.reset();  // a chooser still open goes with the sheet
  std::string folder;
  // The callback gets the folder in Windows form with a backslash at the end, added if it is
  // missing.
  if (install) folder = Installer::StringEnsureTrailingChar(Installer::PathToWindows(chosen_), '\\');
  else chosen_.clear();
  layer_.End(sheet_);
  pathView_->SetVisible(false);
  // The callback is taken out of the member before the call, so it can open the sheet again
  // without its new callback being cleared, and a second Finish has nothing left to call.
  Installer::PathSheetCallback callback = callback_;
  callback_ = nullptr;
  // A null folder means the user cancelled. The appended name is passed in both cases, and the
  // folder's text is a local string that lives only until the call returns.
  if (callback) callback(install ? folder.c_str() : nullptr, appended_.c_str(), true);
}

}  // namespace Corvanta::Frontend::Window
