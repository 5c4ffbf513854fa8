// What the installer's start-up and finishing steps do with the foundation, on the demo product.
#include "DemoFoundation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Conditions.h"
#include "Corvanta/Installer/Extraction.h"
#include "Corvanta/Installer/FileListParser.h"
#include "Corvanta/Installer/InstallLog.h"
#include "Corvanta/Installer/Messages.h"
#include "Corvanta/Installer/OSServices.h"
#include "Corvanta/Installer/Options.h"
#include "Corvanta/Installer/Paths.h"
#include "Corvanta/Installer/Registry.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/Symbols.h"
#include "Corvanta/Installer/VRK.h"
#include "Corvanta/Installer/Version.h"
#include "PackJobs.h"
#include "VrkPack.h"

namespace Demo {
namespace {
using Corvanta::Installer::InstallerStatus;
namespace Installer = Corvanta::Installer;

constexpr const char* kUIDataName = "UIData.vrk";  // the name ProductData.xml gives it
constexpr const char* kFileListName = "InstallerFileList.xml";

bool Failed(const InstallerStatus& status) { return status.level >= InstallerStatus::kError; }

void Show(const InstallerStatus& status) {
  (void)Installer::ShowMessages({status}, "The demo installer stopped", "Quit", nullptr, 1);
}

std::string ProductName() { return Installer::InstallerProductData.Expand("{DisplayProductName}"); }
}  // namespace

bool ParseInstallerOptions(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"corvanta-installer"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  InstallerStatus status = Installer::InstallerParseCommandLine(int(argv.size()), argv.data());
  if (Failed(status)) {
    Show(status);
    return false;
  }
  return true;
}

InstallerRun::InstallerRun(std::string target) : target_(std::move(target)) {
  // The preference files and the shared folder of the registry emulation go below the install
  // folder, so that a demo run never touches the user's own. The registry looks its folders up
  // once, on first use, which comes later.
  setenv("CORVANTA_HOME", (target_ + "/Home").c_str(), 1);
  setenv("CORVANTA_SHARED_DIR", (target_ + "/Shared").c_str(), 1);
  state_.folder = Installer::StringEnsureTrailingChar(Installer::PathToWindows(target_), '\\');
  Installer::SetInstallerStateService(&state_);
  Installer::SetDataFileLocator(&locator_);
}

InstallerRun::~InstallerRun() {
  Sweep();
  Installer::DataFileMap::Destroy();
  Installer::SetDataFileLocator(nullptr);
  Installer::SetInstallerStateService(nullptr);
}

int InstallerRun::Fail(const InstallerStatus& status, const char* step) {
  InstallerStatus shown = status;
  if (shown.message.empty()) shown.message = step;
  shown.level = std::max<int32_t>(shown.level, InstallerStatus::kError);
  std::fprintf(stderr, "demo: %s\n", step);
  Show(shown);
  return 1;
}

void InstallerRun::Step(const char* verb, const std::string& text) {
  PrintLine("%-8s %s", verb, text.c_str());
  Installer::GetInstallLog().AppendLogLine(text);
}

void InstallerRun::Note(const std::string& line) { Installer::GetInstallLog().AppendLogLine(line); }

int InstallerRun::CheckFileList(const std::string& archivePath) {
  Installer::VRKArchive archive;
  InstallerStatus status = archive.Open(archivePath.c_str(), Installer::kUIArchivePriority, 0);
  if (Failed(status)) return Fail(status, "cannot open the UI data archive");
  const std::string member = Installer::FindInstallCDDataFile(archive.GetHandle(), kFileListName);
  Installer::FileOperationList& list = Installer::GetFileOperationList();
  list.Clear();
  status = Installer::FileListParser::LoadFromArchive(archive.GetHandle(), member.empty() ? kFileListName : member.c_str(),
                                                      list);
  if (Failed(status)) return Fail(status, "cannot load the install script");
  if (InstallerStatus closed = archive.Close(); Failed(closed)) return Fail(closed, "cannot close the UI data archive");

  // The checks of the script; the phases after them need the operations that do the work.
  std::vector<InstallerStatus> collected;
  if (status.level == InstallerStatus::kWarning) collected.push_back(status);
  bool checked = list.Validate(collected) && list.CalculateDiskSpaceAndInstallDurations(collected);
  if (!checked) {
    auto error = std::find_if(collected.begin(), collected.end(),
                              [](const InstallerStatus& s) { return s.level >= InstallerStatus::kError; });
    return Fail(error != collected.end() ? *error : InstallerStatus::MakeError("the install script was stopped"),
                "the install script failed its checks");
  }
  size_t warnings = size_t(std::count_if(collected.begin(), collected.end(),
                                         [](const InstallerStatus& s) { return s.level == InstallerStatus::kWarning; }));
  Step("filelist", std::to_string(list.GetCount()) + " operations from " + kFileListName + ", validated and measured: " +
                       std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings"));
  return 0;
}

int InstallerRun::Start(const std::string& uiData, uint64_t required) {
  std::vector<std::string> given;
  for (int32_t number = 0; number < Installer::kOptionCount; ++number)
    if (std::string value = Installer::InstallerGetOption(number); !value.empty())
      given.push_back(std::to_string(number) + "=\"" + value + "\"");
  std::string list;
  for (const std::string& option : given) list += (list.empty() ? "" : ", ") + option;
  PrintLine("options  %s", given.empty() ? "no installer options" : list.c_str());

  // The UI data archive lies beside the installer, where the product data says to find it.
  const std::string archivePath = target_ + "/" + kUIDataName;
  DemoTools::VrkPack::PackSummary summary;
  std::string error;
  if (!DemoTools::VrkPack::PackFolder(uiData, archivePath, DemoTools::VrkPack::Settings{}, true, &summary, &error))
    return Fail(InstallerStatus::MakeError(error), "cannot pack the UI data archive");
  PrintLine("uidata   packed %zu data files into %s (%llu bytes)", summary.files, kUIDataName,
              (unsigned long long)summary.archiveSize);

  // The product data comes straight out of the archive, as from the bootstrap archive.
  {
    Installer::VRKArchive archive;
    InstallerStatus status = archive.Open(archivePath.c_str(), Installer::kUIArchivePriority, 0);
    if (Failed(status)) return Fail(status, "cannot open the UI data archive");
    Installer::SymbolTableParser parser(Installer::InstallerProductData, "product_data", true);
    status = parser.LoadFromPath(archive.GetHandle(), "ProductData.xml", false);
    if (Failed(status)) return Fail(status, "cannot load the product data");
    if (InstallerStatus closed = archive.Close(); Failed(closed)) return Fail(closed, "cannot close the UI data archive");
  }
  // The system conditions weigh the computer against the product data's needs, so they wait for it.
  Installer::TheConditions.ComputeSystemConditions();

  // The texts are extracted into the temporary data folder and loaded from there.
  tempMade_ = true;
  if (InstallerStatus status = Installer::RequireTempDataFolder(); Failed(status))
    return Fail(status, "cannot create the temporary data folder");
  InstallerStatus status;
  const std::string texts = Installer::ResolveDataPath("Localization.xml", status, true);
  if (Failed(status)) return Fail(status, "cannot extract the texts");
  Installer::SymbolTableParser parser(Installer::InstallerLocalization, "localization", true);
  status = parser.LoadFromFile(texts.c_str());
  if (Failed(status)) return Fail(status, "cannot load the texts");
  PrintLine("texts    %s, extracted to %s", ProductName().c_str(), texts.c_str());
  // The log writes the product's name right before the lines: an empty first line gives the
  // name a line of its own.
  Installer::GetInstallLog().AppendLogLine("");
  Step("welcome", Installer::FormatLocalizedString("{Welcome%s}", ProductName().c_str()));
  if (int failed = CheckFileList(archivePath)) return failed;

  status = Installer::InstallerCanInstallToPath(target_.c_str());
  status.Merge(Installer::CheckFreeDiskSpace(target_.c_str(), ProductName().c_str(), "{NotEnoughSpace%s%s%s}", required));
  if (Failed(status)) return Fail(status, "the target folder cannot take the install");
  const std::string nearest = Installer::GetNearestExistingFolder(target_.c_str());
  Step("target", "the install folder " + target_ + " is accepted: " +
                     Installer::FormatByteSize(Corvanta::File::GetFreeSpace(Installer::PathToPosix(nearest).c_str()), false) +
                     " free, " + Installer::FormatByteSize(required, false) + " needed");

  const std::string earlier =
      Installer::ReadRegistryPathFromSpecAnyRoot(Installer::InstallerProductData.Expand("{OriginalInstallPathRegistryKey}").c_str());
  Step("earlier", earlier.empty() ? std::string("no earlier install") : "an earlier install in " + earlier);

  // Earlier runs' lines follow this run's in the log; a log that cannot be read is started anew.
  const std::string log = Installer::GetLogFileName();
  if (!log.empty()) (void)Installer::GetInstallLog().ReadExistingInstallLog(log);
  return 0;
}

int InstallerRun::Finish(const std::string& bundle) {
  Installer::Version::FileVersion version;
  if (!Installer::Version::FileVersion::ReadFromBundle(bundle, &version))
    return Fail(InstallerStatus::MakeError("The version of " + bundle + " cannot be read."), "cannot read the game's version");
  Step("version", "the game is version " + version.ToString());

  // A shortcut never stops an install: a failure is a warning that the log keeps.
  const std::string shortcut = target_ + "/" + ProductName();
  InstallerStatus status = Installer::InstallerCreateShortcut(bundle.c_str(), shortcut.c_str());
  if (status.level >= InstallerStatus::kWarning) {
    std::fprintf(stderr, "demo: %s\n", status.message.c_str());
    Installer::GetInstallLog().LogStatus(status);
  } else {
    Step("shortcut", shortcut + " -> " + bundle);
  }

  auto [key, value] = Installer::SplitRegistryValueSpec(
      Installer::InstallerProductData.Expand("{OriginalInstallPathRegistryKey}").c_str());
  if (!Installer::SRegSaveString(key.c_str(), value.c_str(), Installer::kRegistryRootCurrentUser, state_.folder.c_str()) ||
      !Installer::SRegFlush())
    return Fail(InstallerStatus::MakeError("The install folder cannot be recorded."), "cannot record the install folder");
  // Read back from the file: the flush emptied the table in memory.
  const std::string recorded =
      Installer::ReadRegistryPath(key.c_str(), value.c_str(), Installer::kRegistryRootCurrentUser);
  if (recorded != state_.folder)
    return Fail(InstallerStatus::MakeError("The recorded install folder reads back as \"" + recorded + "\"."),
                "the install folder was not recorded");
  Step("registry", key + "\\" + value + " = " + recorded);

  const std::string finished = Installer::FormatLocalizedString("{InstallFinished%s}", ProductName().c_str());
  Installer::GetInstallLog().AppendLogLine(finished);
  const std::string log = Installer::GetLogFileName();
  status = Installer::GetInstallLog().WriteInstallLog(log);
  Installer::GetInstallLog().ClearInstallLog();
  if (Failed(status)) return Fail(status, "cannot write the install log");
  PrintLine("log      %s", log.c_str());
  PrintLine("finished %s", finished.c_str());
  return 0;
}

// As the installer quits: everything in the temporary data folder goes, files first, then the
// folders deepest first, the folder itself last.
void InstallerRun::Sweep() {
  if (!tempMade_) return;
  const std::string& temp = Installer::GetTempDataFolder();
  if (temp.empty()) return;
  std::vector<std::string> files, folders;
  // A walk cut short lists less; what it missed keeps the folder, which the check below reports.
  (void)Installer::CollectFolderTree(temp, &files, &folders, 32);
  for (const std::string& file : files) (void)Installer::InstallerDeleteAtExit(file.c_str());
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) (void)Installer::InstallerDeleteAtExit(it->c_str());
  (void)Installer::InstallerDeleteAtExit(temp.c_str());
  Installer::InstallerProcessDeleteAtExitList();
  const std::string posix = Installer::PathToPosix(temp);
  if (Corvanta::File::IsDirectory(posix.c_str()))
    std::fprintf(stderr, "demo: the temporary data folder %s could not be removed\n", posix.c_str());
  else
    PrintLine("swept    the temporary data folder and the %zu files in it", files.size());
}

}  // namespace Demo
