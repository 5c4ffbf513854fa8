// A file list installed the way the install run does it, for the tests and benchmarks that check
// or time what an install writes: the document is read by the real parser with every operation
// class of the installer registered, then taken through validation, the disk-space estimate and
// check, the conflict check, the pre-creation of the new files, preflight, execution (with its
// waits for the jobs), the commit and postflight. Every phase runs on the calling thread.
//
// One object at a time: it takes over the process's installer state, engine, conflict record and
// start-up service while it lives and puts them back to their defaults when it goes.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Test {

class FileListInstall {
 public:
  // installFolder: where <target location="user"> points; installerFolder: where <archive
  // origin="installer"> finds its archives. Both '/' paths of existing folders.
  FileListInstall(const std::string& installFolder, const std::string& installerFolder);
  ~FileListInstall();
  FileListInstall(const FileListInstall&) = delete;
  FileListInstall& operator=(const FileListInstall&) = delete;

  // The parser's result for the document.
  Installer::InstallerStatus Load(const std::string& document);
  // Every step in order; false at the first step that stopped (FailedStep names it). A failure
  // before the commit takes back what the pre-creation made, as the install run's rollback does.
  [[nodiscard]] bool Run();

  // "" after a complete run, else "validating", "disk space", "conflict check", "pre-creation",
  // "preflight", "execute", "commit" or "postflight".
  const std::string& FailedStep() const { return failedStep_; }
  // Every WARNING and ERROR the phases and the record reported, in order.
  const std::vector<Installer::InstallerStatus>& Collected() const { return collected_; }
  // The list's total disk-space estimate, known after the disk-space step.
  int64_t DiskSpace() const { return list_.GetTotalDiskSpace(); }
  Installer::FileOperationList& List() { return list_; }
  // The collected results as lines, for failure messages.
  std::string Report() const;
  // The wall time of each step that ran, in order: where an install spends its time.
  struct StepTime {
    const char* step;
    double seconds;
  };
  const std::vector<StepTime>& StepTimes() const { return stepTimes_; }

 private:
  bool Fail(const char* step);
  // Runs the step, timing it; false when it stopped.
  template <class Step>
  bool Timed(const char* name, Step step);

  std::string installFolder_;
  Installer::FileOperationList list_;
  std::vector<Installer::InstallerStatus> collected_;
  std::string failedStep_;
  std::vector<StepTime> stepTimes_;
  bool created_ = false;
  bool committed_ = false;
  int32_t previousLowLimit_ = 0;  // the controller's queue limits before this object set its own
  int32_t previousHighLimit_ = 0;
};

template <class Step>
bool FileListInstall::Timed(const char* name, Step step) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = step();
  stepTimes_.push_back({name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()});
  return ok || Fail(name);
}

}  // namespace Corvanta::Test
