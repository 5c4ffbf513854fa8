// FileOperationList: the operations of the loaded file list in document order, owned, and the six
// phases that run them. The engine holds the one list of the process.
//
// No lock: the main thread builds the list and runs the first three phases, the install thread the
// last three; the engine never lets the two overlap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Corvanta/Installer/FileList/FileOperation.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Installer {

class FileOperationList : public EngineFileList {
 public:
  FileOperationList() = default;
  ~FileOperationList() override;
  FileOperationList(const FileOperationList&) = delete;
  FileOperationList& operator=(const FileOperationList&) = delete;

  // Takes ownership; null is ignored.
  void Add(FileOperation* operation);
  bool IsEmpty() const { return operations_.empty(); }
  // Deletes the operations first to last; the total disk space becomes 0.
  void Clear() override;
  int64_t GetTotalDiskSpace() const { return totalDiskSpace_; }
  size_t GetCount() const { return operations_.size(); }
  FileOperation* GetOperation(size_t index) const { return operations_[index].get(); }

  // The phases. Each appends every WARNING and every ERROR it met (after the non-fatal rule) to
  // collected, and returns true when every operation ran and the final wait for the jobs was
  // tolerated; every scope is closed on return.
  [[nodiscard]] bool Validate(std::vector<InstallerStatus>& collected);
  // Also sums the disk space and scales the weights to a sum of 1 when it returns true.
  [[nodiscard]] bool CalculateDiskSpaceAndInstallDurations(std::vector<InstallerStatus>& collected);
  [[nodiscard]] bool CheckForConflicts(std::vector<InstallerStatus>& collected);
  [[nodiscard]] bool Preflight(std::vector<InstallerStatus>& collected);
  [[nodiscard]] bool Execute(std::vector<InstallerStatus>& collected);
  [[nodiscard]] bool Postflight(std::vector<InstallerStatus>& collected);

 private:
  using Step = InstallerStatus (*)(FileOperation& operation);
  bool RunPhase(const char* name, Step step, std::vector<InstallerStatus>& collected);
  // The one rule for every result of a phase: a pending stop turns it into CANCEL, the non-fatal
  // block turns an ERROR into a MESSAGE, WARNING and ERROR are collected, every text is logged.
  static bool HandleStatus(InstallerStatus& status, std::vector<InstallerStatus>& collected, bool& stopped);
  static InstallerStatus ExecuteOperation(FileOperation& operation);
  static bool StopPhase();
  void ScaleWeights();

  std::vector<std::unique_ptr<FileOperation>> operations_;
  int64_t totalDiskSpace_ = 0;
};

// The process's list: the one the engine holds, handed to the engine on first use (main thread),
// so that the engine's reset and release delete its operations.
FileOperationList& GetFileOperationList();

}  // namespace Corvanta::Installer
