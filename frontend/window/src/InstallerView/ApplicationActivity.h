// The application's activity as the sound system hears of it.
#pragma once
#include "Corvanta/Platform/Window/Backend.h"

namespace Corvanta::Frontend::Window {

// The window losing input focus, hidden or minimised pauses every sound (SoundPauseAll); taking
// focus, shown or restored resumes them, unless the user switched the sound off
// (SoundResumeAll without force). Other events change nothing.
void FollowApplicationActivity(const Platform::Window::Event& event);

}  // namespace Corvanta::Frontend::Window
