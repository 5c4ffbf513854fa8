/*
 * Stacks sheets over the page in the view's frame and runs the loops of modal ones. Each entry
 * keeps the pixels beneath its sheet, taken after the lower sheets were drawn, so sheets must be
 * undone from the top down and drawn from the bottom up. Begin and End change the stack, Rebuild
 * redraws it from one entry upwards, and Refresh and PageComposed repaint only what changed. Input
 * goes to the top sheet, after which Refresh shows the result.
 */
#include "Corvanta/Frontend/Window/SheetLayer.h"

#include <algorithm>

#include "Corvanta/Frontend/Window/RolloverImageButton.h"
#include "SheetsInternal.h"

namespace Corvanta::Frontend::Window {

using Platform::Window::Event;

SheetLayer::SheetLayer(RunLoop& loop, Platform::Window::Backend& backend, WindowView& view)
    : loop_(loop), backend_(backend), view_(view) {}

SheetLayer::~SheetLayer() {
  while (!entries_.empty()) End(*entries_.back().sheet);
}

bool SheetLayer::ModalIsUp() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.mode == Mode::kModal; });
}

// Gives the number of entries, one past the last index, when the sheet is not up.
size_t SheetLayer::IndexOf(const Sheet& sheet) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].sheet == &sheet) return i;
  return entries_.size();
}

RectI SheetLayer::SheetRect(const Sheet& sheet) const {
  const size_t index = IndexOf(sheet);
  return index < entries_.size() ? entries_[index].rect : RectI{};
}

// Centred at the top edge: a sheet 575 wide in a view of 800 starts at 112. One wider than the
// view starts at 0. This is the full place; an entry's rect is the part of it within the frame.
RectI SheetLayer::PlaceOf(const Sheet& sheet) const {
  const Vector2I size = sheet.Size();
  const int32_t left = std::max(0, (view_.GetFrame().Width() - size.x) / 2);
  return {0, left, std::max(0, size.y), left + std::max(0, size.x)};
}

// For a modal sheet this returns only after End has taken it down, so a caller may keep the sheet
// on its stack. A modeless one returns once drawn. A sheet that is already up is left alone.
void SheetLayer::Begin(Sheet& sheet, Mode mode) {
  if (sheet.layer_) return;
  const auto events = [this](const Event& event) { (void)HandleEvent(event); };
  if (mode == Mode::kModal) {
    // One modal sheet at a time: this one waits for the one that is up.
    loop_.RunModal(
        [this] {
          Refresh();
          return !ModalIsUp();
        },
        events);
  }
  // A sheet before the first page (a start-up error) needs a window to be seen in.
  if (view_.GetFrame().Width() == 0)
    view_.SetWindowSize({std::max(kWindowWithoutPage.x, sheet.Size().x), std::max(kWindowWithoutPage.y, sheet.Size().y)});
  sheet.layer_ = this;
  sheet.tracking_ = nullptr;
  // The rect starts empty, which tells Rebuild that there are no saved pixels to put back yet.
  entries_.push_back({&sheet, mode, {}, {}, {}});
  Rebuild(entries_.size() - 1);
  if (mode != Mode::kModal) return;
  loop_.RunModal(
      [this, &sheet] {
        Refresh();
        // End clears the sheet's layer pointer, and that is what stops this loop. Other sheets may
        // come and go meanwhile.
        return sheet.layer_ != this;
      },
      events);
}

void SheetLayer::End(Sheet& sheet) {
  const size_t index = IndexOf(sheet);
  if (index == entries_.size()) return;
  // Undo the sheets from the top down to this one, then draw those above it again.
  RectI changed = entries_[index].rect;
  // An upper sheet's saved pixels include parts of the lower ones, so any other order would bring
  // back pieces of a sheet already removed.
  for (size_t i = entries_.size(); i-- > index;) {
    Internal::CopyPixels(entries_[i].beneath, entries_[i].beneath.Bounds(), view_.GetFrame(),
                         {entries_[i].rect.left, entries_[i].rect.top});
    if (!entries_[i].rect.IsEmpty()) changed = changed.IsEmpty() ? entries_[i].rect : Union(changed, entries_[i].rect);
  }
  sheet.layer_ = nullptr;
  sheet.tracking_ = nullptr;
  // Taken before the entry is erased, so that the observer can still be told what ended.
  const SheetTrace ended = TraceOf(entries_[index]);
  entries_.erase(entries_.begin() + std::ptrdiff_t(index));
  if (observer_) observer_(ended, false);
  // The loop above has already restored the pixels; an empty rect keeps Rebuild from copying them
  // back a second time.
  for (size_t i = index; i < entries_.size(); ++i) entries_[i].rect = {};  // drawn afresh below
  Rebuild(index);
  // Rebuild presents only the sheets that remain, so the area the ended one uncovered is presented
  // here.
  if (!changed.IsEmpty()) view_.Present(changed);
}

