#include "Corvanta/Installer/State/InstallProgress.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Progress.h"

namespace Corvanta::Installer {
namespace {

std::atomic<OneTimeConditionSetter> conditionSetter{nullptr};
int lastPercentShown = 0;  // main thread only; survives install attempts

// The records handed to the main thread; each body frees its own.
struct PageRecord {
  std::string text;
};
struct PercentRecord {
  float value;
};
struct StatusRecord {
  std::string text;
  std::string format;
  bool force;
};

void ShowPageBody(void* argument) {
  PageRecord* record = static_cast<PageRecord*>(argument);
  if (IsProgressBarInMainWindow()) {
    InstallerStatus loaded = LoadPage("Installing.xml");
    if (loaded.level >= InstallerStatus::kWarning) {
      std::string heading = FormatLocalizedString("{UnableToLoadData}");
      std::string ok = FormatLocalizedString("{OK}");
      (void)ShowMessages({loaded}, heading.c_str(), ok.c_str(), nullptr, 1);  // one button: nothing to choose
    }
    if (OneTimeConditionSetter setter = conditionSetter.load(std::memory_order_acquire)) setter("InstallProgress", true);
  } else {
    InstallerProgressSheetShow(record->text.c_str());
  }
  delete record;
}

void SetPercentBody(void* argument) {
  PercentRecord* record = static_cast<PercentRecord*>(argument);
  InstallProgress::SetPercent(record->value);
  delete record;
}

void PostStatusBody(void* argument) {
  StatusRecord* record = static_cast<StatusRecord*>(argument);
  if (IsProgressBarInMainWindow()) {
    if (Widget* widget = InstallerUI::GetProgressTextWidget(0))
      InstallerUI::SetWidgetText(widget, record->text.c_str(), record->format.c_str(), record->force);
  } else if (record->format.empty()) {
    InstallerProgressSheetSetMessage(record->text.c_str());
  } else {
    // A format that is no safe printf format comes back as it stands, without the text.
    std::string message = FormatLocalizedString(record->format.c_str(), record->text.c_str());
    InstallerProgressSheetSetMessage(message.c_str());
  }
  delete record;
}

void DisableStopBody(void*) {
  if (IsProgressBarInMainWindow()) {
    if (Widget* widget = InstallerUI::GetCancelInstallWidget()) InstallerUI::HideWidget(widget);
  } else {
    InstallerProgressSheetDisableStop();
  }
}

}  // namespace

bool IsProgressBarInMainWindow() { return InstallerProductData.HasSymbol("ProgressBarInMainWindow"); }

void ShowInstallProgressPage(const char* text) {
  InstallerRunOnMainThread(ShowPageBody, new PageRecord{text ? text : ""}, true);
}

void SetOneTimeConditionSetter(OneTimeConditionSetter setter) { conditionSetter.store(setter, std::memory_order_release); }

void PostProgressUpdate(float value) { InstallerRunOnMainThread(SetPercentBody, new PercentRecord{value}, false); }

namespace InstallProgress {

int PercentOf(float value) {
  // Just under one half, so that exactly half a percent rounds down while the hundredfold is small.
  const float kAlmostHalf = std::bit_cast<float>(uint32_t{0x3EFFFFDE});
  float hundredfold = value * 100.0f;
  float rounded = hundredfold + kAlmostHalf;
  int percent = static_cast<int>(rounded);
  return percent < 1 ? 1 : percent;
}

void SetPercent(float value) {
  if (!IsProgressBarInMainWindow()) {
    if (value > 0.0f) InstallerProgressSheetUpdateBar(value, "");
    return;
  }
  if (value > 0.0f) InstallerUI::SetProgressValue(value, 0);
  if (Widget* widget = InstallerUI::GetPercentTextWidget(0)) {
    if (value > 0.0f) widget->value = value;
    int percent = PercentOf(widget->value);
    std::string text = FormatString("%d%%", percent);
    InstallerUI::SetWidgetText(widget, text.c_str(), "", percent == 100 || percent != lastPercentShown);
    lastPercentShown = percent;
  }
  InstallerUI::SetBusy(false);
}

void PostStatus(const char* text, const char* format, bool force) {
  InstallerRunOnMainThread(PostStatusBody, new StatusRecord{text ? text : "", format ? format : "", force}, false);
}

void DisableStop() { InstallerRunOnMainThread(DisableStopBody, nullptr, false); }

}  // namespace InstallProgress
}  // namespace Corvanta::Installer
