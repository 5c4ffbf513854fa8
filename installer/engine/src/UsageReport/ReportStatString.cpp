// A text value of the usage report, as the engine sets it (the stage "eula" at the licence).
#include "Corvanta/Installer/Engine/UsageReport.h"
#include "Corvanta/Network/Report.h"

namespace Corvanta::Installer {

void ReportStatString(const std::string& key, const std::string& value) { Report::ReportV2::SetString(key, value); }

}  // namespace Corvanta::Installer
