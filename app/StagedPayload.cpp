#include "StagedPayload.h"

#include <utility>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/Installer/CommitJournal.h"
#include "Corvanta/Installer/ConflictManager.h"
#include "Corvanta/Installer/ConflictResolution.h"
#include "Corvanta/Installer/Engine.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/UninstallInfo.h"

namespace Demo {
namespace {

using Corvanta::Installer::ConflictManager;
using Corvanta::Installer::InstallerStatus;

constexpr uint32_t kPass = 1;

// The most severe of the results, the last among equals.
InstallerStatus Worst(const std::vector<InstallerStatus>& collected) {
  InstallerStatus worst;
  for (const InstallerStatus& status : collected) worst.Merge(status);
  return worst;
}

}  // namespace

StagedPayload::StagedPayload(std::string final) : final_(std::move(final)) {}

StagedPayload::~StagedPayload() {
  if (!begun_ || committed_) return;
  std::vector<InstallerStatus> collected;
  ConflictManager::Get().UncreateAllObjects(collected);
  ConflictManager::Get().Reset();
}

InstallerStatus StagedPayload::Begin() {
  const std::string folder = final_.substr(0, final_.rfind('/'));
  InstallerStatus status = Corvanta::Installer::RecoverUnfinishedCommit(folder);
  if (Corvanta::Installer::IsError(status)) return status;
  ConflictManager& manager = ConflictManager::Get();
  manager.Reset();
  const std::string key = Corvanta::Installer::PathToWindows(final_);
  status.Merge(manager.AddFile(kPass, key.c_str(), &Corvanta::Installer::UninstallInfo::kNormal,
                               Corvanta::Installer::ConflictResolution::kReplace, false));
  if (Corvanta::Installer::IsError(status)) return status;
  begun_ = true;
  std::vector<InstallerStatus> collected;
  if (!manager.CreateAllObjects(collected)) return Worst(collected);
  staged_ = Corvanta::Installer::PathToPosix(manager.GetPathAtPass(kPass, key.c_str()));
  // The archive library makes its file itself, exclusively: the empty file that holds the
  // temporary name makes way for it.
  if (!Corvanta::File::Delete(staged_.c_str()))
    return InstallerStatus::MakeError("cannot prepare the temporary archive " + staged_);
  return status;
}

InstallerStatus StagedPayload::Commit() {
  ConflictManager& manager = ConflictManager::Get();
  std::vector<InstallerStatus> collected;
  // A false commit has been undone already; the destructor's rollback removes the temporary.
  if (!manager.ResolveConflicts(collected)) return Worst(collected);
  committed_ = true;
  manager.WriteReport();
  manager.Reset();
  return Worst(collected);
}

}  // namespace Demo
