// The window's trace for tests: a text file of one line per event that a test waits for, so that
// it clicks by the rectangles the program reports and never waits a fixed time. Off until the
// tests' build of the program opens it (CORVANTA_UI_TRACE); every call is then a no-op, so the
// window's parts may trace whatever they show.
//
// A line is tab-separated fields, the first naming its kind:
//   choice  window | headless
//   page    NAME  WIDGET...       a page composed for the first time, with its interactive widgets
//                                 and its text entries
//   command WIDGET                a click or a hotkey runs the widget's command
//   selected WIDGET 0 | 1         a check box's or radio button's selection after its command
//   symbol  NAME  VALUE           a text entry's symbol after a command
//   shot    shown | left  PATH    a picture of the page written
//   shot    sheet  PATH           a picture of the sheet, just after its sheet line (below)
// where WIDGET is "TYPE LEFT TOP RIGHT BOTTOM LABEL": the page element's name, its hit rectangle
// (a text entry's: its field's) and its label (tabs and line ends as spaces). Other kinds add their
// own lines through Line:
//   sheet   NAME  modal|modeless  LEFT TOP RIGHT BOTTOM  BUTTON...   a sheet up, or changed
//   sheet-end NAME                                                   a sheet taken down
//   progress TITLE                                 the progress sheet's title after its bar moved
//   disc    PROMPT                                 the disc dialog about to come up, asking so
//   messages SENTENCE MESSAGE...                   an error sheet's sentence and listed messages,
//                                                  just before its sheet line
// where BUTTON is "button LEFT TOP RIGHT BOTTOM enabled|disabled LABEL" (SheetLayer.h).
//
// Any thread: each line is written and flushed whole.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/InstallerUI.h"

namespace Corvanta::Frontend::Window::UiTrace {

// Creates (or empties) the file; false with *error when it cannot be opened.
[[nodiscard]] bool Open(const std::string& path, std::string* error);
void Close();
bool IsOpen();

// One line of the fields, joined by tabs; a field's own tabs and line ends become spaces.
void Line(const std::vector<std::string>& fields);
// Told of each line once it is written, on the thread that wrote it and outside the trace's lock,
// so that it may write lines of its own: the tests' build of the program adds the sheets' pictures.
using LineObserver = std::function<void(const std::vector<std::string>& fields)>;
void SetLineObserver(LineObserver observer);

// "TYPE LEFT TOP RIGHT BOTTOM LABEL" of a widget (the element's name, the hit rectangle or a text
// entry's field).
std::string WidgetField(const Widget& widget);
// "LEFT TOP RIGHT BOTTOM".
std::string RectField(const RectI& rect);
// The page element's name of a widget type ("page_link"); "widget" for one without.
const char* TypeName(WidgetType type);

// The page's file name without its folder (the runtime knows the page by its resolved path).
std::string PageName(const std::string& page);

// The lines above.
void Choice(bool window);
void Page(const InstallerUI& ui);
void Command(const Widget& widget);

}  // namespace Corvanta::Frontend::Window::UiTrace
