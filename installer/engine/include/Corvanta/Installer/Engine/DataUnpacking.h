// Installer data folders copied out of the UI data archives into the temporary data folder: one
// folder kind ("Unpack", "ExternalLinks") for the product's code and locale, and the thread that
// unpacks the "Unpack" folders while the user reads the licence.
//
// The UI-data unpack runs once per process; its state is the engine's unpack state (0 not started,
// 1 running, 2 finished). The licence step starts it (StartUIDataUnpack, main thread); the result
// and the wait may be asked from any thread.
#pragma once
#include <cstdint>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// The folder kind's folders of the archive set (kUIArchivePreload, kUIArchiveMain) extracted with
// the open flags, in this order: InstallCD\<ProductCode>\<LocCode>\<kind>\ and its Global\ twin,
// then the same under InstallCD\ALL\ (not for the preload set); InstallCD\<kind>\ when the product
// definitions have no LocCode. The most severe result of every folder unpacked: a failure of an
// early folder is not hidden by a later one that went well. A failed locale folder skips its Global
// twin. Without a LocCode the first ERROR stops the rest.
InstallerStatus UnpackInstallCDFolder(const char* kind, int32_t archiveSet, uint32_t flags);

// When the unpack has not started: makes sure the data-file map exists and holds the main UI
// archive, marks the unpack as running and starts UnpackUIDataThread on a thread of its own
// (InstallerBeginThread). The state is running before the thread exists, so an install that starts
// at once still waits for it. False when an earlier call started it.
bool StartUIDataUnpack();

// The thread body: unpacks the "Unpack" folders of the main UI archive and keeps the result; a
// failure is shown (under "{UnableToLoadData}") before the unpack is marked finished, so an install
// waiting for it goes on only once the user has seen it. The argument is not used.
void UnpackUIDataThread(void* argument);

// Waits, in 10 ms steps, while the unpack runs; then the unpack's result (OK when it never
// started). A failure has been shown already: an install that stops for it reports CANCEL with an
// empty text.
InstallerStatus WaitForUIDataUnpack();
// The kept result of the unpack; OK until it has finished.
InstallerStatus GetUIDataUnpackResult();

}  // namespace Corvanta::Installer
