#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Engine/EngineServices.h"
#include "Corvanta/Installer/Engine/Replacement.h"
#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Engine/StatusLink.h"
#include "Corvanta/Installer/Engine/UsageReport.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Network/Streaming.h"
#include "Corvanta/System.h"
#include "Corvanta/Thread.h"
#include "StartUp/StartUpInternal.h"

namespace Corvanta::Installer {
namespace {

using StartUp::ShowFailure;
using StartUp::ShowLocalizedFailure;

InstallerStatus Message(const std::string& text) {
  return InstallerStatus(InstallerStatus::kMessage, text, InstallerStatus::NoAction);
}

// The real path of a folder ('/' form, no trailing '/'); "" when it does not exist.
std::string RealFolder(const std::string& folder) {
  char* real = ::realpath(PathToPosix(folder).c_str(), nullptr);
  if (!real) return "";
  std::string path = real;
  std::free(real);
  return path;
}

// Everything up to and including the last separator of either kind.
std::string FolderPart(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

// The folders of earlier bootstrap copies beside the one the installer runs from go at exit.
void CollectStaleBootstrapCopies(const std::string& launchFolder) {
  if (launchFolder.find(kBootstrapFolderPrefix) == std::string::npos) return;
  const std::string parent = FolderPart(PathTrimTrailingSeparators(launchFolder));
  if (parent.empty()) return;
  // Real paths: the deletion at exit enters no link, and the comparison with the launch folder
  // must not be fooled by a second name of it.
  const std::string realParent = RealFolder(parent);
  std::string realLaunch = RealFolder(launchFolder);
  if (realParent.empty() || realLaunch.empty()) return;
  realLaunch += '/';
  (void)File::EnumerateDirectory(realParent.c_str(), &realLaunch, CollectStaleBootstrapFolders, true);
}

// A file load's check of the localised rows: WARNING or worse is shown; false when it is worse.
bool CheckLoad(const InstallerStatus& status, const char* fileName) {
  if (status.level < InstallerStatus::kWarning) return true;
  ShowLocalizedFailure({Message(FormatLocalizedString("{ErrorReading%s}", fileName)), status});
  return status.level <= InstallerStatus::kWarning;
}

// The check of the page steps: the step's own status.
bool CheckStep(const InstallerStatus& status) {
  if (status.level < InstallerStatus::kWarning) return true;
  ShowLocalizedFailure({status});
  return status.level <= InstallerStatus::kWarning;
}

// The value read as an unsigned number with base 0; no number reads as 0, a larger one as the
// largest 32-bit number.
uint64_t ReadUIRequiredSpace(const std::string& text) {
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 0);
  if (errno == ERANGE || value > 0xFFFFFFFFull) return 0xFFFFFFFFull;
  return value;
}

class StartUpRun {
 public:
  bool Run();

 private:
  bool ParseArguments();
  void FindFolders();
  bool StartStreaming();
  bool LoadProductFiles();
  bool CheckTemporarySpace();
  bool ChooseAutostartFolder();
  bool LoadPageFiles();

