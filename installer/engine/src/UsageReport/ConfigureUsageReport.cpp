// The deployment's collector and texts, from the product data: "UsageReportURL", the product
// code, the installer's version and the locale code.
#include <cstdlib>
#include <cstring>

#include "Corvanta/Installer/Engine/UsageReport.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Version.h"
#include "Corvanta/Network/Report.h"

namespace Corvanta::Installer {
namespace {
// Set to 1, it switches sending off whatever the product data say.
constexpr const char kNoUsageReport[] = "CORVANTA_NO_USAGE_REPORT";

std::string Defined(SymbolTable& table, const char* key) {
  return table.HasSymbol(key) ? table.Expand((std::string("{") + key + "}").c_str()) : "";
}
}  // namespace

void ConfigureUsageReport() {
  const char* off = std::getenv(kNoUsageReport);
  const bool switchedOff = off && std::strcmp(off, "1") == 0;
  const std::string url = Defined(InstallerProductData, "UsageReportURL");
  Report::Tracker::SetDisabled(switchedOff);
  Report::Tracker::SetAnnounceUrl(url);
  Report::Tracker::SetStatsTexts(Defined(Symbols, "ProductCode"), Version::GetOwnVersion().ToString(),
                                 Defined(InstallerProductDefs, "LocCode"));
  Report::ReportV2::SetSendingEnabled(!url.empty() && !switchedOff);
}

}  // namespace Corvanta::Installer
