// The install folder and the licence agreement: the folder rule and the space the product needs,
// the folder sheet and the check of the folder chosen in it, and the licence sheet with its answer.
//
// Main thread only. These work on the process's engine, installer state, conditions and symbols;
// the sheets are modal and return after their callbacks have run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// The folder rule of the product data (CantInstallUnderRoDFolder decides first, then
// MustInstallInExistingFolder, then MustInstallInNewFolder): one of the kFolder... rules, 0 for none.
int32_t GetFolderRule();

// The space the install needs: the product data's "RequiredSpace" when it defines one (empty
// text: 0), else the total disk space of the loaded operations. A value that is not a decimal
// number of bytes (blanks around it allowed) is an ERROR naming it, *bytes untouched.
[[nodiscard]] InstallerStatus ReadRequiredSpace(uint64_t* bytes);
// ReadRequiredSpace for the displays: 0 when the value is no number (FindInstall refuses then).
uint64_t GetRequiredSpace();

// Opens the folder sheet with the current install folder, the product's name, the folder it
// appends (none when the user is to find an existing installation), the required space and the
// folder rule; the sheet's choice goes to FindInstall.
void ChooseInstallFolder();

// Checks a chosen folder (either separator; null: the sheet was cancelled) with the sub-folder to
// append (null: none) and makes it the install folder; in find mode (the condition "FindInstall",
// consumed by this call) it must be an existing installation, which also becomes
// "OriginalInstallPath". A rejected folder is reported here. With notify the user interface is
// told whether the folder was accepted. A cancel sets the engine's stop request.
[[nodiscard]] bool FindInstall(const char* folder, const char* subFolder, bool notify);

// Rewrites the folder into its '/' form ending with '/' and answers whether it is an existing
// folder holding the installation marker (GetInstallMarkerFileName).
[[nodiscard]] bool IsExistingInstallFolder(std::string& folder);

// Shows the ERROR and CANCEL elements under "{InstallFailed}" after the failure sound (unless the
// engine is quiet); nothing when there are none.
void ReportFolderFailure(const std::vector<InstallerStatus>& messages);

// Shows "EULA.html" in the licence sheet; its answer reaches OnEULAResult before this returns.
// The first sheet of a run also starts the UI-data unpack (StartUIDataUnpack). Returns the status
// of the licence file's lookup: ERROR or CANCEL when no sheet was shown.
InstallerStatus ShowEULA();
// The licence sheet's answer: the first button agrees, any other disagrees.
void OnEULAResult(int32_t button);

// True, and the stop request cleared again, when a cancelled folder sheet set the stop request
// during the install request that is now ending; a request calls it wherever it ends, so that
// a cancel stops only that request. False otherwise: another stop request stays.
bool ConsumeCancelledFolderChoice();

}  // namespace Corvanta::Installer
