// The desktop's services: opening an address in the user's default program (the browser for a
// web address, the mail program for mailto:, the file's program for file:), and a notice on the
// desktop.
//
// The system's opener runs xdg-open, and the notice notify-send, each found only in the system's
// program folders (never through PATH), with an argument vector: no shell ever sees a text. Tests
// replace the opener, the notifier or the folders (Test/DesktopTesting.h). Any thread.
#pragma once

namespace Corvanta::Platform {

// True when the address was handed over: xdg-open exited with 0, or was still running after two
// seconds (a launcher that waits for the program it started). False when xdg-open is missing,
// cannot start or fails. Every address is passed on as it is; which ones a caller may open is
// the caller's rule. Null or empty opens nothing and answers false.
[[nodiscard]] bool OpenAddress(const char* address);

// Shows a notice with the title and the message, each one argument as it stands (quotes, accents
// and a leading '-' included), and the picture at iconPath when it is not null or empty. True when
// notify-send started; it is not waited for. False when notify-send is missing or cannot start:
// the notice is a courtesy, and nothing else depends on it.
[[nodiscard]] bool Notify(const char* title, const char* message, const char* iconPath);

}  // namespace Corvanta::Platform
