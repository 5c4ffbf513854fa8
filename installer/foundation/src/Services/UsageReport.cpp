/*
 * Passes errors and page stages to a replaceable report. With none installed, the built-in one
 * discards both, so callers can report without checking first.
 */
#include "Corvanta/Installer/Foundation/Services.h"
#include "Services/ServicesInternal.h"

namespace Corvanta::Installer {
namespace {
Internal::ServiceSlot<UsageReport> slot;
UsageReport& Default() {
  static UsageReport report;
  return report;
}
}  // namespace

void UsageReport::ReportError(const char*) {}
void UsageReport::ReportPageStage(const char*) {}

void SetUsageReport(UsageReport* report) { slot.Set(report); }
UsageReport& GetUsageReport() { return slot.Get(Default()); }

void ReportError(const char* text) { GetUsageReport().ReportError(text); }
void ReportPageStage(const char* path) { GetUsageReport().ReportPageStage(path); }

}  // namespace Corvanta::Installer