  VRKArchive archive_;
  std::string archiveName_;
  InstallerStatus status_;  // each load's result in turn, assigned, not merged
  std::string bootstrapFolder_;
};

bool StartUpRun::ParseArguments() {
  System::ArgumentList arguments;
  System::GetArguments(&arguments);
  const InstallerStatus parsed =
      InstallerParseCommandLine(int(arguments.pointers.size()), arguments.pointers.data());
  if (parsed.level <= InstallerStatus::kWarning) return true;
  // An option the parser rejected would leave the options after it unread.
  ShowFailure({parsed}, StartUp::kUnableToStartUp, StartUp::kOK);
  return false;
}

void StartUpRun::FindFolders() {
  const std::string mainBundle = StartUp::MainBundlePath();
  SetLaunchDirectory(FolderPart(mainBundle).c_str());

  const std::string option = InstallerGetOption(kOptionPath);
  const std::string bundle = !option.empty() && File::GetFileType(option.c_str()) != 0 ? option : mainBundle;
  SetBundlePath(bundle.c_str());

  CollectStaleBootstrapCopies(GetLaunchDirectoryText());

  const std::string tomes = InstallerGetOption(kOptionTomes);
  bootstrapFolder_ = StringEnsureTrailingChar(PathToWindows(tomes.empty() ? FolderPart(bundle) : tomes), '\\');
  SetBootstrapPath(bootstrapFolder_.c_str());
}

// With the setting, the archives the manifest names may be streamed: on before any archive opens.
bool StartUpRun::StartStreaming() {
  bool started = false;
  std::string error;
  if (Streaming::StartStreamingFromSettings(PathToPosix(bootstrapFolder_).c_str(), &started, &error)) return true;
  ShowFailure({InstallerStatus::MakeError("Streaming could not be switched on: " + error + ".")},
              StartUp::kUnableToStartUp, StartUp::kOK);
  return false;
}

bool StartUpRun::LoadProductFiles() {
  const ArchiveHandle archive = archive_.GetHandle();
  const InstallerStatus defs =
      StartUp::LoadDataFile(InstallerProductDefs, "product_defs", true, 0, archive, "ProductDefs.xml", false);
  status_.Assign(defs);
  // The product code, the locale and the product's folders in the archive come from here: without
  // them every later step would work on the wrong product.
  if (defs.level >= InstallerStatus::kWarning) {
    ShowFailure({InstallerStatus::MakeError("The file \"ProductDefs.xml\" could not be loaded."), defs},
                StartUp::kUnableToStartUp, StartUp::kOK);
    if (defs.level > InstallerStatus::kWarning) return false;
  }

  std::string productCode = InstallerGetOption(kOptionProductCode);
  if (productCode.empty() && InstallerProductDefs.HasSymbol("ProductCode"))
    productCode = InstallerProductDefs.Expand("{ProductCode}");
  if (!productCode.empty()) Symbols.SetDefault("ProductCode", productCode.c_str());

  const InstallerStatus localization = StartUp::LoadDataFile(
      InstallerLocalization, "localization", true, kOptionExternalLocalizationXml, archive, "Localization.xml", false);
  status_.Assign(localization);
  if (localization.level >= InstallerStatus::kWarning) {
    ShowFailure({InstallerStatus::MakeError("The file \"Localization.xml\" could not be loaded.")},
                StartUp::kUnableToStartUp, StartUp::kOK);
    if (localization.level > InstallerStatus::kWarning) return false;
  }
  localizeMenus();

  status_.Assign(StartUp::LoadDataFile(InstallerProductData, "product_data", true, kOptionExternalProductVariantXml,
                                       archive, "ProductVariant.xml", true));
  if (!CheckLoad(status_, "ProductVariant.xml")) return false;

  status_.Assign(StartUp::LoadDataFile(InstallerProductData, "product_data", false, kOptionExternalProductDataXml,
                                       archive, "ProductData.xml", false));
  InstallerState& state = GetInstallerState();
  InstallerStatus location = InstallerStatus::OK;
  state.installFolder = GetInstallLocation(&location);
  state.uninstallRegistryKey = InstallerGetUninstallFolder();
  // A product folder name that leads outside its base folder stops the run before anything is done.
  return CheckLoad(status_, "ProductData.xml") && CheckStep(location);
}

bool StartUpRun::CheckTemporarySpace() {
  if (!InstallerProductData.HasSymbol("UIRequiredSpace")) return true;
  const uint64_t required = ReadUIRequiredSpace(InstallerProductData.Expand("{UIRequiredSpace}"));
  const std::string& temp = GetTempDataFolder();
  if (temp.empty()) {
    ShowLocalizedFailure({RequireTempDataFolder()});
    return false;
  }
  const uint64_t free = File::GetFreeSpace(PathToPosix(temp).c_str());
  if (required < free) return true;
  InstallerStatus::Action action{InstallerStatus::kActionLackOfSpace,
                                 Text::String(std::to_string(static_cast<long long>(required - free)).c_str())};
  const std::string product = InstallerProductData.Expand("{ProductName}");
  ShowLocalizedFailure(
      {InstallerStatus::MakeErrorWithAction(FormatLocalizedString("{DiskIsTooFullFor%s}", product.c_str()), action)});
  return false;
}

bool StartUpRun::ChooseAutostartFolder() {
  const std::string destination = InstallerGetOption(kOptionDestination);
  if (!destination.empty()) {
    std::string folder = destination;
    if (File::GetRootLength((destination + "\\").c_str()) == 0) {
      // A relative destination lies in the bootstrap folder, not in the working folder ("/").
      char joined[1024];
      if (!SFileMakeFullPath(joined, sizeof joined, bootstrapFolder_.c_str(), destination.c_str())) {
        ShowLocalizedFailure({InstallerStatus::MakeError(
            FormatString("The destination folder %s%s is too long.", bootstrapFolder_.c_str(), destination.c_str()))});
        return false;
      }
      folder = joined;
    }
    SetAutostartPath(StringEnsureTrailingChar(folder, '\\').c_str());
    return true;
  }
  if (!InstallerProductData.HasSymbol("AutopilotInstall")) return true;
  if (Symbols.HasSymbol("OriginalInstallPath")) {
    SetAutostartPath(StringEnsureTrailingChar(Symbols.Expand("{OriginalInstallPath}"), '\\').c_str());
    return true;
  }
  // The status collected so far says nothing about this: the box names the reason itself.
  std::vector<InstallerStatus> statuses;
  if (status_.level > InstallerStatus::kSuccess) statuses.push_back(status_);
  statuses.push_back(InstallerStatus::MakeError(
      "The product installs automatically into its earlier installation, but no earlier installation was found."));
  ShowLocalizedFailure(statuses);
  return false;
}

bool StartUpRun::LoadPageFiles() {
  const ArchiveHandle archive = archive_.GetHandle();
  status_.Assign(
      StartUp::LoadDataFile(PageLocalization, "localization", true, 0, archive, "PageLocalization.xml", true));
  if (!CheckStep(status_)) return false;
  status_.Assign(StartUp::LoadDataFile(PageLocalization, "product_data", false, kOptionExternalProductDataXml, archive,
                                       "ProductData.xml", false));
  if (!CheckStep(status_)) return false;

  TheConditions.SetCondition(PageLocalization.Expand("{LanguageCode}").c_str(), true);
  TheConditions.SetCondition(InstallerProductData.Expand("{ProductLocaleCode}").c_str(), true);

  status_.Assign(StartUp::LoadDataFile(PageVisuals, "metrics", true, 0, archive, "PageVisuals.xml", true));
  if (!CheckStep(status_)) return false;

  (void)Thread::SleepMs(100);
  ReplacementLog("Loading InstallerChecking.xml start.\n");
  const std::string page = InstallerGetOption(kOptionXml);
  status_.Assign(LoadPage(page.empty() ? "InstallerPage.xml" : page.c_str()));
  ReplacementLog("Loading InstallerChecking.xml done.\n");
  return CheckStep(status_);
}

bool StartUpRun::Run() {
  StartUsageReport();
  InstallEngineServices();
  static InstallCDDataFiles dataFiles;
  SetDataFileLocator(&dataFiles);

  ClearUmask();
  // "/" always exists; relative paths are never meant to depend on where the program was started.
  (void)File::SetWorkingDirectory("/");
  (void)SFileSetBasePath("/");
  Symbols.SetDefault("BootstrapArchive", "<bootstrap archive is deprecated -- use internal archive>");
  Symbols.SetDefault("SiblingArchive", "<sibling archive is deprecated -- use internal archive>");
  if (!ParseArguments()) return false;
  (void)AttachAgentLinkFromOptions();  // without an agent the install goes on as usual
  FindFolders();
  if (!StartStreaming()) return false;

  InstallerTomeSymbolTable tomes;
  FillTomeSymbolTable(tomes, bootstrapFolder_);
  const std::string bundle = PathTrimTrailingSeparators(GetBundlePath());
  const size_t cut = bundle.find_last_of("/\\");
  Symbols.SetDefault("Bundle", ((cut == std::string::npos ? bundle : bundle.substr(cut + 1)) + "\\Contents\\Resources\\").c_str());

  OpenBootstrapArchive(archive_, &archiveName_, tomes);
  if (!archive_.IsOpen()) {
    const InstallerStatus::Action action{InstallerStatus::kActionMediaRead, Text::String(archiveName_.c_str())};
    ShowFailure({InstallerStatus::MakeErrorWithAction(
                    "No installer data could be found. If this problem persists, please contact Corvanta Technical "
                    "Support.",
                    action)},
                StartUp::kUnableToStartUp, StartUp::kOK);
    return false;
  }
  const bool loaded = LoadProductFiles();
  ConfigureUsageReport();  // the collector, when the product data name one, hears of what fails from here on
  if (!loaded || !CheckTemporarySpace()) return false;
  if (InstallerIsAlreadyRunning()) return false;
  CollectStaleTempDataFolders();
  if (TryLaunchReplacementInstaller()) return false;

  Symbols.SetDefault("InternalArchive", archiveName_.c_str());
  if (InstallerProductData.HasSymbol("ProductLocaleCode"))
    Symbols.SetDefault("ProductLocaleCode", InstallerProductData.Expand("{ProductLocaleCode}").c_str());
  if (InstallerProductData.HasSymbol("OriginalInstallPathRegistryKey")) {
    const std::string spec = InstallerProductData.Expand("{OriginalInstallPathRegistryKey}");
    const std::string earlier = ReadRegistryPathFromSpecAnyRoot(spec.c_str());
    if (!earlier.empty()) Symbols.SetDefault("OriginalInstallPath", PathGetFolder(earlier.c_str()).c_str());
  }
  if (InstallerProductData.HasSymbol("AutostartInstall")) SetAutostartInstall(true);
  if (!ChooseAutostartFolder()) return false;

  TheConditions.ComputeSystemConditions();
  if (!LoadPageFiles()) return false;
  if (!InstallerGetOption(kOptionOptOut).empty()) return true;

  status_.Assign(PlatformBootstrapHook(archive_));
  (void)archive_.Close();  // opened for reading only: nothing can be lost
  if (status_.level == InstallerStatus::kCancel) return false;
  if (!CheckStep(status_)) return false;

  if (InstallerProductData.HasSymbol("AutostartInstall") && Symbols.HasSymbol("OriginalInstallPath"))
    SetAutostartPath(StringEnsureTrailingChar(Symbols.Expand("{OriginalInstallPath}"), '\\').c_str());

  const std::string locales = InstallerGetOption(kOptionLocaleList);
  for (int index = 0; !locales.empty(); ++index) {
    const std::string locale = StringGetField(locales.c_str(), ',', index);
    if (locale.empty()) break;
    TheConditions.SetCondition(("Install-" + locale).c_str(), true);
  }
  return true;
}

}  // namespace

bool StartupInstaller() {
  StartUpRun run;
  return run.Run();
}

}  // namespace Corvanta::Installer
