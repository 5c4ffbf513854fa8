// The bridge of a run without a window (Corvanta/Installer/Foundation/Bridge.h): the program's own loop
// pumps the main-thread queue, sheets are answered by a presenter, progress is one line of text,
// sounds are silent and the disc request looks for the disc through the volume provider until it
// gives up.
//
// The thread that constructs the bridge is its main thread. The program installs the bridge with
// Installer::SetBridge and runs its loop with Pump or RunUntil; the bridge must outlive every
// thread that may call it. Stop (or the destructor), on the main thread, runs what is still
// posted; from then on a posted call runs at once on the thread that posts it, as without a loop.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Corvanta/Frontend/Headless/HeadlessPresenter.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Services.h"

namespace Corvanta::Frontend {

class ProgressLine;

class HeadlessBridge final : public Installer::Bridge {
 public:
  struct Options {
    FILE* out = stdout;  // progress, prompts and notices; not owned
    // Whether out is a terminal (a self-rewriting progress line); unset: asked of out itself.
    std::optional<bool> terminal;
    // Answers the licence and folder sheets; not owned. Null: a TerminalPresenter on the
    // standard input when both it and out are terminals, else a ScriptedPresenter without script.
    HeadlessPresenter* presenter = nullptr;
    // Answers the message sheets; not owned. Null: a ConsoleSheetPresenter (SheetPresenters.h)
    // on the standard input when both it and out are terminals, else the installed
    // SheetPresenter (Services.h), which prints the messages and answers no button.
    Installer::SheetPresenter* messages = nullptr;
    // The disc request looks this often and gives up after the second time.
    int64_t discPollMs = 500;
    int64_t discGiveUpMs = 60000;
  };

  explicit HeadlessBridge(Options options);
  HeadlessBridge();
  ~HeadlessBridge() override;
  HeadlessBridge(const HeadlessBridge&) = delete;
  HeadlessBridge& operator=(const HeadlessBridge&) = delete;

  // The loop (main thread). Runs the calls posted so far, in order; the number run.
  size_t Pump();
  // Pumps, waiting for posts, until done() answers true (checked after every pump), a quit is
  // requested or timeoutMs (-1: none) passes. True unless the time ran out.
  bool RunUntil(const std::function<bool()>& done, int64_t timeoutMs = -1);
  // Runs what is posted and ends the loop: later posts run at once where they are posted.
  void Stop();
  // The loop's repeating ticker (main thread): Pump, RunUntil and the main-thread waits of
  // RequestCD run the function whenever periodMs have passed since it last ran (the first time
  // at once), and their waits wake for it. A tick that comes late is not made up. A period of 0 or
  // less, or no function, removes it. The function may pump; a tick never runs inside another.
  void SetTicker(int64_t periodMs, std::function<void()> function);
  bool IsMainThread() const;

  // Run by RequestQuit (on the main thread, once) before the loop is told to end: the program's
  // quit sequence (stop the engine, tear the data-file map down).
  void SetQuitSequence(std::function<void()> sequence);
  bool QuitRequested() const;
  // The page LoadPage made current; "" after ClearPage.
  std::string CurrentPage() const;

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
  void SetProgressValue(float value, int32_t index) override;
  // The headless page has one percent text and one progress text; the latter's text is the
  // progress line's text.
  Installer::Widget* GetPercentTextWidget(int32_t index) override;
  Installer::Widget* GetProgressTextWidget(int32_t index) override;
  void SetWidgetText(Installer::Widget* widget, const char* text, const char* format, bool force) override;
  void ProcessPageRequests(bool abort) override;
  void ClearPage() override;
  // Pages are not shown: the page becomes the current page and the answer is OK; after an
  // aborting ProcessPageRequests a WARNING, and the page stays.
  Installer::InstallerStatus LoadPage(const char* pageFile) override;
  void NotifyInstallFinished(const char* title, const char* text) override;
  void RequestQuit() override;

 private:
  struct Post;
  // Waits for a post or until the deadline (monotonic ms); false when the loop has stopped.
  void WaitForPost(std::unique_lock<std::mutex>& lock, uint64_t deadlineMs);
  // Runs the ticker when it is due (main thread).
  void RunTickerIfDue();
  // Writes a line of its own, after the progress line.
  void PrintLine(const std::string& text);

  Options options_;
  std::thread::id mainThread_;
  std::unique_ptr<HeadlessPresenter> ownPresenter_;
  std::unique_ptr<Installer::SheetPresenter> ownMessages_;
  std::unique_ptr<ProgressLine> progress_;

  mutable std::mutex mutex_;
  std::condition_variable posted_;    // a post arrived, a quit was asked, the loop stopped
  std::condition_variable finished_;  // a waited-for post ran
  std::deque<std::shared_ptr<Post>> queue_;  // guarded by mutex_, as are the fields below
  bool stopped_ = false;
  bool quit_ = false;
  std::function<void()> quitSequence_;
  std::string page_;
  bool aborting_ = false;

  // The error sheet's answer, 0 from the start of each request until its sheet closes: what the
  // agent branch returns.
  std::atomic<int32_t> errorResult_{0};
  // The progress the agent last heard of, which never goes back (main thread).
  float agentFraction_ = 0.0f;
  void ReportProgressToAgent(float value);

  // The ticker: main thread only.
  std::function<void()> ticker_;
  uint64_t tickPeriodMs_ = 0;
  uint64_t nextTickMs_ = 0;
  bool ticking_ = false;

  Installer::Widget percentText_;
  Installer::Widget progressText_;
  uint64_t lastTextUpdateMs_ = 0;  // main thread
  bool textUpdated_ = false;       // main thread
};

// The message sheet's text for a controlling agent, which answers in place of the user (any
// thread): the heading, "||", then each message that is not empty and a line feed, with the code 3
// when a stop was requested, else 1, and the repair flag when the second label is the localised
// "{RepairButton}". A lost agent has stopped the install: nothing is returned.
void SendErrorSheetToAgent(const std::vector<Installer::InstallerStatus>& results, const char* heading,
                           const char* button2);

// A text of the installer as the user reads it: its paths are in the file list's form ("Data\Tiles.dat"),
// which a Linux user reads with '/' separators. Only what is shown is converted; the file lists,
// archives and logs that are read back keep their own form.
std::string ShownText(const std::string& text);

}  // namespace Corvanta::Frontend
