// The window bridge's licence, folder and progress sheets. The page's commands ask for the licence
// and the folder on the main thread, where the window's sheets run their modal loops inside the
// call; anywhere else, or without the window's sheets, the presenter answers. The progress sheet's
// calls come on the main thread (the install posts them there).
#include "Corvanta/Frontend/Headless/StripAccelerator.h"
#include "Corvanta/Frontend/Window/FolderSheet.h"
#include "Corvanta/Frontend/Window/LicenceSheet.h"
#include "Corvanta/Frontend/Window/ProgressSheet.h"
#include "Corvanta/Frontend/Window/UiTrace.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Frontend::Window {

void WindowBridge::ShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                                 uint64_t requiredBytes, int32_t folderRule, Installer::PathSheetCallback callback) {
  if (options_.folder && loop_.IsMainThread()) {
    options_.folder->Show(currentFolder ? currentFolder : "", productName ? productName : "",
                          appendFolder ? appendFolder : "", requiredBytes, folderRule, callback);
    return;
  }
  const std::string appended = Installer::PathToPosix(appendFolder ? appendFolder : "");
  std::optional<std::string> folder = options_.presenter->ChooseFolder(
      Installer::PathToPosix(currentFolder ? currentFolder : ""), appended, productName ? productName : "",
      requiredBytes);
  if (callback) callback(folder ? folder->c_str() : nullptr, appended.c_str(), true);
}

void WindowBridge::ShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                                Installer::RtfSheetCallback callback, bool scrollToEnd) {
  // The data's titles carry the accelerator mark of another platform ("I &Agree").
  const std::string first = StripAccelerator(button1);
  const std::string second = StripAccelerator(button2);
  if (options_.licence && loop_.IsMainThread()) {
    options_.licence->Show(documentPath ? documentPath : "", first, second, callback, scrollToEnd);
    return;
  }
  const int32_t answer =
      options_.presenter->AnswerLicence(Installer::PathToPosix(documentPath ? documentPath : ""), first, second);
  if (callback) callback(answer == 1 ? 1 : 2);
}

void WindowBridge::ProgressSheetShow(const char* text) {
  if (options_.progress) options_.progress->Show(text ? text : "");
}

void WindowBridge::ProgressSheetUpdateBar(float value, const char* patchName) {
  if (!options_.progress) return;
  const std::string before = options_.progress->Title().Text();
  options_.progress->UpdateBar(value, patchName ? patchName : "");
  if (options_.progress->Title().Text() != before) UiTrace::Line({"progress", options_.progress->Title().Text()});
}

void WindowBridge::ProgressSheetSetMessage(const char* text) {
  if (options_.progress) options_.progress->SetMessage(text ? text : "");
}

void WindowBridge::ProgressSheetDisableStop() {
  if (options_.progress) options_.progress->DisableStop();
}

void WindowBridge::ProgressSheetHide() {
  if (options_.progress && options_.progress->IsUp()) options_.progress->Hide();
}

}  // namespace Corvanta::Frontend::Window
