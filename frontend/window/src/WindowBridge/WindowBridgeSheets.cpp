// The window bridge's licence, folder and progress sheets. The page's commands ask for the licence
// and the folder on the main thread, where the window's sheets run their modal loops inside the
// call; anywhere else, or without the window's sheets, the presenter answers. The progress sheet's
// calls come on the main thread (the install posts them there).
#include "Corvanta/Frontend/Window/FolderSheet.h"
#include "Corvanta/Frontend/Window/LicenceSheet.h"
#include "Corvanta/Frontend/Window/ProgressSheet.h"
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
  if (options_.licence && loop_.IsMainThread()) {
    options_.licence->Show(documentPath ? documentPath : "", button1 ? button1 : "", button2 ? button2 : "", callback,
                           scrollToEnd);
    return;
  }
  const int32_t answer = options_.presenter->AnswerLicence(Installer::PathToPosix(documentPath ? documentPath : ""),
                                                           button1 ? button1 : "", button2 ? button2 : "");
  if (callback) callback(answer == 1 ? 1 : 2);
}

void WindowBridge::ProgressSheetShow(const char* text) {
  if (options_.progress) options_.progress->Show(text ? text : "");
}

void WindowBridge::ProgressSheetUpdateBar(float value, const char* patchName) {
  if (options_.progress) options_.progress->UpdateBar(value, patchName ? patchName : "");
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
