// The installer's usage report on the network library's (Corvanta/Network/Report.h): the values
// set at start-up, page loads, the licence, error messages and shutdown, and the deployment's
// collector. Any thread may call these.
//
// What is sent, and to whom: nothing unless the product data name a collector ("UsageReportURL").
// Then, at shutdown and after every error message shown, two plain HTTP requests reach it with
// the product code, the installer's version, the locale code, the status, the stage reached, the
// error's text (it may name the user's files and folders) and the run time, under a peer
// identifier that is stable for the machine. CORVANTA_NO_USAGE_REPORT=1 switches sending off
// whatever the product data say.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Services.h"

namespace Corvanta::Installer {

// Sets a text value of the usage report.
void ReportStatString(const std::string& key, const std::string& value);

// The foundation's report service on the network library: an error shown by ShowMessages is
// reported (sent when sending is on) and restarts the run time.
class NetworkUsageReport : public UsageReport {
 public:
  void ReportError(const char* text) override;
  void ReportPageStage(const char* pageFile) override;
};
// Start-up's first step: installs it as the foundation's usage report (it lives until exit), and
// records the status 2, the start of the run time and the stage "init".
void StartUsageReport();

// From the product data loaded at start-up: the collector and the statistics' application,
// version and language texts; sending on when a collector is named and the environment does not
// switch it off.
void ConfigureUsageReport();

// Shutdown's last step: records the run time, sends the report (when sending is on) and clears
// it, which switches sending off for the rest of the process.
void FinishUsageReport();

}  // namespace Corvanta::Installer
