// The desktop's services: opening an address in the user's default program (the browser for a
// web address, the mail program for mailto:, the file's program for file:).
//
// The system's opener runs xdg-open, found only in the system's program folders (never through
// PATH), with the address as its one argument: no shell ever sees it. Tests replace the opener or
// the folders (Test/DesktopTesting.h). Any thread.
#pragma once

namespace Corvanta::Platform {

// True when the address was handed over: xdg-open exited with 0, or was still running after two
// seconds (a launcher that waits for the program it started). False when xdg-open is missing,
// cannot start or fails. Every address is passed on as it is; which ones a caller may open is
// the caller's rule. Null or empty opens nothing and answers false.
[[nodiscard]] bool OpenAddress(const char* address);

}  // namespace Corvanta::Platform
