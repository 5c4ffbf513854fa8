// Results shown to the user: a list of statuses with a heading and one or two buttons, either in
// the message sheet of the user interface (the caller waits for the answer) or, when the option
// "errors" names a file, appended to that message log without waiting for anyone.
//
// Any thread may call; the sheet itself runs wherever the installed SheetPresenter runs it
// (Services.h). One sheet is up at a time: a new request closes the one that is up first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// The answers: which button was clicked, or kCancelled (0) when the sheet was closed from outside
// (CancelMessages, or a newer request). In log mode the answer is always defaultButton.
using MessageAnswer = SheetPresenter::Answer;

// Shows the results. button2 null makes a one-button sheet; defaultButton (1, or 2 with a second
// button) is the answer taken in log mode, whose block names it as clicked. A single CANCEL with
// no message and no second button is a silent cancellation: nothing is shown and the answer is 1.
// logStatus (may be null) receives OK, or the failure to write the message log; a log that cannot
// be written is also reported on the standard error stream, with the messages, so that none is
// lost.
int32_t ShowMessages(const std::vector<InstallerStatus>& results, const char* heading, const char* button1,
                     const char* button2, int32_t defaultButton, InstallerStatus* logStatus = nullptr);

// Closes the message sheet that is up; its ShowMessages answers kCancelled.
void CancelMessages();

// The block that ShowMessages appends to the message log at `path`: an empty line, the header
// "====  Message Log <ctime without its line end>  ====", one "<level name>: <message>" line per
// status and "CLICKED: <button>". The file is created when missing, never truncated.
[[nodiscard]] InstallerStatus AppendMessageLog(const std::string& path, const std::vector<InstallerStatus>& results,
                                               const char* clicked);

}  // namespace Corvanta::Installer
