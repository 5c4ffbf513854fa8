// The error sheet: a sentence above the list of results (MessageList.h) with one or two buttons,
// modal over the page; the engine shows every message box through it. Entered on the main thread
// with the fields of the request; it returns when it closes: 1 for the first button, 2 for the
// second, 0 when Cancel closed it (no button counts as clicked then). Return presses the first
// button, Escape the second (nothing on a one-button sheet).
//
// The look is the classic one, 575 wide: the sentence at the top, the list under it, the buttons
// at the bottom right. The sheet grows with its sentence, and with its list up to 350 high, the
// list scrolling beyond. The layer is borrowed. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Corvanta/Frontend/Window/MessageList.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Frontend::Window {

class RolloverImageButton;
class SheetText;

// The fields of a request for the error sheet.
struct ErrorSheetRequest {
  const std::vector<Installer::InstallerStatus>* results = nullptr;  // null: none
  const char* text = nullptr;     // the sentence
  const char* button1 = nullptr;  // the first label
  const char* button2 = nullptr;  // the second label; null for one button
};

// Where the parts of the sheet go for the heights that its texts take.
struct ErrorSheetLayout {
  int32_t height = 0;  // the sheet's
  RectI sentence;
  RectI list;
  RectI button1;
  RectI button2;
};

class ErrorSheet {
 public:
  static constexpr int32_t kWidth = 575;
  static constexpr int32_t kMinHeight = 203;
  static constexpr int32_t kMaxListHeight = 350;
  static constexpr float kSentenceSize = 13;

  // The layout for a sentence whose lines take sentenceHeight and a list whose items take
  // listHeight (0 for none).
  static ErrorSheetLayout Layout(int32_t sentenceHeight, int32_t listHeight);

  ErrorSheet(SheetLayer& layer, MessageList::Opener opener);
  ~ErrorSheet();

  // Shows the request and returns its result once the sheet has closed. Null labels are empty.
  int32_t Show(const ErrorSheetRequest& request);
  // Closes the sheet that is up with the result 0; nothing when none is up.
  void Cancel();
  bool IsUp() const;
  // The result of the last sheet that closed (0 before any).
  int32_t Result() const { return result_; }
  // The sheet while it is up, for tests and the UI trace.
  Sheet* Current() const;

 private:
  struct Panel;
  void Close(Panel& panel, int32_t result);

  SheetLayer& layer_;
  MessageList::Opener opener_;
  std::vector<Panel*> panels_;  // the sheets being shown, the latest last
  int32_t result_ = 0;
};

}  // namespace Corvanta::Frontend::Window
