// A bridge for tests of the installer below the user interface: it records every call, answers
// the sheets from a script and keeps the calls posted to the main thread until the test runs
// them, so a test sees what reaches the user interface, in order, and on which thread.
//
// The thread that constructs it is its main thread. Install it with Installer::SetBridge (and
// put the default back before it goes). Any thread may call it.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Installer/Foundation/Bridge.h"

namespace Corvanta::Test {

class RecordingBridge final : public Installer::Bridge {
 public:
  // One call: the operation's name (as in Bridge), its texts in argument order, its number
  // (index, button, volume, required bytes, wait flag) and its fraction, and whether it came from
  // the main thread.
  struct Call {
    std::string name;
    std::vector<std::string> texts;
    int64_t number = 0;
    double value = 0.0;
    bool flag = false;
    bool onMainThread = false;
  };

  // Widgets of the recorded page; their role names appear as the text of calls on them.
  enum class Role { kPercentText, kProgressText, kCancelInstall, kSlideshow };

  RecordingBridge();
  ~RecordingBridge() override;

  // Answers, in turn; after them the error sheet answers 2, the licence 2, the folder sheet
  // cancels, the disc request "" and the guard false.
  void ScriptErrorSheets(std::vector<int32_t> answers);
  void ScriptLicence(std::vector<int32_t> answers);
  void ScriptFolders(std::vector<std::optional<std::string>> answers);
  void ScriptDiscs(std::vector<std::string> answers);
  void ScriptAlreadyRunning(bool running);
  // What SoundIsMuted answers (false at first).
  void ScriptMuted(bool muted);
  // Whether the page has a widget of the role (none at first).
  void SetPageHas(Role role, bool present);
  Installer::Widget* WidgetOf(Role role);

  // Runs the posted calls on the calling thread, in order; the number run.
  size_t RunPosted();
  // Waits until a call is posted; false after timeoutMs.
  [[nodiscard]] bool WaitForPost(int timeoutMs);

  std::vector<Call> Calls() const;
  std::vector<Call> Calls(const std::string& name) const;
  void ClearCalls();

  void RunOnMainThread(Installer::ThreadFunction function, void* argument, bool wait) override;
  void BeginThread(Installer::ThreadFunction function, void* argument) override;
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
  void ProgressSheetHide() override;
  void SetProgressValue(float value, int32_t index) override;
  Installer::Widget* GetPercentTextWidget(int32_t index) override;
  Installer::Widget* GetProgressTextWidget(int32_t index) override;
  void SetWidgetText(Installer::Widget* widget, const char* text, const char* format, bool force) override;
  void SetBusy(bool busy) override;
  Installer::Widget* GetCancelInstallWidget() override;
  void HideWidget(Installer::Widget* widget) override;
  bool IsRedirectAfterInstall() override;
  Installer::Widget* GetSlideshowWidget() override;
  void UpdateWidgetStates(int32_t x, int32_t y, Installer::Widget* underPointer, bool flag) override;
  void ProcessPageRequests(bool abort) override;
  void ClearPage() override;
  void FolderAccepted() override;
  void EndPendingCommand() override;
  void StopSlideshowMovie() override;
  Installer::InstallerStatus LoadPage(const char* pageFile) override;
  void localizeMenus() override;
  Installer::InstallerStatus SoundPlayNamed(const char* dataFileName, bool loop, int32_t volume) override;
  // Recorded with the path and then every number in argument order as texts ("1"/"0" for the
  // flags), the volume as the number and loop as the flag.
  void SoundPlayFile(const char* path, bool playGlobal, bool loop, int32_t fadeinDelay, int32_t fadeinDuration,
                     int32_t fadeoutDelay, int32_t fadeoutDuration, int32_t startVolume, int32_t volume,
                     int32_t endVolume) override;
  void SoundStopFile(const char* path) override;
  void SoundPauseAll() override;
  void SoundResumeAll(bool force) override;
  void SoundToggleMute() override;
  bool SoundIsMuted() override;
  void SoundShutdown() override;
  void ClearFonts() override;
  void ClearImages() override;
  void ClearFiles() override;
  void NotifyInstallFinished(const char* title, const char* text) override;
  void RequestQuit() override;
  bool IsAlreadyRunning() override;

 private:
  struct Post {
    Installer::ThreadFunction function;
    void* argument;
    bool wait;
    bool ran = false;
  };
  void Record(std::string name, std::vector<std::string> texts = {}, int64_t number = 0, double value = 0.0,
              bool flag = false);
  Installer::Widget* Present(Role role);
  std::string RoleName(const Installer::Widget* widget) const;

  std::thread::id mainThread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;  // guarded by mutex_, as are the fields below
  std::deque<Post*> posts_;
  std::deque<int32_t> errorAnswers_;
  std::deque<int32_t> licenceAnswers_;
  std::deque<std::optional<std::string>> folderAnswers_;
  std::deque<std::string> discAnswers_;
  bool alreadyRunning_ = false;
  bool muted_ = false;
  bool present_[4] = {false, false, false, false};
  Installer::Widget widgets_[4];
};

}  // namespace Corvanta::Test
