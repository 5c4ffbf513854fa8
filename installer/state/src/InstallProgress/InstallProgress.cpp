#include "Corvanta/Installer/State/InstallProgress.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <mutex>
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
  bool force = false;
  bool before = false;  // the waiting text below, shown first
  std::string beforeText;
  std::string beforeFormat;
};

// One file after another, the unforced texts come far faster than anyone reads them or the page
// throttles them: the newest waits here, and the main thread is woken once for all that arrive
// before it shows one. A forced text takes the waiting one along, shown just before it, so that
// the order holds; a text after it waits anew.
struct WaitingStatus {
  std::mutex lock;
  std::string text;
  std::string format;
  uint64_t generation = 0;  // a posted body whose generation has passed finds nothing to show
  bool posted = false;
  std::chrono::steady_clock::time_point postedAt;  // a body that never came posted again
};
WaitingStatus waiting;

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

void ShowStatus(const std::string& text, const std::string& format, bool force) {
  if (IsProgressBarInMainWindow()) {
    if (Widget* widget = InstallerUI::GetProgressTextWidget(0))
      InstallerUI::SetWidgetText(widget, text.c_str(), format.c_str(), force);
  } else if (format.empty()) {
    InstallerProgressSheetSetMessage(text.c_str());
  } else {
    // A format that is no safe printf format comes back as it stands, without the text.
    std::string message = FormatLocalizedString(format.c_str(), text.c_str());
    InstallerProgressSheetSetMessage(message.c_str());
  }
}

void PostStatusBody(void* argument) {
  StatusRecord* record = static_cast<StatusRecord*>(argument);
  if (record->before) ShowStatus(record->beforeText, record->beforeFormat, false);
  ShowStatus(record->text, record->format, record->force);
  delete record;
}

void WaitingStatusBody(void* argument) {
  const uint64_t generation = reinterpret_cast<uintptr_t>(argument);
  std::string text, format;
  {
    std::lock_guard<std::mutex> hold(waiting.lock);
    if (!waiting.posted || waiting.generation != generation) return;  // a forced text took it along
    waiting.posted = false;
    text.swap(waiting.text);
    format.swap(waiting.format);
  }
  ShowStatus(text, format, false);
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
  if (force) {
    auto* record = new StatusRecord;
    record->text = text ? text : "";
    record->format = format ? format : "";
    record->force = true;
    {
      std::lock_guard<std::mutex> hold(waiting.lock);
      if (waiting.posted) {
        record->before = true;
        record->beforeText.swap(waiting.text);
        record->beforeFormat.swap(waiting.format);
        waiting.posted = false;
        ++waiting.generation;
      }
    }
    InstallerRunOnMainThread(PostStatusBody, record, false);
    return;
  }
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> hold(waiting.lock);
    waiting.text = text ? text : "";
    waiting.format = format ? format : "";
    const auto now = std::chrono::steady_clock::now();
    // The body on its way shows this one; should a bridge drop it, the texts still go on.
    if (waiting.posted && now - waiting.postedAt < std::chrono::milliseconds(500)) return;
    waiting.posted = true;
    waiting.postedAt = now;
    generation = waiting.generation;
  }
  InstallerRunOnMainThread(WaitingStatusBody, reinterpret_cast<void*>(uintptr_t(generation)), false);
}

void DisableStop() { InstallerRunOnMainThread(DisableStopBody, nullptr, false); }

}  // namespace InstallProgress
}  // namespace Corvanta::Installer
