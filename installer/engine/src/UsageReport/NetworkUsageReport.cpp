// The foundation's usage report service on the network library, and the report's first and last
// steps.
#include "Corvanta/Installer/Engine/UsageReport.h"
#include "Corvanta/Network/Report.h"

namespace Corvanta::Installer {

void NetworkUsageReport::ReportError(const char* text) { (void)Report::ReportError(text ? text : ""); }

void NetworkUsageReport::ReportPageStage(const char* pageFile) { Report::ReportPageStage(pageFile ? pageFile : ""); }

void StartUsageReport() {
  static NetworkUsageReport report;
  SetUsageReport(&report);
  Report::ReportStatus(false, true);
  Report::ReportStartTiming(0);
}

void FinishUsageReport() {
  Report::ReportRunTime(0);
  Report::ReportV2::Send();
  Report::ReportV2::Clear();
}

}  // namespace Corvanta::Installer
