/*
 * Records what the user interface shows and does as lines of tab-separated fields in a trace file.
 * Choice, Page and Command build the fields and pass them to Line, which writes them and then
 * tells an observer. The file and the observer are shared state under one mutex, and without an
 * open file Line neither writes nor notifies.
 */
#include "Corvanta/Frontend/Window/UiTrace.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "Corvanta/Frontend/Pages/EditField.h"

namespace Corvanta::Frontend::Window::UiTrace {
namespace {

std::mutex traceMutex;
FILE* traceFile = nullptr;  // guarded by traceMutex
LineObserver lineObserver;  // guarded by traceMutex

// Tabs and line breaks become spaces, so that a label cannot split its field or its line.
std::string Clean(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

bool Open(const std::string& path, std::string* error) {
  // Opened before the old file is closed: when this fails, a trace already running goes on.
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    if (error) *error = "cannot write the trace " + path;
    return false;
  }
  std::lock_guard<std::mutex> hold(traceMutex);
  if (traceFile) std::fclose(traceFile);
  traceFile = file;
  return true;
}

void Close() {
  std::lock_guard<std::mutex> hold(traceMutex);
  if (traceFile) std::fclose(traceFile);
  traceFile = nullptr;
}

bool IsOpen() {
  std::lock_guard<std::mutex> hold(traceMutex);
  return traceFile != nullptr;
}

// The observer receives the fields as passed in, before Clean has replaced anything.
void Line(const std::vector<std::string>& fields) {
  LineObserver observer;
  {
    std::lock_guard<std::mutex> hold(traceMutex);
    if (!traceFile) return;
    std::string line;
    for (const std::string& field : fields) {
      if (!line.empty()) line += '\t';
      line += Clean(field);
    }
    line += '\n';
    (void)std::fwrite(line.data(), 1, line.size(), traceFile);  // a test waits for it: at once
    (void)std::fflush(traceFile);
    // Copied under the lock but called after it is released. The mutex is not recursive, so an
    // observer that called back into Line or SetLineObserver would otherwise deadlock. The copy
    // also stays valid if another thread replaces the observer meanwhile, which means the old one
    // may still get a line after SetLineObserver returns.
    observer = lineObserver;
  }
  if (observer) observer(fields);
}

void SetLineObserver(LineObserver observer) {
  std::lock_guard<std::mutex> hold(traceMutex);
  lineObserver = std::move(observer);
}

// The order is left, top, right, bottom, unlike RectI's own, which starts with top.
std::string RectField(const RectI& rect) {
  return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right) + " " +
         std::to_string(rect.bottom);
}

// Gives the type, the rectangle and the label separated by spaces, such as "page_link 10 20 110 50
// Next". The label comes last because it may hold spaces itself.
std::string WidgetField(const Widget& widget) {
  // A text entry is clicked on its field.
  const auto* field = dynamic_cast<const EditField*>(widget.native_control.get());
  // A text entry without an EditField falls back to the hit rectangle, as the cast then gives
  // null.
  const RectI rect = widget.type == WidgetType::kTextEntry && field ? field->Frame() : InstallerUI::HitRect(widget);
  return std::string(TypeName(widget.type)) + " " + RectField(rect) + " " + widget.label;
}

const char* TypeName(WidgetType type) {
  switch (type) {
    case WidgetType::kStaticText: return "static_text";
    case WidgetType::kVsync: return "vsync";
    case WidgetType::kLaunchAppAndQuit: return "launch_app_and_quit";
    case WidgetType::kLaunchAppBootstrapAndQuit: return "launch_app_bootstrap_and_quit";
    case WidgetType::kLaunchAppAndWait: return "launch_app_and_wait";
    case WidgetType::kBeginInstall: return "begin_install";
    case WidgetType::kInstallAgainButton: return "install_again_button";
    case WidgetType::kPageLink: return "page_link";
    case WidgetType::kUrlLink: return "url_link";
    case WidgetType::kFileLink: return "file_link";
    case WidgetType::kRadioButton: return "radio_button";
    case WidgetType::kCheckBox: return "check_box";
    case WidgetType::kExitButton: return "exit_button";
    case WidgetType::kProgressBar: return "progress_bar";
    case WidgetType::kProgressText: return "progress_text";
    case WidgetType::kPercentText: return "percent_text";
    case WidgetType::kProgressBarReplacement: return "progress_bar_replacement";
    case WidgetType::kProgressTextReplacement: return "progress_text_replacement";
    case WidgetType::kPercentTextReplacement: return "percent_text_replacement";
    case WidgetType::kCancelInstall: return "cancel_install";
    case WidgetType::kSoundPlay: return "sound_play";
    case WidgetType::kSoundStop: return "sound_stop";
    case WidgetType::kSlideshow: return "slideshow";
    case WidgetType::kSlide: return "slide";
    case WidgetType::kPrevSlide: return "prev_slide";
    case WidgetType::kNextSlide: return "next_slide";
    case WidgetType::kSlideText: return "slide_text";
    case WidgetType::kInstallingText: return "installing_text";
    case WidgetType::kSystemButton: return "system_button";
    case WidgetType::kPanel: return "panel";
    case WidgetType::kXofnText: return "xofn_text";
    case WidgetType::kMovie: return "movie";
    case WidgetType::kTextEntry: return "text_entry";
    case WidgetType::kChooseFolder: return "choose_folder";
    case WidgetType::kBrowseFolder: return "browse_folder";
    case WidgetType::kShowEula: return "show_eula";
    case WidgetType::kShowEula2: return "show_eula2";
    case WidgetType::kPathLabel: return "path_label";
  }
  // Reached only by a value that no case names; the switch has no default, which lets a compiler
  // warn about an enumerator left out.
  return "widget";
}

// Keeps what follows the last slash of either kind: "ui/start.html" gives "start.html", and a path
// ending in a slash gives an empty name.
std::string PageName(const std::string& page) {
  const size_t slash = page.find_last_of("/\\");
  return slash == std::string::npos ? page : page.substr(slash + 1);
}

void Choice(bool window) { Line({"choice", window ? "window" : "headless"}); }

void Page(const InstallerUI& ui) {
  // Spares building the fields when nothing is traced. Line checks again, since the file may be
  // closed in between.
  if (!IsOpen()) return;
  std::vector<std::string> fields = {"page", PageName(ui.CurrentPage())};
  // Besides the interactive widgets, a text entry is listed once it has a native control.
  for (const auto& widget : ui.Widgets())
    if (InstallerUI::IsInteractive(*widget) || (widget->type == WidgetType::kTextEntry && widget->native_control))
      fields.push_back(WidgetField(*widget));
  Line(fields);
}

void Command(const Widget& widget) { Line({"command", WidgetField(widget)}); }

}  // namespace Corvanta::Frontend::Window::UiTrace
