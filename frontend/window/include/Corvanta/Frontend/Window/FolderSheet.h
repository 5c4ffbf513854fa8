// The install-folder sheet: where the product goes (the path view with the appended folder), the
// installation size and the free space, the status of the folder, Select folder, Install and
// Cancel; and its mode for pointing at an existing installation (doFindGamePathSheet:).
//
// Always modal: Show returns once Install or Cancel has ended the sheet, after the callback has
// run, whether or not the engine's folder choice is modal (the engine withdraws a cancel's stop
// request right after the call). The callback gets the folder in '\' form ending in '\', or null
// for a cancel, with the appended folder and true. The folder is chosen with the desktop's chooser
// (polled by a modal timer, so the window goes on drawing); without one the path is an editable
// field, checked as it is typed. A joined path too long for the check keeps Install disabled.
//
// The layer and loop are borrowed. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Corvanta/Frontend/Window/FolderSheetRules.h"
#include "Corvanta/Frontend/Window/PathView.h"
#include "Corvanta/Frontend/Window/RolloverImageButton.h"
#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Frontend/Window/Sheet.h"
#include "Corvanta/Frontend/Window/SheetField.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"
#include "Corvanta/Frontend/Window/SheetText.h"
#include "Corvanta/Installer/Foundation/Bridge.h"

namespace Corvanta::Platform {
class FolderChooser;
}

namespace Corvanta::Frontend::Window {

class FolderSheet {
 public:
  // With a path view of one row; it grows by the view's further rows.
  static constexpr Vector2I kBaseSize{540, 250};
  static constexpr uint32_t kChooserPollUs = 50000;

  FolderSheet(SheetLayer& layer, RunLoop& loop, SheetTypeface& typeface = GetSheetTypeface());
  ~FolderSheet();
  FolderSheet(const FolderSheet&) = delete;
  FolderSheet& operator=(const FolderSheet&) = delete;

  // doPathSheet: the offered folder (either separator), the product's name, the folder appended
  // to it, the space the install needs, the folder rule (InstalledProduct.h) and the callback
  // (null: none).
  void Show(const std::string& path, const std::string& product, const std::string& appended, uint64_t requiredBytes,
            int32_t rule, Installer::PathSheetCallback callback);
  // doFindGamePathSheet: the same sheet for an existing installation: nothing appended, the rule
  // that the folder must exist, the installation size of the last Show.
  void ShowFindGamePath(const std::string& path, const std::string& product, Installer::PathSheetCallback callback);

  // For the tests and the UI trace.
  Sheet& GetSheet() { return sheet_; }
  const std::string& Chosen() const { return chosen_; }
  const FolderVerdict& Verdict() const { return verdict_; }
  PathView& View() { return *pathView_; }
  SheetField& PathField() { return *field_; }
  SheetText& Status() { return *status_; }
  SheetText& SizeText() { return *size_; }
  SheetText& SpaceText() { return *space_; }
  RolloverImageButton& Install() { return *install_; }
  RolloverImageButton& Cancel() { return *cancel_; }
  RolloverImageButton& SelectFolder() { return *select_; }

 private:
  void Open(const std::string& path, const std::string& product, const std::string& appended, uint64_t requiredBytes,
            int32_t rule, Installer::PathSheetCallback callback);
  // The chosen folder shown: the path view's rows, the sheet's height and the free space.
  void ShowChosen();
  void Validate();
  void StartChooser();
  void PollChooser();
  void Finish(bool install);

  SheetLayer& layer_;
  RunLoop& loop_;
  Sheet sheet_;
  SheetText* status_;
  PathView* pathView_;
  SheetField* field_;
  SheetText* size_;
  SheetText* space_;
  RolloverImageButton* select_;
  RolloverImageButton* cancel_;
  RolloverImageButton* install_;

  std::string chosen_;    // '/' form
  std::string appended_;  // '/' form
  uint64_t requiredBytes_ = 0;
  int32_t rule_ = 0;
  Installer::PathSheetCallback callback_ = nullptr;
  FolderVerdict verdict_;
  std::unique_ptr<Platform::FolderChooser> chooser_;
  int32_t chooserTimer_ = 0;
};

}  // namespace Corvanta::Frontend::Window
