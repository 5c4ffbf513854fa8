// The slideshow: moving on by itself when a slide has been shown long enough, and stepping by
// command.
#include <algorithm>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Engine/InstallRun.h"

namespace Corvanta::Frontend {
namespace {
void ShowCompletionPage(void*) { Installer::ShowInstallCompletePage(); }
}  // namespace

void InstallerUI::ShowSlideText(Widget& slideshow, bool keepMute) {
  const auto found = slideshow.slide_texts.find(slideshow.current_image);
  if (found == slideshow.slide_texts.end()) {
    slideshow.image_text = nullptr;
    return;
  }
  Image* old = slideshow.image_text;
  const bool muted = keepMute && old && old->IsSoundDisabled();
  if (old) old->Stop();
  Image* text = found->second;
  slideshow.image_text = text;  // borrowed from the slide
  if (!text) return;
  if (muted) text->Mute();
  if (slideText_) text->SetVolume(uint32_t(std::max(slideText_->volume, 0)));
  text->Restart();
}

void InstallerUI::AdvanceSlideshow(float t) {
  Widget* show = slideshow_;
  if (!show || t - show->slide_time < show->slide_pacing) return;
  const int32_t count = int32_t(show->slides.size());
  if (count == 0) return;
  if (!show->random && !show->loop_slideshow && show->current_slide == count - 1) {
    // The last slide stays; once the install is complete, the completion page comes at every try.
    // (A looping slideshow goes on to its first slide below.)
    if (Installer::TheConditions.IsSet("InstallComplete"))
      Installer::InstallerRunOnMainThread(ShowCompletionPage, nullptr, false);
    return;
  }
  if (Image* text = show->image_text) {
    if (!text->IsFinished()) return;
  } else if (show->current_image && !show->current_image->IsFinished()) {
    return;
  }
  show->slide_time = t;
  if (show->loop_slideshow && show->current_slide == count - 1) show->current_slide = -1;
  if (show->random) {
    if (show->current_image) show->current_image->Stop();
    show->current_slide = int32_t(random_() % uint32_t(count));
  } else {
    ++show->current_slide;
  }
  show->current_image = show->slides[size_t(show->current_slide)];
  if (show->current_image) show->current_image->Restart();
  ShowSlideText(*show, true);
}

void InstallerUI::StepSlideshow(int32_t step, float t) {
  Widget* show = slideshow_;
  if (!show) return;
  const int32_t next = show->current_slide + step;
  if (next < 0 || next > int32_t(show->slides.size()) - 1) return;
  show->slide_time = t;
  if (show->current_image) show->current_image->Stop();
  show->current_slide = next;
  show->current_image = show->slides[size_t(next)];
  if (show->current_image) show->current_image->Restart();
  ShowSlideText(*show, false);
}

}  // namespace Corvanta::Frontend
