// The names a page file gives for data files and pages: outside input. A name is refused when it
// would leave the product's data (an absolute name, a ".." component), and one found nowhere is
// missing: ResolveDataPath would hand it back as written, to be opened relative to the working
// folder.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Frontend::Internal {

// An absolute name ('/', '\' or a drive letter first) or one with a ".." component (either
// separator).
bool LeavesProductData(const std::string& name);

struct PageDataFile {
  Installer::InstallerStatus status;  // of the resolution, or the refusal's WARNING
  std::string path;                   // the full path; "" when refused, missing or failed
};

// A data file of the page (a picture, font, sound, cursor): refused with a WARNING that names it,
// else resolved (ResolveDataPath, its result kept); a name found nowhere, and the empty name,
// give no path and no error.
PageDataFile ResolvePageDataFile(const std::string& name, bool extract);

// A page the page names (an overlay, a redirect, a widget's next page): as ResolvePageDataFile,
// and a page found nowhere is a WARNING that names it.
PageDataFile ResolvePageFile(const std::string& name);

}  // namespace Corvanta::Frontend::Internal
