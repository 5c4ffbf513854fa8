// One tick of the page clock: pending pages and page requests, the frame limiter, the animation
// of the widgets, queued sounds and delayed actions.
#include <vector>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageHooks.h"
#include "Corvanta/Frontend/Resources/Clock.h"
#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallProgress.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Log/PageLog.h"

namespace Corvanta::Frontend {

using Installer::InstallerStatus;

bool InstallerUI::Tick() {
  if (!pendingPage_.empty()) {
    const std::string page = std::move(pendingPage_);
    pendingPage_.clear();
    LoadRequestedPage(page);
    return false;
  }
  if (ProcessPageRequests(false)) return false;

  const Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  bool animated = false;
  if (engine.AreJobsRunning() && !ShouldDrawFrame(tickFrameMs_)) {
    animated = false;  // the processors are the install's now
  } else if (engine.IsInstallRunning() && !Installer::IsProgressBarInMainWindow()) {
    animated = false;  // the progress sheet covers the page
  } else {
    AnimateWidgets();
    animated = true;
  }
  PlayQueuedSounds();
  RunDelayedActions();
  return animated;
}

void InstallerUI::LoadRequestedPage(const std::string& page) {
  // A redirect that failed in silence would leave the user on a page that did nothing.
  const InstallerStatus status = Installer::LoadPage(page.c_str());
  if (status.level >= InstallerStatus::kError) {
    const std::string heading = Installer::FormatLocalizedString("{UnableToLoadData}");
    const std::string ok = Installer::FormatLocalizedString("{OK}");
    (void)Installer::ShowMessages({status}, heading.c_str(), ok.c_str(), nullptr, 1);  // one button
  } else if (status.level == InstallerStatus::kWarning) {
    Internal::LogPage("WARNING: loading the page %s: %s", page.c_str(), status.message.c_str());
  }
}

bool InstallerUI::ShouldDrawFrame(uint64_t& lastFrameMs) const {
  const uint32_t processors = CpuCount();
  const uint32_t framesPerSecond = processors >= 6 ? 30 : processors >= 3 ? 15 : processors == 2 ? 10 : 5;
  const uint64_t intervalMs = 1000 / framesPerSecond;
  const uint64_t now = NowMs();
  if (now - lastFrameMs < intervalMs) return false;
  lastFrameMs = now;
  return true;
}

void InstallerUI::AnimateWidgets() {
  const float t = PageTime();
  const uint64_t page = clearCount_;
  // A stop requested stops the slideshow's movie once, at the first widget with a picture.
  const bool stopping = Installer::GetInstallerEngine().IsStopRequested();
  bool stopSlideshow = stopping;
  for (size_t i = 0; i < widgets_.size(); ++i) {
    Widget* widget = widgets_[i].get();
    if (Image* picture = widget->current_image) {
      if (stopSlideshow) {
        StopSlideshowMovie();
        stopSlideshow = false;
      }
      if (widget->state == kStateOnLoad && picture->IsFinished()) {
        SetWidgetState(widget, kStateNormal);
        InvalidateWidget(widget);
        continue;
      }
      if (widget->type == WidgetType::kSlideText && picture->IsFinished() && !stopping) {
        AdvanceSlideshow(t);
        // Without a main loop the completion page loads inside the call: this page is gone.
        if (clearCount_ != page) return;
      }
      if (picture->Update()) {
        InvalidateWidget(widget);
        continue;
      }
    }
    if (GetFadeAlpha(*widget, t) != widget->alpha) InvalidateWidget(widget);
  }
}

void InstallerUI::PlayQueuedSounds() {
  // The page's sounds start at its first tick, once.
  const std::vector<QueuedSound> sounds = std::move(soundQueue_);
  soundQueue_.clear();
  for (const QueuedSound& sound : sounds) {
    if (sound.kind == QueuedSound::kStop) {
      Installer::SoundStopFile(sound.file.c_str());
      continue;
    }
    Installer::SoundPlayFile(sound.file.c_str(), sound.play_global, sound.loop, sound.fadein_delay,
                             sound.fadein_duration, sound.fadeout_delay, sound.fadeout_duration, sound.start_volume,
                             sound.volume, sound.end_volume);
  }
}

void InstallerUI::RunDelayedActions() {
  const float t = PageTime();
  if (!delayedLaunch_.empty() && t >= float(launchDelay_)) {
    // Emptied first: a launch that shows a page may set a delayed launch of its own.
    const std::string program = std::move(delayedLaunch_);
    const std::string arguments = delayedLaunchArguments_;
    delayedLaunch_.clear();
    if (auto launch = GetPageHooks().launchApplication)
      (void)launch(program, arguments);  // the launcher reports its own failures
    else
      Internal::LogPage("launch_app_on_page_load: %s was not started: this installer has no launcher yet",
                        program.c_str());
  }
  if (quitAfterLaunch_ && t >= float(quitDelay_)) {
    delayedLaunch_.clear();
    delayedLaunchArguments_.clear();
    launchDelay_ = quitDelay_ = 0;
    quitAfterLaunch_ = false;
    Installer::InstallerRequestQuit();
  }
}

}  // namespace Corvanta::Frontend
