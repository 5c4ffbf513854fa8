// Building a page: clearing, adding widgets with their first state and role, the page attributes
// and the completion of the page switch.
#include <algorithm>
#include <cstring>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/View.h"
#include "Corvanta/Frontend/Resources/Clock.h"
#include "Corvanta/Frontend/Resources/Image.h"

namespace Corvanta::Frontend {
namespace {
// The window of a page whose backdrop was taken away.
constexpr Vector2I kNoBackdropSize{640, 480};

uint32_t OnLoadOrNormal(const Widget& widget) { return widget.image_onload ? kStateOnLoad : kStateNormal; }
}  // namespace

void InstallerUI::ClearPage() {
  ++clearCount_;
  // Each list from its last widget to its first; the slideshow goes before the slides it borrows from.
  while (!widgets_.empty()) widgets_.pop_back();
  while (!slideWidgets_.empty()) slideWidgets_.pop_back();
  installingText_ = xofnText_ = cancelInstall_ = closeButton_ = nullptr;
  slideshow_ = slideText_ = pressedWidget_ = soundToggleButton_ = nullptr;
  progressBar_[0] = progressBar_[1] = progressText_[0] = progressText_[1] = nullptr;
  percentText_[0] = percentText_[1] = nullptr;
  ReleaseBackdrop();
  delayedLaunch_.clear();
  delayedLaunchArguments_.clear();
  launchDelay_ = quitDelay_ = 0;
  quitAfterLaunch_ = false;
  hitMask_.reset();
}

uint32_t InstallerUI::FirstState(const Widget& widget) {
  switch (widget.type) {
    case WidgetType::kBeginInstall:
      if (widget.data.find("NoCheckDiskSpace") != std::string::npos) return OnLoadOrNormal(widget);
      return InstallFolderHasProblem() != 0 ? kStateDisabled : OnLoadOrNormal(widget);
    case WidgetType::kCheckBox:
      return widget.selected ? kStateSelected : OnLoadOrNormal(widget);
    default:
      return OnLoadOrNormal(widget);
  }
}

void InstallerUI::AddWidget(std::unique_ptr<Widget> owned) {
  if (!owned) return;
  Widget* widget = owned.get();
  widgets_.push_back(std::move(owned));
  const uint32_t state = FirstState(*widget);
  // A begin_install the folder check refused stays disabled for the life of the page.
  if (widget->type == WidgetType::kBeginInstall && state == kStateDisabled)
    widget->interaction_state = kInteractionDisabled;
  SetWidgetState(widget, state);
  widget->text_color = widget->color;
  InvalidateWidget(widget);
  RecordRole(widget);
}

void InstallerUI::RecordRole(Widget* widget) {
  switch (widget->type) {
    case WidgetType::kProgressBar: progressBar_[0] = widget; break;
    case WidgetType::kProgressBarReplacement: progressBar_[1] = widget; break;
    case WidgetType::kProgressText: progressText_[0] = widget; break;
    case WidgetType::kProgressTextReplacement: progressText_[1] = widget; break;
    case WidgetType::kPercentText: percentText_[0] = widget; break;
    case WidgetType::kPercentTextReplacement: percentText_[1] = widget; break;
    case WidgetType::kCancelInstall:
      cancelInstall_ = widget;
      redirectAfterInstall_ = widget->redirectAfterInstall;
      break;
    case WidgetType::kSoundPlay:
    case WidgetType::kSoundStop: QueueSoundWidget(*widget); break;
    case WidgetType::kSlideshow: slideshow_ = widget; break;
    case WidgetType::kSlideText: slideText_ = widget; break;
    case WidgetType::kInstallingText: installingText_ = widget; break;
    case WidgetType::kSystemButton:
      if (widget->command == kCommandClose) closeButton_ = widget;
      if (widget->command == kCommandToggleSound) soundToggleButton_ = widget;
      break;
    case WidgetType::kXofnText: xofnText_ = widget; break;
    default: break;
  }
}

void InstallerUI::QueueSoundWidget(const Widget& widget) {
  QueuedSound sound;
  sound.kind = widget.type == WidgetType::kSoundStop ? QueuedSound::kStop : QueuedSound::kPlay;
  sound.fadein_delay = widget.fadein_delay;
  sound.fadeout_delay = widget.fadeout_delay;
  sound.start_volume = widget.start_volume;
  sound.volume = widget.volume;
  sound.end_volume = widget.end_volume;
  sound.fadein_duration = widget.fadein_duration;
  sound.fadeout_duration = widget.fadeout_duration;
  sound.loop = widget.loop;
  sound.play_global = widget.play_global;
  sound.file = widget.file;
  soundQueue_.push_back(std::move(sound));
}

void InstallerUI::AddSlideWidget(std::unique_ptr<Widget> widget) {
  if (widget) slideWidgets_.push_back(std::move(widget));
}

void InstallerUI::SetBackdrop(Image* acquired) {
  if (acquired != backdrop_) {
    // The parser gives the old one back first (ReleaseBackdrop); one still held is not lost.
    if (backdrop_) backdrop_->Release();
    backdrop_ = acquired;
    backdropSize_ = acquired ? acquired->GetSize() : kNoBackdropSize;
    if (view_) view_->SetWindowSize(backdropSize_);
  }
  fullRedraw_ = true;
}

void InstallerUI::ReleaseBackdrop() {
  if (backdrop_) backdrop_->Release();
  backdrop_ = nullptr;
}

void InstallerUI::SetPageCursor(Cursor* cursor) {
  if (cursor) pageCursor_ = cursor;
  fullRedraw_ = true;
}

void InstallerUI::SetDelayedLaunch(const std::string& program, const std::string& arguments, int32_t delay,
                                   int32_t quitDelay, bool quit) {
  delayedLaunch_ = program;
  delayedLaunchArguments_ = arguments;
  launchDelay_ = delay;
  quitDelay_ = std::max(quitDelay, delay);
  quitAfterLaunch_ = quit;
}

void InstallerUI::SetHitMask(std::unique_ptr<HitMask> mask) { hitMask_ = std::move(mask); }

void InstallerUI::SetRadioSelection(const char* group, const char* option) { radioSelections_.Set(group, option); }

std::string InstallerUI::GetRadioSelection(const char* group) const {
  const std::string* option = radioSelections_.Find(group);
  return option ? *option : std::string();
}

void InstallerUI::SetCurrentPage(const char* pageFile) {
  SyncRadioWidgets();
  if (slideText_ && slideshow_) {
    Image* text = slideshow_->image_text;
    slideText_->image = text;  // borrowed: the slideshow's slide holds it
    if (text) text->SetVolume(uint32_t(std::max(slideText_->volume, 0)));
    SetWidgetState(slideText_, kStateNormal);
  }
  currentPage_ = pageFile ? pageFile : "";
  // The new page is composed whole: one without a backdrop never asks for it, and would be drawn
  // over the old page's pixels where its widgets do not reach.
  fullRedraw_ = true;
  pageStartTime_ = NowMs();
  if (view_) view_->SetEventAllowedTimeNow();
}

}  // namespace Corvanta::Frontend
