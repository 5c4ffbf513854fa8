#include "Corvanta/Frontend/Window/DiscDialog.h"

#include "Corvanta/Frontend/Headless/StripAccelerator.h"
#include "Corvanta/Frontend/Window/RolloverImageButton.h"
#include "Corvanta/Frontend/Window/SheetText.h"
#include "Corvanta/Frontend/Window/UiTrace.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Volumes.h"

namespace Corvanta::Frontend::Window {

DiscDialog::~DiscDialog() {
  if (sheet_) layer_.End(*sheet_);
}

std::string DiscDialog::Prompt(const char* displayName) {
  const char* format =
      Installer::InstallerLocalization.HasSymbol("PleaseInsertUSB%s") ? "{PleaseInsertUSB%s}" : "{PleaseInsertCD%s}";
  return Installer::FormatLocalizedString(format, displayName ? displayName : "");
}

std::string DiscDialog::Show(const DiscRequest& request) {
  const std::string volume = request.volumeName ? request.volumeName : "";
  const std::string checkFile = request.checkFile ? request.checkFile : "";
  Sheet sheet("disc", {kWidth, kHeight});
  auto& title = sheet.Add(std::make_unique<SheetText>(RectI{12, 20, 32, kWidth - 20},
                                                      Installer::FormatLocalizedString("{Installer}"), 13, 0xFF000000));
  title.SetAlign(SheetText::Align::kCentre);
  const std::string prompt = Prompt(request.displayName);
  (void)sheet.Add(std::make_unique<SheetText>(RectI{40, 20, 82, kWidth - 20}, prompt, 12, 0xFF000000));
  auto& cancel = sheet.Add(std::make_unique<RolloverImageButton>(
      RectI{kHeight - 40, kWidth - 147, kHeight - 8, kWidth - 20},
      StripAccelerator(Installer::FormatLocalizedString("{Cancel}").c_str())));
  sheet.SetCancelButton(&cancel);
  sheet.SetDefaultButton(&cancel);  // the only button: Return cancels too, as the dialog's only action

  std::string response;
  cancel.SetAction([this, &sheet] { layer_.End(sheet); });
  // The looks run in the modal mode only, while the dialog's loop runs.
  const int32_t timer = loop_.AddTimer(kCheckIntervalUs, RunLoop::Mode::kModal, [&] {
    if (!sheet.IsUp()) return;  // waiting for another modal sheet to end
    response = Installer::FindVolumeByName(volume.c_str(), checkFile.c_str());
    if (!response.empty()) {
      layer_.End(sheet);
      return;
    }
    // A wrong disc of the product comes out; a busy one stays in and is tried at the next look.
    Installer::EjectDiscs(volume.c_str(), checkFile.c_str());
  });
  Sheet* outer = sheet_;
  sheet_ = &sheet;
  UiTrace::Line({"disc", prompt});
  layer_.Begin(sheet, SheetLayer::Mode::kModal);
  sheet_ = outer;
  loop_.RemoveTimer(timer);
  return response;
}

void DiscDialog::Cancel() {
  if (sheet_) layer_.End(*sheet_);
}

}  // namespace Corvanta::Frontend::Window
