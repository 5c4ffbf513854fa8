#include "Corvanta/Frontend/Window/ErrorSheet.h"

#include <algorithm>

#include "Corvanta/Frontend/Headless/StripAccelerator.h"
#include "Corvanta/Frontend/Window/RolloverImageButton.h"
#include "Corvanta/Frontend/Window/SheetText.h"
#include "Corvanta/Frontend/Window/UiTrace.h"

namespace Corvanta::Frontend::Window {

namespace {
// The classic look at its least height, top-down: sentence, list and buttons.
constexpr RectI kSentence{6, 17, 43, 558};
constexpr RectI kList{50, 20, 143, 555};
constexpr RectI kButton1{159, 434, 191, 561};
constexpr RectI kButton2{159, 301, 191, 428};
constexpr int32_t kTextPadding = 8;
}  // namespace

struct ErrorSheet::Panel {
  Sheet sheet{"error", {kWidth, kMinHeight}};
  SheetText* sentence = nullptr;
  MessageList* list = nullptr;
  RolloverImageButton* button1 = nullptr;
  RolloverImageButton* button2 = nullptr;
  int32_t result = 0;  // 0 until a button or Cancel closes it
};

ErrorSheetLayout ErrorSheet::Layout(int32_t sentenceHeight, int32_t listHeight) {
  // The sentence keeps its top edge and grows downwards; the list takes what its items need, up
  // to its limit; the buttons keep their distance from the bottom.
  const int32_t sentence = sentenceHeight + kTextPadding;
  const int32_t grownBy = sentence - kSentence.Height();
  const int32_t list = std::min(listHeight + kTextPadding, kMaxListHeight);
  const int32_t height = std::max(kMinHeight + grownBy + (list - kList.Height()), kMinHeight + grownBy);
  const int32_t below = height - kMinHeight;  // what the bottom moved by
  ErrorSheetLayout layout;
  layout.height = height;
  layout.sentence = {kSentence.top, kSentence.left, kSentence.top + sentence, kSentence.right};
  layout.list = {kList.top + grownBy, kList.left, kList.bottom + below, kList.right};
  layout.button1 = {kButton1.top + below, kButton1.left, kButton1.bottom + below, kButton1.right};
  layout.button2 = {kButton2.top + below, kButton2.left, kButton2.bottom + below, kButton2.right};
  return layout;
}

ErrorSheet::ErrorSheet(SheetLayer& layer, MessageList::Opener opener) : layer_(layer), opener_(std::move(opener)) {}

ErrorSheet::~ErrorSheet() {
  for (Panel* panel : panels_) layer_.End(panel->sheet);
}

bool ErrorSheet::IsUp() const { return Current() != nullptr; }

Sheet* ErrorSheet::Current() const {
  for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
    if ((*it)->sheet.IsUp()) return &(*it)->sheet;
  return nullptr;
}

int32_t ErrorSheet::Show(const ErrorSheetRequest& request) {
  auto panel = std::make_unique<Panel>();
  Sheet& sheet = panel->sheet;
  panel->sentence = &sheet.Add(std::make_unique<SheetText>(kSentence, request.text ? request.text : "",
                                                           kSentenceSize, 0xFF000000));
  panel->list = &sheet.Add(std::make_unique<MessageList>(kList, opener_));
  if (request.results) panel->list->SetResults(*request.results);
  panel->button1 = &sheet.Add(std::make_unique<RolloverImageButton>(kButton1, StripAccelerator(request.button1)));
  Panel* self = panel.get();
  panel->button1->SetAction([this, self] { Close(*self, 1); });
  sheet.SetDefaultButton(panel->button1);
  panel->button2 = &sheet.Add(std::make_unique<RolloverImageButton>(kButton2, StripAccelerator(request.button2)));
  if (request.button2) {
    panel->button2->SetAction([this, self] { Close(*self, 2); });
    sheet.SetCancelButton(panel->button2);
  } else {
    panel->button2->SetHidden(true);  // one button: Escape does nothing
  }

  const ErrorSheetLayout layout = Layout(panel->sentence->UsedHeight(), panel->list->ContentHeight());
  sheet.SetSize({kWidth, layout.height});
  panel->sentence->SetFrame(layout.sentence);
  panel->list->SetFrame(layout.list);
  panel->button1->SetFrame(layout.button1);
  panel->button2->SetFrame(layout.button2);

  // What it says, for a test to read before the sheet's own line.
  std::vector<std::string> said = {"messages", request.text ? request.text : ""};
  if (request.results)
    for (const Installer::InstallerStatus& status : *request.results)
      if (!status.message.empty()) said.push_back(status.message);
  UiTrace::Line(said);

  // A request that comes while a sheet is up (a posted call of its loop) waits for that one.
  panels_.push_back(self);
  layer_.Begin(sheet, SheetLayer::Mode::kModal);
  panels_.erase(std::find(panels_.begin(), panels_.end(), self));
  return self->result;
}

void ErrorSheet::Cancel() {
  for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
    if ((*it)->sheet.IsUp()) return Close(**it, 0);
}

void ErrorSheet::Close(Panel& panel, int32_t result) {
  panel.result = result;
  result_ = result;
  layer_.End(panel.sheet);
}

}  // namespace Corvanta::Frontend::Window
