// The headless bridge's progress: the progress sheet and the page's bar and texts all feed the
// one progress line.
#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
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

}  // namespace

void HeadlessBridge::ProgressSheetShow(const char*) {
  progress_->SetFraction(0.0f);
}

void HeadlessBridge::ProgressSheetUpdateBar(float value, const char* patchName) {
  if (patchName && *patchName) progress_->SetText(patchName);
  progress_->SetFraction(value);
}

void HeadlessBridge::ProgressSheetSetMessage(const char* text) { progress_->SetText(text ? text : ""); }

void HeadlessBridge::SetProgressValue(float value, int32_t index) {
  if (index == 0) progress_->SetFraction(value);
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
  progress_->SetText(format && *format ? Fill(Installer::InstallerLocalization.Expand(format), value) : value);
}

}  // namespace Corvanta::Frontend
