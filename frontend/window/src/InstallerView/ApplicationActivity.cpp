/*
 * Focus and visibility events each become one call that pauses or resumes all sound, while any
 * other event returns before the still unset active is read.
 */
#include "InstallerView/ApplicationActivity.h"

#include "Corvanta/Installer/Foundation/Bridge.h"

namespace Corvanta::Frontend::Window {

using Platform::Window::Event;

void FollowApplicationActivity(const Event& event) {
  bool active;
  switch (event.kind) {
    case Event::kFocus: active = event.focused; break;
    case Event::kShown: active = event.shown; break;
    default: return;
  }
  if (active) {
    Installer::SoundResumeAll(false);
  } else {
    Installer::SoundPauseAll();
  }
}

}  // namespace Corvanta::Frontend::Window