// Takes the sheets from this index up off the frame, then places, saves and draws them again. The
// sheets below the index must already be correct in the frame, because their pixels are saved as
// part of what lies beneath.
void SheetLayer::Rebuild(size_t index) {
  Platform::Draw::Frame& frame = view_.GetFrame();
  RectI changed;
  for (size_t i = entries_.size(); i-- > index;) {
    const Entry& entry = entries_[i];
    if (entry.rect.IsEmpty()) continue;
    Internal::CopyPixels(entry.beneath, entry.beneath.Bounds(), frame, {entry.rect.left, entry.rect.top});
    changed = changed.IsEmpty() ? entry.rect : Union(changed, entry.rect);
  }
  for (size_t i = index; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    entry.rect = Intersect(PlaceOf(*entry.sheet), frame.Bounds());
    if (entry.rect.IsEmpty()) {
      entry.beneath = {};
      // Nothing of the sheet is visible, but its marks are still cleared; a dirty flag left set
      // would make each Refresh rebuild again.
      entry.sheet->Drawn();
      continue;
    }
    entry.beneath = Platform::Draw::Frame(entry.rect.Width(), entry.rect.Height());
    // Must come before the drawing, or the sheet would be saved as its own background. The offset
    // moves frame coordinates to the copy's: with a left edge of 112, column 112 goes to column 0.
    Internal::CopyPixels(frame, entry.rect, entry.beneath, {-entry.rect.left, -entry.rect.top});
    Draw(entry, entry.rect);
    entry.sheet->Drawn();
    changed = changed.IsEmpty() ? entry.rect : Union(changed, entry.rect);
  }
  if (!changed.IsEmpty()) view_.Present(changed);
  frameSize_ = {frame.Width(), frame.Height()};
  // The size and the address of the first row are how RedrawInNewFrame recognises the frame later.
  framePixels_ = frame.Width() > 0 ? frame.Row(0) : nullptr;
  TellObserver();
}

void SheetLayer::Draw(Entry& entry, const RectI& clip) {
  Platform::Draw::Frame& frame = view_.GetFrame();
  const RectI saved = frame.Clip();
  // A clip left on the frame by other drawing must not cut the sheet; it is put back afterwards.
  frame.ResetClip();
  frame.SetClip(Intersect(clip, entry.rect));
  const RectI place = PlaceOf(*entry.sheet);
  entry.sheet->Draw(frame, {place.left, place.top});
  frame.SetClip(saved);
}

// For when the page has drawn over this part of the frame: the new page pixels become what lies
// beneath, and the sheets go back on top.
void SheetLayer::PageComposed(const RectI& rect) {
  if (RedrawInNewFrame()) return;
  DrawOver(0, rect);
}

// Goes bottom up, so that each sheet saves the fresh pixels of those below it before it is drawn.
// Only the given part is saved and drawn.
void SheetLayer::DrawOver(size_t index, const RectI& rect) {
  Platform::Draw::Frame& frame = view_.GetFrame();
  for (size_t i = index; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    const RectI part = Intersect(rect, entry.rect);
    if (part.IsEmpty()) continue;
    Internal::CopyPixels(frame, part, entry.beneath, {-entry.rect.left, -entry.rect.top});
    Draw(entry, part);
  }
}

bool SheetLayer::RedrawInNewFrame() {
  // A page of another size gave the view a new frame: what lay beneath is gone with the old one,
  // and the new one holds the page alone.
  const Platform::Draw::Frame& frame = view_.GetFrame();
  if (entries_.empty() || (frame.Width() == frameSize_.x && frame.Height() == frameSize_.y &&
                           (frame.Width() == 0 || frame.Row(0) == framePixels_)))
    return false;
  // Empty rects keep Rebuild from copying pixels of the old frame into the new one.
  for (Entry& entry : entries_) entry.rect = {};
  Rebuild(0);
  return true;
}

