#include "Corvanta/Frontend/Window/WindowBridge.h"

#include "Corvanta/Frontend/Window/DiscDialog.h"
#include "Corvanta/Frontend/Window/ErrorSheet.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Frontend::Window {

WindowBridge::WindowBridge(RunLoop& loop, Options options) : loop_(loop), options_(options) {
  if (!options_.presenter) {
    ownPresenter_ = std::make_unique<ScriptedPresenter>();
    options_.presenter = ownPresenter_.get();
  }
  MakeErrorSheets();
}

WindowBridge::~WindowBridge() = default;

void WindowBridge::SetQuitSequence(std::function<void()> sequence) {
  std::lock_guard<std::mutex> hold(mutex_);
  quitSequence_ = std::move(sequence);
}

bool WindowBridge::QuitRequested() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return quit_;
}

void WindowBridge::RunOnMainThread(Installer::ThreadFunction function, void* argument, bool wait) {
  loop_.Post([function, argument] { function(argument); }, wait);
}

void WindowBridge::ShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                                 uint64_t requiredBytes, int32_t, Installer::PathSheetCallback callback) {
  const std::string appended = Installer::PathToPosix(appendFolder ? appendFolder : "");
  std::optional<std::string> folder = options_.presenter->ChooseFolder(
      Installer::PathToPosix(currentFolder ? currentFolder : ""), appended, productName ? productName : "",
      requiredBytes);
  if (callback) callback(folder ? folder->c_str() : nullptr, appended.c_str(), true);
}

void WindowBridge::ShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                                Installer::RtfSheetCallback callback, bool) {
  const int32_t answer = options_.presenter->AnswerLicence(Installer::PathToPosix(documentPath ? documentPath : ""),
                                                           button1 ? button1 : "", button2 ? button2 : "");
  if (callback) callback(answer == 1 ? 1 : 2);
}

void WindowBridge::RequestQuit() {
  if (Installer::GetInstallerEngine().IsInstallRunning()) return;
  std::function<void()> sequence;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (quit_) return;
    sequence.swap(quitSequence_);
  }
  if (sequence) sequence();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    quit_ = true;
  }
  loop_.Stop();
}

}  // namespace Corvanta::Frontend::Window
