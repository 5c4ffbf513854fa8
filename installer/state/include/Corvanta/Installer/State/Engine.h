// The install engine: the one process-wide object that holds the loaded file list and the flags of
// an install request and run, answers the stop request and waits for the job pools.
//
// The flags are single atomic values: any thread may read them, jobs included; no ordering beyond
// the single value is relied on. WaitForJobs, WaitForRoom and ClearStatusQueue run on the one
// thread that schedules jobs. Reset and ReleaseFileList run on the main thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/State/Jobs.h"

namespace Corvanta::Installer {

// The loaded file list as the engine sees it; the file-list library supplies it. The engine owns it.
class EngineFileList {
 public:
  virtual ~EngineFileList() = default;
  // Deletes every operation.
  virtual void Clear() = 0;
};

// What the engine's reset reaches in the subsystems above this library; they install the real
// one at start-up (SetEngineHooks). The defaults do nothing: nothing above has state to reset.
class EngineHooks {
 public:
  virtual ~EngineHooks() = default;
  virtual void ClearOneTimeConditions() {}
  virtual void ResetConflictManager() {}
};

// A link to a controlling agent process, attached at start-up when an agent asks for one. Its
// operations may be called from any thread; each answers false once the link is not connected.
class AgentLink {
 public:
  virtual ~AgentLink() = default;
  // Asks the agent whether to go on (the flag is the agent's); true only when it answers yes.
  virtual bool Ask(bool flag) = 0;
  // A text the installer would show, with the caller's code and flag and the status's action.
  virtual bool SendText(const char* text, uint32_t code, bool flag, const InstallerStatus::Action& action) = 0;
  // The progress value and the second value of the report. A failure on a connection that is gone
  // tells the engine (OnAgentLinkLost).
  virtual bool SendProgress(uint32_t value, uint32_t second) = 0;
  // Ends the link; it answers false from then on.
  virtual void Close() = 0;
  // The engine learnt that the connection is gone: every later operation answers false at once.
  virtual void MarkDisconnected() = 0;
};

class InstallerEngine {
 public:
  // Waits on the process's job controller.
  InstallerEngine();
  // Waits on this controller (not owned; it must outlive the engine's waits).
  explicit InstallerEngine(InstallerJobController& controller);
  ~InstallerEngine();
  InstallerEngine(const InstallerEngine&) = delete;
  InstallerEngine& operator=(const InstallerEngine&) = delete;

  // Reset: clears the one-time conditions, resets progress, the conflict manager and the installer
  // state, clears the install log, deletes the operations and clears the stop request, the
  // message-sheet flag, the result and the install-started flag.
  void Reset();
  // Deletes the operations and resets the installer state.
  void ReleaseFileList();
  void SetFileList(std::unique_ptr<EngineFileList> list);
  EngineFileList* GetFileList() const { return fileList_.get(); }

  // Ignored past the point of no return; otherwise disables the stop control, sets the request and
  // wakes a waiting WaitForJobs.
  void Stop();
  bool IsStopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
  // Withdraws a stop request that ended only the request it was made in (a cancelled folder sheet).
  void ClearStopRequest() { stopRequested_.store(false, std::memory_order_release); }
  bool IsInstallRunning() const { return busy_.load(std::memory_order_acquire); }
  bool AreJobsRunning() const { return jobsRunning_.load(std::memory_order_acquire); }
  int32_t GetUnpackState() const { return unpackState_.load(std::memory_order_acquire); }

  // The most severe status the jobs reported while it waited (a later one of the same level wins);
  // CANCEL with an empty text after a stop request. Waits until no work remains; after ERROR or
  // CANCEL it cancels every job and returns once none runs. With returnWhenBelowLowLimit it also
  // returns, popping nothing, as soon as the fullest pool holds no more than the low limit.
  // Blocks between polls; woken by a finished job, a reported status or a stop request.
  InstallerStatus WaitForJobs(bool returnWhenBelowLowLimit);
  // As WaitForJobs(false), but also returns, popping nothing, as soon as a graph of these bytes
  // may be admitted (InstallerJobController::CanAdmit). When no work remains it returns whatever
  // the budget says: bytes still counted then are held outside the pools, and waiting for them
  // would never end.
  InstallerStatus WaitForRoom(uint64_t bytes);
  // Cancels every job, waits until none runs, then discards every queued status.
  void ClearStatusQueue();
  static void DrainStatusQueue(JobStatusQueue& queue) { queue.Clear(); }