void SheetLayer::Refresh() {
  if (RedrawInNewFrame()) return;
  RectI changed;
  bool drew = false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    // A new background, size or control, or a move caused by a resized view, needs more than a
    // partial repaint.
    if (entry.sheet->dirty_ || entry.rect != Intersect(PlaceOf(*entry.sheet), view_.GetFrame().Bounds())) {
      // Lower sheets may already have been repainted in this pass, and the return below would skip
      // presenting them.
      if (!changed.IsEmpty()) view_.Present(changed);
      Rebuild(i);
      return;  // Rebuild drew every sheet above too
    }
    if (!entry.sheet->controlsChanged_) continue;
    // Only where its changed controls were and are: the sheet there, then the sheets above it.
    const RectI place = PlaceOf(*entry.sheet);
    const RectI area = Intersect(Internal::Offset(entry.sheet->ChangedArea(), {place.left, place.top}), entry.rect);
    if (!area.IsEmpty()) {
      Draw(entry, area);
      // The sheets above were just painted over here, and their saved pixels are out of date as
      // well.
      DrawOver(i + 1, area);
      changed = changed.IsEmpty() ? area : Union(changed, area);
    }
    entry.sheet->Drawn();
    drew = true;
  }
  if (!changed.IsEmpty()) view_.Present(changed);
  if (drew) TellObserver();
}

bool SheetLayer::HandleEvent(const Event& event) {
  if (entries_.empty()) return false;
  Entry& top = entries_.back();
  switch (event.kind) {
    case Event::kMouseDown:
    case Event::kMouseUp:
    case Event::kMouseMove:
    case Event::kWheel:
    case Event::kKey:
    case Event::kText:
      // Points are made relative to the sheet. The event may end the sheet, so the entry is not
      // used after this call.
      top.sheet->HandleEvent(event, {event.point.x - top.rect.left, event.point.y - top.rect.top}, backend_);
      Refresh();
      return true;
    case Event::kExposed: view_.Present(view_.GetFrame().Bounds()); return true;
    // A close request is held back while a modal sheet is up and otherwise left to the caller.
    case Event::kClose: return !ModalIsUp() ? false : true;
    default: return false;
  }
}

SheetLayer::SheetTrace SheetLayer::TraceOf(const Entry& entry) const {
  SheetTrace trace{entry.sheet->Name(), entry.rect, entry.mode == Mode::kModal, {}};
  for (const std::unique_ptr<SheetControl>& control : entry.sheet->Controls()) {
    const auto* button = dynamic_cast<const RolloverImageButton*>(control.get());
    if (!button) continue;
    // The button's frame is in sheet coordinates; the trace gives it in those of the view's frame.
    trace.buttons.push_back({button->Title(), Internal::Offset(button->Frame(), {entry.rect.left, entry.rect.top}),
                             button->IsEnabled(), button->IsHidden()});
  }
  return trace;
}

std::vector<SheetLayer::SheetTrace> SheetLayer::Trace() const {
  std::vector<SheetTrace> out;
  for (const Entry& entry : entries_) out.push_back(TraceOf(entry));
  return out;
}

void SheetLayer::TellObserver() {
  if (!observer_) return;
  for (Entry& entry : entries_) {
    const SheetTrace trace = TraceOf(entry);
    std::string line = FormatSheetTrace(trace);
    // The observer hears of a sheet only when its line differs from the last one sent, so redraws
    // that change no traced detail are silent. End reports the removal itself, with false.
    if (line == entry.traced) continue;
    entry.traced = std::move(line);
    observer_(trace, true);
  }
}

// Rectangles are written left, top, right, bottom, unlike the order in RectI: {0, 112, 200, 687}
// becomes 112 0 687 200. Hidden and empty buttons are left out.
std::vector<std::string> SheetTraceFields(const SheetLayer::SheetTrace& trace) {
  const auto rect = [](const RectI& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
  };
  std::vector<std::string> fields = {"sheet", trace.name, trace.modal ? "modal" : "modeless", rect(trace.rect)};
  for (const SheetLayer::ButtonTrace& button : trace.buttons) {
    if (button.hidden || button.rect.IsEmpty()) continue;
    fields.push_back("button " + rect(button.rect) + (button.enabled ? " enabled " : " disabled ") + button.title);
  }
  return fields;
}

std::string FormatSheetTrace(const SheetLayer::SheetTrace& trace) {
  std::string line;
  // The tab goes before each field but the first, so the line has none at its end.
  for (const std::string& field : SheetTraceFields(trace)) line += (line.empty() ? "" : "\t") + field;
  return line;
}

}  // namespace Corvanta::Frontend::Window
