// The bridge of a run with a window (Corvanta/Installer/Foundation/Bridge.h): calls for the main
// thread go to the window's run loop; the quit request runs the program's quit sequence and ends
// the loop, and is refused while an install runs. With a sheet layer, the error sheet and the
// disc dialog asked for on the main thread are the window's own sheets (WindowBridgeErrorSheets);
// asked for from another thread, and without a layer, the message sheets go to the installed
// SheetPresenter (Services.h) and the disc request makes one look. With a layer the licence, folder
// and progress sheets are the window's own too (WindowBridgeFolderSheets), answered on the main
// thread; without one the licence and folder sheets are answered by a headless presenter and the
// progress sheet shows nothing. Sounds are silent.
//
// The bridge, its loop and its presenters are the program's; they must outlive every thread that
// may call the bridge. The program puts the page bridge over it.
#pragma once
#include <functional>
#include <memory>
#include <mutex>

#include "Corvanta/Frontend/Headless/HeadlessPresenter.h"
#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Installer/Foundation/Bridge.h"

namespace Corvanta::Installer {
class SheetPresenter;
}

namespace Corvanta::Frontend::Window {

class DiscDialog;
class ErrorSheet;
class FolderSheet;
class LicenceSheet;
class ProgressSheet;
class SheetLayer;

class WindowBridge final : public Installer::Bridge {
 public:
  struct Options {
    // Answers the licence and folder sheets; not owned. Null: a ScriptedPresenter without script
    // (CORVANTA_ACCEPT_LICENCE answers the licence, the offered folder is taken).
    HeadlessPresenter* presenter = nullptr;
    // Answers the message sheets; not owned. Null: the installed SheetPresenter.
    Installer::SheetPresenter* messages = nullptr;
    // The window's sheets; not owned. Null: none.
    SheetLayer* sheets = nullptr;
  };

  // The loop is borrowed.
  WindowBridge(RunLoop& loop, Options options);
  ~WindowBridge() override;

  // Run by RequestQuit (main thread, once) before the loop is told to end.
  void SetQuitSequence(std::function<void()> sequence);
  bool QuitRequested() const;

  // Posts to the loop: a waiting call from the main thread runs inline, one from a worker
  // returns once it has run.
  void RunOnMainThread(Installer::ThreadFunction function, void* argument, bool wait) override;
  int32_t ShowErrorSheet(const std::vector<Installer::InstallerStatus>& results, const char* heading,
                         const char* button1, const char* button2) override;
  void CancelErrorDialog() override;
  std::string RequestCD(const char* volumeName, const char* checkFile, const char* displayName) override;
  void ShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                     uint64_t requiredBytes, int32_t folderRule, Installer::PathSheetCallback callback) override;
  void ShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                    Installer::RtfSheetCallback callback, bool scrollToEnd) override;
  void ProgressSheetShow(const char* text) override;
  void ProgressSheetUpdateBar(float value, const char* patchName) override;
  void ProgressSheetSetMessage(const char* text) override;
  void ProgressSheetDisableStop() override;
  // The window's own sheets; null without a layer.
  LicenceSheet* GetLicenceSheet() const { return licenceSheet_.get(); }
  FolderSheet* GetFolderSheet() const { return folderSheet_.get(); }
  ProgressSheet* GetProgressSheet() const { return progressSheet_.get(); }
  // Refused at once while an install runs, before anything of the sequence runs: the window's
  // close button asks for it whenever the user likes.
  void RequestQuit() override;

 private:
  void MakeErrorSheets();   // WindowBridgeErrorSheets.cpp
  void MakeFolderSheets();  // WindowBridgeFolderSheets.cpp

  RunLoop& loop_;
  Options options_;
  std::unique_ptr<HeadlessPresenter> ownPresenter_;
  std::unique_ptr<ErrorSheet> errorSheet_;  // with a layer
  std::unique_ptr<DiscDialog> discDialog_;  // with a layer
  std::unique_ptr<LicenceSheet> licenceSheet_;    // with a layer
  std::unique_ptr<FolderSheet> folderSheet_;      // with a layer
  std::unique_ptr<ProgressSheet> progressSheet_;  // with a layer
  mutable std::mutex mutex_;  // guards the two below
  std::function<void()> quitSequence_;
  bool quit_ = false;
};

}  // namespace Corvanta::Frontend::Window
