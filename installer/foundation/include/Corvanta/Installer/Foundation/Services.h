// The services that the foundation calls but that higher subsystems own: the start-up's folders
// and disc look-up, the installer state's strings, the engine's unpack state and message-sheet
// flag, the message sheet of the user interface, the usage report, and the data-file locator.
//
// Each service is a small class whose virtual operations are the default that a headless run
// needs; its owner (or a test) installs a subclass with SetXxx at start-up. An installed service
// is not owned and must outlive its use; null puts the default back. The getters may be called
// from any thread; installing is meant for start-up and tests, before other threads call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// The start-up's folders and the product's disc volumes.
class StartupService {
 public:
  virtual ~StartupService() = default;
  // The folder that holds the installer application, ending with a separator. Default: the
  // folder of the application bundle (Corvanta::System::GetBundleParentFolder), "" when unknown.
  virtual std::string GetLaunchDirectory();
  // The bootstrap folder in backslash form with a trailing backslash. Default: the launch folder.
  virtual std::string GetBootstrapPath();
  // The mount path (backslash form, trailing backslash) of the first mounted volume on ejectable
  // media whose name equals volumeName ignoring case ("" matches any) and on which relativePath
  // names a file ("" is not tested); "" when there is none. Default: FindDiscVolume (Volumes.h),
  // through the platform's volume provider.
  virtual std::string FindVolumeByName(const char* volumeName, const char* relativePath);
};

// Strings the installer state holds. Default: all empty (nothing chosen yet).
class InstallerStateService {
 public:
  virtual ~InstallerStateService() = default;
  // Internal path form with a trailing backslash; set when the user's folder is accepted.
  virtual std::string GetInstallFolder();
  virtual std::string GetUninstallFolder();
  virtual std::string GetScopePath();
  // The key of encrypted UI archives (bytes; may hold any value).
  virtual std::string GetUIArchiveKey();
};

// The engine's state that the foundation reads and the message sheet's flag it sets.
class EngineService {
 public:
  enum UnpackState : int32_t {
    kUnpackNotStarted = 0,
    kUnpackRunning = 1,
    kUnpackFinished = 2,
  };
  virtual ~EngineService() = default;
  // Default: kUnpackNotStarted (a headless run has no unpack thread until the engine starts one).
  virtual int32_t GetUnpackState();
  // True while a message sheet is up. Default: a flag of the default service, false at start.
  virtual bool GetMessageSheetFlag();
  virtual void SetMessageSheetFlag(bool up);
};

// The user interface's message sheet.
class SheetPresenter {
 public:
  enum Answer : int32_t {
    kCancelled = 0,  // closed by CancelErrorDialog: no button was clicked
    kFirstButton = 1,
    kSecondButton = 2,
    kSecondButtonOrCancelled = 2,  // the default presenter's answer (below)
  };
  virtual ~SheetPresenter() = default;
  // Shows the results under the heading with one or two buttons (button2 may be null) and blocks
  // until the sheet completes. Default (no window): writes the heading and the messages to the
  // standard error stream and answers kSecondButtonOrCancelled, as a sheet nobody answers would.
  virtual int32_t ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading,
                                 const char* button1, const char* button2);
  // Closes a sheet that is up; its ShowErrorSheet answers kCancelled, never a button, so that a
  // second button that goes on ("Retry", "Continue") is not taken as clicked. Default: nothing.
  virtual void CancelErrorDialog();
};

// The usage report, which this installer does not switch on.
class UsageReport {
 public:
  virtual ~UsageReport() = default;
  // Records the text as the report's error and sends it. Default: nothing.
  virtual void ReportError(const char* text);
  // Records the page file (its full path) that the page parser reads now. Default: nothing.
  virtual void ReportPageStage(const char* path);
};

// Where the installer's data files are. Default: names are plain paths and plain member names.
class DataFileLocator {
 public:
  virtual ~DataFileLocator() = default;
  // The local path of a data file, in slash form; "" after an error (merged into status), the
  // name unchanged when no file exists. Default: the name with backslashes turned into slashes,
  // nothing extracted.
  virtual std::string ResolveDataPath(const char* name, InstallerStatus& status, bool extractFirst);
  // The member under which the archive holds a data file for the current product and locale; ""
  // when none. Default: the name itself when the archive holds it.
  virtual std::string FindInstallCDDataFile(ArchiveHandle archive, const char* name);
};

void SetStartupService(StartupService* service);
void SetInstallerStateService(InstallerStateService* service);
void SetEngineService(EngineService* service);
void SetSheetPresenter(SheetPresenter* presenter);
void SetUsageReport(UsageReport* report);
void SetDataFileLocator(DataFileLocator* locator);

StartupService& GetStartupService();
InstallerStateService& GetInstallerStateService();
EngineService& GetEngineService();
SheetPresenter& GetSheetPresenter();
UsageReport& GetUsageReport();
DataFileLocator& GetDataFileLocator();

// The calls by the names the installer code uses; each goes to the installed service.
std::string GetLaunchDirectory();
std::string GetBootstrapPath();
std::string FindVolumeByName(const char* volumeName, const char* relativePath);
std::string GetInstallFolder();
std::string GetUninstallFolder();
std::string GetScopePath();
std::string GetUIArchiveKey();
int32_t GetUnpackState();
bool GetMessageSheetFlag();
void SetMessageSheetFlag(bool up);
// The message sheet is a request of the bridge (Bridge.h); the default bridge, and a bridge given
// no presenter of its own, passes it to the installed SheetPresenter.
int32_t InstallerShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading,
                                const char* button1, const char* button2);
void InstallerCancelErrorDialog();
void ReportError(const char* text);
void ReportPageStage(const char* path);
std::string ResolveDataPath(const char* name, InstallerStatus& status, bool extractFirst);
std::string FindInstallCDDataFile(ArchiveHandle archive, const char* name);

}  // namespace Corvanta::Installer
