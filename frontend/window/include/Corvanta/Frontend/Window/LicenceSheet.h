// The licence-agreement sheet and its web mode: an HTML document in a scrolling text view with two
// buttons, the first (agree) held disabled until the user has scrolled to the end when the
// caller asks for it; in web mode one close button.
//
// Both are modal: Show returns once a button has ended the sheet, after the callback has run.
// While the first button waits, a modal timer checks the view every 0.1 s; the end reached once
// enables it for good. A document that fits is at its end at once. A link that asks for a window
// of its own opens only when it is a web or mail address (Platform::OpenAddress); other links go
// to a document beside the shown one, in the view, or nowhere. A document that cannot be read
// leaves the view empty, and the buttons work as usual.
//
// The layer and loop are borrowed. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Corvanta/Frontend/Window/RolloverImageButton.h"
#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Frontend/Window/ScrollingTextView.h"
#include "Corvanta/Frontend/Window/Sheet.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"
#include "Corvanta/Frontend/Window/SheetText.h"
#include "Corvanta/Installer/Foundation/Bridge.h"

namespace Corvanta::Frontend::Window {

class LicenceSheet {
 public:
  static constexpr Vector2I kSize{600, 460};
  static constexpr uint32_t kCheckIntervalUs = 100000;

  LicenceSheet(SheetLayer& layer, RunLoop& loop, SheetTypeface& typeface = GetSheetTypeface());
  ~LicenceSheet();
  LicenceSheet(const LicenceSheet&) = delete;
  LicenceSheet& operator=(const LicenceSheet&) = delete;

  // doRtfSheet: the document's path (either separator), the buttons' titles as they are shown,
  // the callback (null: none) and whether agreeing waits for the end.
  void Show(const std::string& documentPath, const std::string& button1, const std::string& button2,
            Installer::RtfSheetCallback callback, bool scrollToEnd);
  // doWebSheet: the page (a path, or a file: address) with the close button "{OK}".
  void ShowWeb(const std::string& address);

  // For the tests and the UI trace.
  Sheet& GetSheet() { return sheet_; }
  ScrollingTextView& View() { return *view_; }
  RolloverImageButton& First() { return *first_; }
  RolloverImageButton& Second() { return *second_; }
  SheetText& Hint() { return *hint_; }
  bool InWebMode() const { return web_; }

 private:
  void Load(const std::string& path);
  void Follow(const LaidOutPiece& link);
  void CheckScrolledToEnd();
  void StopChecking();
  void Finish(int32_t button);

  SheetLayer& layer_;
  RunLoop& loop_;
  Sheet sheet_;
  ScrollingTextView* view_;
  SheetText* hint_;
  RolloverImageButton* first_;
  RolloverImageButton* second_;
  std::string folder_;  // the shown document's folder, for its relative links
  Installer::RtfSheetCallback callback_ = nullptr;
  int32_t timer_ = 0;
  bool web_ = false;
};

}  // namespace Corvanta::Frontend::Window
