// The install progress display: carries progress values and status texts from the install thread
// and the job threads to the user interface on the main thread, through the bridge.
//
// The product decides where progress shows: when its product data defines
// "ProgressBarInMainWindow", the main window shows the page "Installing.xml" with its progress
// widgets; otherwise a progress sheet is shown over the window. Every call but
// ShowInstallProgressPage returns at once; the bodies run on the main thread later, in the order
// they were posted. The last percentage shown is kept by the main thread only.
#pragma once

namespace Corvanta::Installer {

bool IsProgressBarInMainWindow();
// Any thread: queues InstallProgress::SetPercent of the value (an overall fraction).
void PostProgressUpdate(float value);
// From the install thread: shows the page or the sheet (with the text) and waits until it is up.
void ShowInstallProgressPage(const char* text);

// The one-time condition "InstallProgress" that ShowInstallProgressPage sets lives with the file
// list's conditions; the file list installs the setter at start-up. Default: nothing is set.
using OneTimeConditionSetter = void (*)(const char* name, bool value);
void SetOneTimeConditionSetter(OneTimeConditionSetter setter);

namespace InstallProgress {
// Main thread: shows the value (an overall fraction) in the page's first bar and percent text, or
// in the sheet's bar.
void SetPercent(float value);
// Any thread: the status text, filled into the format when the format is not empty; without
// force the page's text throttles its updates.
void PostStatus(const char* text, const char* format, bool force);
// Any thread: hides the page's stop widget, or disables the sheet's stop button.
void DisableStop();
// The percent text for a shown fraction: rounded to the nearest percent in single precision, but
// never below 1.
int PercentOf(float value);
}  // namespace InstallProgress

}  // namespace Corvanta::Installer
