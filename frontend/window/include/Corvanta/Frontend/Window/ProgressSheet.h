// The progress sheet: a title, a progress bar, a status line and a Stop button that becomes an OK
// button at the end, in a plain form or in a form that also shows a page (an HTML file beside the
// installer's data; scripts do not run, so its locale query changes nothing).
//
// Shown without a modal loop: Show returns as soon as the sheet is up and the program's loop goes
// on while the install runs; input goes to the sheet, and a modal sheet that comes (an error, a
// disc) goes over it and leaves it beneath. The bar never moves back. Without the skin's bar
// pictures a plain bar is drawn. The form chosen last stays the sheet in use.
//
// The layer is borrowed. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Corvanta/Frontend/Window/CVProgress.h"
#include "Corvanta/Frontend/Window/RolloverImageButton.h"
#include "Corvanta/Frontend/Window/ScrollingTextView.h"
#include "Corvanta/Frontend/Window/Sheet.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"
#include "Corvanta/Frontend/Window/SheetText.h"

namespace Corvanta::Lock {
class Event;
}

namespace Corvanta::Frontend::Window {

class ProgressSheet {
 public:
  static constexpr Vector2I kPlainSize{480, 160};
  static constexpr Vector2I kPageSize{600, 440};

  explicit ProgressSheet(SheetLayer& layer, SheetTypeface& typeface = GetSheetTypeface());
  ~ProgressSheet();
  ProgressSheet(const ProgressSheet&) = delete;
  ProgressSheet& operator=(const ProgressSheet&) = delete;

  // progressSheetShow: the page's path (either separator), "" for the plain form. Stays hidden
  // while the engine is quiet.
  void Show(const std::string& pagePath);
  // progressSheetUpdateBar: a fraction not above the bar's value changes nothing; otherwise the
  // bar and the title ("20% - <window title>", with " - <patch>" while a patch is applied).
  void UpdateBar(float fraction, const std::string& patchName);
  // progressSheetSetMessage: the status line (also reported to the agent).
  void SetMessage(const std::string& text);
  // progressSheetWaitForOK: Stop becomes OK (Return presses it); OK signals the event once. The
  // event is the caller's and must outlive the sheet's use of it.
  void WaitForOK(Lock::Event* event);
  void DisableStop();
  void EnableStop();
  // progressSheetHide: the sheet goes.
  void Hide();

  // For the tests and the UI trace: the form in use.
  bool IsUp() const;
  Sheet& GetSheet() { return *form_->sheet; }
  SheetText& Title() { return *form_->title; }
  CVProgress& Bar() { return *form_->bar; }
  SheetText& Message() { return *form_->message; }
  RolloverImageButton& Button() { return *form_->button; }
  ScrollingTextView* Page() { return form_->page; }  // null in the plain form

 private:
  struct Form {
    std::unique_ptr<Sheet> sheet;
    SheetText* title = nullptr;
    CVProgress* bar = nullptr;
    SheetText* message = nullptr;
    RolloverImageButton* button = nullptr;
    ScrollingTextView* page = nullptr;
  };
  void Build(Form& form, bool withPage, SheetTypeface& typeface);
  void LoadSkin(bool withPage);
  void Stop();
  void Confirm();

  SheetLayer& layer_;
  Form plain_;
  Form withPage_;
  Form* form_ = &plain_;
  Lock::Event* okEvent_ = nullptr;
};

}  // namespace Corvanta::Frontend::Window