  // Setters of the install request and run (install thread, request, unpack thread).
  void SetBusy(bool value) { busy_.store(value, std::memory_order_release); }
  // The request has handed over to the install thread (set just before it starts). The busy flag
  // also covers the request's sheets; both together say that the install thread runs.
  void SetInstallStarted(bool value) { installStarted_.store(value, std::memory_order_release); }
  bool IsInstallStarted() const { return installStarted_.load(std::memory_order_acquire); }
  void SetJobsRunning(bool value) { jobsRunning_.store(value, std::memory_order_release); }
  void SetSucceeded(bool value) { succeeded_.store(value, std::memory_order_release); }
  bool HasSucceeded() const { return succeeded_.load(std::memory_order_acquire); }
  void SetPastPointOfNoReturn(bool value) { pastPointOfNoReturn_.store(value, std::memory_order_release); }
  bool IsPastPointOfNoReturn() const { return pastPointOfNoReturn_.load(std::memory_order_acquire); }
  void SetUnpackState(int32_t state) { unpackState_.store(state, std::memory_order_release); }
  void SetEULAAgreed(bool value) { eulaAgreed_.store(value, std::memory_order_release); }
  bool IsEULAAgreed() const { return eulaAgreed_.load(std::memory_order_acquire); }
  void SetErrorSheetOpen(bool value) { errorSheetOpen_.store(value, std::memory_order_release); }
  bool IsErrorSheetOpen() const { return errorSheetOpen_.load(std::memory_order_acquire); }
  void SetSoundsMuted(bool value) { soundsMuted_.store(value, std::memory_order_release); }
  bool AreSoundsMuted() const { return soundsMuted_.load(std::memory_order_acquire); }
  void SetModalFolderChoice(bool value) { modalFolderChoice_.store(value, std::memory_order_release); }
  bool IsModalFolderChoice() const { return modalFolderChoice_.load(std::memory_order_acquire); }
  // Quiet: the error sheet shows nothing and answers what it has (nothing in this program sets it).
  void SetQuiet(bool value) { quiet_.store(value, std::memory_order_release); }
  bool IsQuiet() const { return quiet_.load(std::memory_order_acquire); }

  // Agent forwarding. The link is owned; it is closed and deleted with the engine. Attach it
  // before other threads use the engine (start-up). Progress goes as percent x 10000 (millionths
  // with the display's total of 1,000,000); a text goes with code 0, flag false and no action.
  void AttachAgentLink(std::unique_ptr<AgentLink> link, bool active);
  bool IsAgentLinkActive() const { return agentLinkActive_.load(std::memory_order_acquire); }
  void ReportProgressToAgent(int32_t percent, int32_t total);
  void ReportMessageToAgent(const char* text);
  // The error sheet's text to the agent, and the closing question; false without an active link.
  bool SendTextToAgent(const char* text, uint32_t code, bool flag);
  bool AskAgent(bool flag);
  // The link's send failed and its connection is gone: the link is marked disconnected and the
  // install stops (as Stop). Ignored past the point of no return.
  void OnAgentLinkLost();

  // The number value "Logging" of "Corvanta Downloader" for the current user, read once; 0 when it
  // cannot be read. A stored -1 is read again on every call.
  int32_t IsLoggingEnabled();

  // The wait between polls of the job controller; a finished job, a reported status or a stop
  // request ends it early, so it only bounds a wake-up that nothing signals.
  void SetPollSliceNs(int64_t ns) { pollSliceNs_ = ns; }

 private:
  enum class Until { kDone, kBelowLowLimit, kRoom };
  InstallerStatus Wait(Until until, uint64_t bytes);
  InstallerJobController& Controller();

  InstallerJobController* controller_;  // null: the process's controller
  std::unique_ptr<EngineFileList> fileList_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> eulaAgreed_{false};
  std::atomic<bool> errorSheetOpen_{false};
  std::atomic<bool> busy_{false};
  std::atomic<bool> installStarted_{false};
  std::atomic<bool> jobsRunning_{false};
  std::atomic<bool> succeeded_{false};
  std::atomic<bool> pastPointOfNoReturn_{false};
  std::atomic<int32_t> unpackState_{0};
  std::atomic<bool> soundsMuted_{false};
  std::atomic<bool> modalFolderChoice_{false};
  std::atomic<bool> quiet_{false};
  std::unique_ptr<AgentLink> agentLink_;
  std::atomic<bool> agentLinkActive_{false};
  std::atomic<int32_t> loggingEnabled_{-1};
  int64_t pollSliceNs_ = kDefaultPollSliceNs;

 public:
  static constexpr int64_t kDefaultPollSliceNs = 250000000;  // 250 ms
};

// The process's engine.
InstallerEngine& GetInstallerEngine();

// The foundation's view of the engine (unpack state, message-sheet flag, stop request, agent
// link); start-up installs it with SetEngineService.
class InstallerEngineService : public EngineService {
 public:
  int32_t GetUnpackState() override { return GetInstallerEngine().GetUnpackState(); }
  bool GetMessageSheetFlag() override { return GetInstallerEngine().IsErrorSheetOpen(); }
  void SetMessageSheetFlag(bool up) override { GetInstallerEngine().SetErrorSheetOpen(up); }
  bool IsStopRequested() override { return GetInstallerEngine().IsStopRequested(); }
  bool IsAgentLinkActive() override { return GetInstallerEngine().IsAgentLinkActive(); }
  void ReportProgressToAgent(int32_t percent, int32_t total) override {
    GetInstallerEngine().ReportProgressToAgent(percent, total);
  }
  void ReportMessageToAgent(const char* text) override { GetInstallerEngine().ReportMessageToAgent(text); }
  bool SendTextToAgent(const char* text, uint32_t code, bool flag) override {
    return GetInstallerEngine().SendTextToAgent(text, code, flag);
  }
  bool AskAgent(bool flag) override { return GetInstallerEngine().AskAgent(flag); }
};
// Installs the hooks of the subsystems above (not owned); null puts the defaults back.
void SetEngineHooks(EngineHooks* hooks);
EngineHooks& GetEngineHooks();

// level > WARNING: ERROR or CANCEL.
inline bool IsError(const InstallerStatus& status) { return status.level > InstallerStatus::kWarning; }
// {CANCEL, message, no action}.
InstallerStatus MakeCancel(const std::string& message);

}  // namespace Corvanta::Installer
