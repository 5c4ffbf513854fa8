// The headless bridge's progress: the progress sheet and the page's bar and texts all feed the
// one progress line.
#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Time.h"
#include "HeadlessBridge/ProgressLine.h"

namespace Corvanta::Frontend {
namespace {

// The format with each "%s" replaced by the text and "%%" by '%'; any other '%' stays as it is,
// so a format from outside can never reach printf.
std::string Fill(const std::string& format, const std::string& text) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == '%')) {
      out += format[i + 1] == 's' ? text : "%";
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// The total the progress display reports to an agent: percent x 10000 of it are millionths.
constexpr int32_t kAgentProgressTotal = 1000000;

}  // namespace

void HeadlessBridge::ReportProgressToAgent(float value) {
  if (value <= agentFraction_) return;  // the bar never moves back
  agentFraction_ = value;
  Installer::GetEngineService().ReportProgressToAgent(int32_t(value * 100.0f + 0.499999f), kAgentProgressTotal);
}

void HeadlessBridge::ProgressSheetShow(const char*) {
  agentFraction_ = 0.0f;  // a new sheet starts from nothing
  progress_->SetFraction(0.0f);
}

void HeadlessBridge::ProgressSheetUpdateBar(float value, const char* patchName) {
  if (patchName && *patchName) progress_->SetText(patchName);
  progress_->SetFraction(value);
  ReportProgressToAgent(value);
}

void HeadlessBridge::ProgressSheetSetMessage(const char* text) {
  progress_->SetText(text ? text : "");
  Installer::GetEngineService().ReportMessageToAgent(text ? text : "");
}

// The page's own bar: headless, it is the same one line, and an agent hears of it as of the sheet's.
void HeadlessBridge::SetProgressValue(float value, int32_t index) {
  if (index != 0) return;
  progress_->SetFraction(value);
  ReportProgressToAgent(value);
}

Installer::Widget* HeadlessBridge::GetPercentTextWidget(int32_t index) { return index == 0 ? &percentText_ : nullptr; }
Installer::Widget* HeadlessBridge::GetProgressTextWidget(int32_t index) { return index == 0 ? &progressText_ : nullptr; }

void HeadlessBridge::SetWidgetText(Installer::Widget* widget, const char* text, const char* format, bool force) {
  // The percent text repeats the bar, which the line shows already.
  if (widget != &progressText_) return;
  uint64_t now = Time::GetElapsedMs();
  if (!force && textUpdated_ && now - lastTextUpdateMs_ < 100) return;
  textUpdated_ = true;
  lastTextUpdateMs_ = now;
  std::string value = text ? text : "";
  // The format is a localised one ("{Installing%s}"), as the page's own text widget takes it.
  const std::string filled = format && *format ? Fill(Installer::InstallerLocalization.Expand(format), value) : value;
  progress_->SetText(filled);
  Installer::GetEngineService().ReportMessageToAgent(filled.c_str());
}

}  // namespace Corvanta::Frontend
