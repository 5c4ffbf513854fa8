// The licence, folder and progress sheets of the window's bridge: the window's own sheets, on
// the main thread; without a layer the headless presenter answers the licence and folder sheets
// and the progress sheet shows nothing.
#include "Corvanta/Frontend/Headless/StripAccelerator.h"
#include "Corvanta/Frontend/Window/FolderSheet.h"
#include "Corvanta/Frontend/Window/LicenceSheet.h"
#include "Corvanta/Frontend/Window/ProgressSheet.h"
#include "Corvanta/Frontend/Window/UiTrace.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Frontend::Window {
namespace {
// A null text becomes "", because a std::string must not be built from a null pointer.
std::string Text(const char* text) { return text ? text : ""; }
}  // namespace

void WindowBridge::MakeFolderSheets() {
  // Without a sheet layer the three pointers stay null, which the methods below test to choose
  // their fallback.
  if (!options_.sheets) return;
  licenceSheet_ = std::make_unique<LicenceSheet>(*options_.sheets, loop_);
  folderSheet_ = std::make_unique<FolderSheet>(*options_.sheets, loop_);
  progressSheet_ = std::make_unique<ProgressSheet>(*options_.sheets);
}

void WindowBridge::ShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                                 uint64_t requiredBytes, int32_t folderRule, Installer::PathSheetCallback callback) {
  const std::string folder = Installer::PathToPosix(Text(currentFolder));
  const std::string appended = Installer::PathToPosix(Text(appendFolder));
  // Both conditions count: a call from another thread goes to the presenter even when the sheet
  // exists.
  if (folderSheet_ && loop_.IsMainThread()) {
    folderSheet_->Show(folder, Text(productName), appended, requiredBytes, folderRule, callback);
    return;
  }
  std::optional<std::string> chosen = options_.presenter->ChooseFolder(folder, appended, Text(productName), requiredBytes);
  // No choice reaches the callback as a null folder. Both pointers belong to locals of this
  // function, so they are good only during the call.
  if (callback) callback(chosen ? chosen->c_str() : nullptr, appended.c_str(), true);
}

void WindowBridge::ShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                                Installer::RtfSheetCallback callback, bool scrollToEnd) {
  const std::string document = Installer::PathToPosix(Text(documentPath));
  if (licenceSheet_ && loop_.IsMainThread()) {
    licenceSheet_->Show(document, StripAccelerator(Text(button1).c_str()), StripAccelerator(Text(button2).c_str()),
                        callback, scrollToEnd);
    return;
  }
  // The presenter gets the titles with their accelerator marks; only the window's sheet gets them
  // stripped.
  const int32_t answer = options_.presenter->AnswerLicence(document, Text(button1), Text(button2));
  // The callback sees just two values: 1 stays 1, and an answer such as 0 or 3 arrives as 2.
  if (callback) callback(answer == 1 ? 1 : 2);
}

// The progress sheet's calls come to the main thread (the engine posts them); one from another
// thread is handed to it and waited for.
void WindowBridge::ProgressSheetShow(const char* text) {
  if (!progressSheet_) return;
  // The lambda carries its own copy of the text, with null already turned into "".
  const std::string page = Text(text);
  loop_.Post([this, page] { progressSheet_->Show(page); }, true);
}

void WindowBridge::ProgressSheetUpdateBar(float value, const char* patchName) {
  if (!progressSheet_) return;
  const std::string patch = Text(patchName);
  loop_.Post(
      [this, value, patch] {
        // The title is read before and after the update, so a trace line is written only when it
        // changes. Ten steps of the bar under one unchanged title write none.
        const std::string before = progressSheet_->Title().Text();
        progressSheet_->UpdateBar(value, patch);
        if (progressSheet_->Title().Text() != before) UiTrace::Line({"progress", progressSheet_->Title().Text()});
      },
      true);
}

void WindowBridge::ProgressSheetSetMessage(const char* text) {
  if (!progressSheet_) return;
  const std::string message = Text(text);
  loop_.Post([this, message] { progressSheet_->SetMessage(message); }, true);
}

void WindowBridge::ProgressSheetDisableStop() {
  if (!progressSheet_) return;
  loop_.Post([this] { progressSheet_->DisableStop(); }, true);
}

}  // namespace Corvanta::Frontend::Window
