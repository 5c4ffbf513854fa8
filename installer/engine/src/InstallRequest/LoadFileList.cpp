// The load of the installer file list: from a file the installer trusts, else from the main UI
// data archive; then its validation and sizing, each failure reported here.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Engine/InstallRequest.h"
#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/Engine/Test/InstallRequestTesting.h"
#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "InstallRun/InstallRunInternal.h"

namespace Corvanta::Installer {
namespace {

constexpr char kFileListName[] = "InstallerFileList.xml";
constexpr char kFileListMember[] = "InstallCD\\InstallerFileList\\InstallerFileList.xml";
// The developers' setting that lets a file list beside the installer replace the product's own.
constexpr char kLooseFileListSetting[] = "CORVANTA_LOOSE_FILE_LIST";

std::string fileListMember;  // main thread only; empty until the first archive load fixes it

bool LooseFileListAllowed() {
  const char* value = std::getenv(kLooseFileListSetting);
  return value && std::strcmp(value, "1") == 0;
}

// The file list on disk that may be loaded: one in this run's temporary data folder, which only
// the installer writes (extracted from its own archive), or, with the developers' setting only, a
// loose one beside the installer. Anyone who can write next to the installer could otherwise
// choose what it installs. A language's file comes before the plain one; "" when there is none.
std::string TrustedFileListPath() {
  std::vector<std::string> folders;
  if (LooseFileListAllowed() && !GetLaunchDirectory().empty()) folders.push_back(GetLaunchDirectory());
  if (const std::string& temp = GetTempDataFolder(); !temp.empty()) folders.push_back(PathToPosix(temp));
  const std::string language = InstallerGetLanguage();
  for (const std::string& folder : folders)
    for (const std::string& candidate : {folder + language + "/" + kFileListName, folder + kFileListName})
      if (File::IsFile(candidate.c_str())) return candidate;
  return "";
}

InstallerStatus ReportLoadFailure(const InstallerStatus& result) {
  Internal::PlayFailureSound();
  (void)Internal::ShowWithOK({result}, "{InstallerCouldntInitialize}");
  (void)OnInstallFinished();
  return result;
}

InstallerStatus LoadFromArchive(FileOperationList& list) {
  VRKArchive archive;
  InstallerStatus result;
  result.Assign(OpenUIDataArchives(archive, kUIArchiveMain, 0));
  if (IsError(result)) return result;
  if (fileListMember.empty())
    fileListMember = Symbols.HasSymbol("InstallerFileListPath") ? Symbols.Expand("{InstallerFileListPath}")
                                                                 : std::string(kFileListMember);
  result.Assign(FileListParser::LoadFromArchive(archive.GetHandle(), fileListMember.c_str(), list));
  (void)archive.Close();  // only read from: nothing of it can be lost
  return result;
}

// The phases that judge a loaded list, shown and ended as one.
InstallerStatus CancelChecks(const std::vector<InstallerStatus>& messages) {
  if (!messages.empty()) {
    Internal::PlayFailureSound();
    (void)Internal::ShowWithOK(messages, "{InstallerCouldntInitialize}");
  }
  (void)OnInstallFinished();
  return MakeCancel("");
}

}  // namespace

InstallerStatus LoadFileList() {
  FileOperationList& list = GetFileOperationList();
  InstallerState& state = GetInstallerState();
  if (!list.IsEmpty()) {
    list.Clear();
    (void)state.ClearReuseArchives();  // the parser declares them again; a failed close changes nothing here
  }

  // The lookup extracts the product's data file when its archive has one; which copy on disk may
  // be loaded is decided here, not by the lookup's order.
  InstallerStatus result;
  (void)ResolveDataPath(kFileListName, result, true);
  if (result.level == InstallerStatus::kCancel) return ReportLoadFailure(result);
  const std::string path = TrustedFileListPath();
  if (!path.empty()) {
    result.Assign(FileListParser::LoadFromFile(path.c_str(), list));
  } else {
    result = LoadFromArchive(list);
  }
  if (IsError(result)) return ReportLoadFailure(result);

  state.uninstallLines.clear();
  std::vector<InstallerStatus> messages;
  if (!list.Validate(messages)) return CancelChecks(messages);
  if (!list.CalculateDiskSpaceAndInstallDurations(messages)) return CancelChecks(messages);
  if (result.level >= InstallerStatus::kWarning) messages.push_back(result);
  if (!messages.empty()) {
    const int32_t answer =
        ShowMessages(messages, Internal::Localized("{ConflictWarning}").c_str(), Internal::Localized("{Install}").c_str(),
                     Internal::Localized("{Cancel}").c_str(), SheetPresenter::kFirstButton);
    if (answer == SheetPresenter::kSecondButton) {
      Internal::PlayFailureSound();
      (void)OnInstallFinished();
      return MakeCancel("");
    }
  }
  return result;
}

namespace Testing {
void ForgetFileListMemberName() { fileListMember.clear(); }
}  // namespace Testing

}  // namespace Corvanta::Installer
