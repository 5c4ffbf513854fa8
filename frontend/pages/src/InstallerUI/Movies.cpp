// The page's movies as the sound system and shutdown reach them.
#include "Corvanta/Frontend/Pages/InstallerUI.h"

#include <memory>

#include "Corvanta/Frontend/Resources/Image.h"

namespace Corvanta::Frontend {

void InstallerUI::MuteMovies(bool mute) {
  if (slideText_ && slideText_->image) {
    Image* pictures[] = {slideText_->image, slideshow_ ? slideshow_->image_text : nullptr};
    for (Image* picture : pictures) {
      if (!picture) continue;
      if (mute)
        picture->Mute();
      else
        picture->Unmute();
    }
  }
  // The page's movie widgets follow too: everything pauses with the window, and a movie's sound
  // track would play on.
  for (const std::unique_ptr<Widget>& widget : widgets_) {
    if (widget->type != WidgetType::kMovie || !widget->image) continue;
    if (mute)
      widget->image->Mute();
    else
      widget->image->Unmute();
  }
  if (soundToggleButton_) {
    // Shows the new sound state at once.
    soundToggleButton_->interaction_state = kInteractionSelectedOver;
    UpdateWidgetStates(false, soundToggleButton_, false);
  }
}

void InstallerUI::PauseMovies() { MuteMovies(true); }
void InstallerUI::ResumeMovies() { MuteMovies(false); }

void InstallerUI::StopSlideshowMovie() {
  if (!slideshow_) return;
  if (slideshow_->current_image) slideshow_->current_image->Stop();
  if (slideshow_->image_text) slideshow_->image_text->Stop();
}

}  // namespace Corvanta::Frontend
