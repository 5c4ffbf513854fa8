// The edit boxes over text_entry widgets, and the table from each field to its widget.
#include <algorithm>

#include "Corvanta/Frontend/Pages/EditField.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Hash.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Frontend {
namespace {
constexpr uint32_t kUsed = 0x80000000u;
constexpr size_t kMinSlots = 8;

// The whole handle: on 64 bits its first four bytes alone leave every field of one allocation
// arena in a few slots.
uint32_t HashOf(const NativeControl* field) { return Hash::Fnv1a32Buffer(&field, sizeof field) | kUsed; }
}  // namespace

bool InstallerUI::CreateEditBox(Widget* widget) {
  if (!widget || widget->type != WidgetType::kTextEntry || widget->native_control) return false;
  // The page files place the field above native_control_size: its lower edge on the rectangle's
  // top. (The window's bottom-up frame is the view's business; page coordinates need no height.)
  const RectI& at = widget->native_control_size;
  const int32_t height = at.bottom - at.top;
  const RectI frame{at.top - height, at.left, at.top, at.right};
  // An opaque colour draws the text; any other alpha leaves it transparent.
  const uint32_t colour = (widget->color >> 24) == 0xFF ? widget->color : widget->color & 0x00FFFFFFu;
  auto field = std::make_unique<EditField>(frame, colour, widget->font, float(widget->size));
  if (!RegisterEditBox(field.get(), widget)) return false;
  widget->native_control = std::move(field);
  widget->native_control_owner = this;
  return true;
}

size_t InstallerUI::ProbeEditBox(const NativeControl* field, uint32_t hash) const {
  const size_t mask = editBoxes_.size() - 1;
  size_t i = hash & mask;
  while (editBoxes_[i].hash != 0 && !(editBoxes_[i].hash == hash && editBoxes_[i].field == field)) i = (i + 1) & mask;
  return i;
}

void InstallerUI::PlaceEditBox(const EditBoxSlot& slot) {
  const size_t mask = editBoxes_.size() - 1;
  size_t i = slot.hash & mask;
  while (editBoxes_[i].hash != 0) i = (i + 1) & mask;
  editBoxes_[i] = slot;
}

bool InstallerUI::RegisterEditBox(const NativeControl* field, Widget* widget) {
  const uint32_t hash = HashOf(field);
  if (!editBoxes_.empty() && editBoxes_[ProbeEditBox(field, hash)].hash != 0) return false;
  if (editBoxCount_ >= editBoxes_.size() * 3 / 4) {
    std::vector<EditBoxSlot> old(std::max(editBoxes_.size() * 2, kMinSlots));
    old.swap(editBoxes_);
    for (const EditBoxSlot& slot : old)
      if (slot.hash != 0) PlaceEditBox(slot);
  }
  PlaceEditBox({hash, field, widget});
  ++editBoxCount_;
  return true;
}

void InstallerUI::DestroyEditBox(Widget* widget) {
  if (!widget || !widget->native_control) return;
  const NativeControl* field = widget->native_control.get();
  if (!editBoxes_.empty()) {
    const size_t mask = editBoxes_.size() - 1;
    const size_t i = ProbeEditBox(field, HashOf(field));
    if (editBoxes_[i].hash != 0) {
      editBoxes_[i] = EditBoxSlot{};
      --editBoxCount_;
      // The back-shift of the radio table: every later entry of the run is placed again, so that
      // no lookup stops at the hole.
      for (size_t j = (i + 1) & mask; editBoxes_[j].hash != 0; j = (j + 1) & mask) {
        const EditBoxSlot moved = editBoxes_[j];
        editBoxes_[j] = EditBoxSlot{};
        PlaceEditBox(moved);
      }
    }
  }
  widget->native_control.reset();
  widget->native_control_owner = nullptr;
}

bool InstallerUI::NextEditBox(int32_t& slot, Widget*& widget) const {
  for (size_t i = size_t(std::max(slot, 0)); i < editBoxes_.size(); ++i) {
    if (editBoxes_[i].hash == 0) continue;
    widget = editBoxes_[i].widget;
    slot = int32_t(i + 1);
    return true;
  }
  return false;
}

bool InstallerUI::StoreEditBoxValues() {
  int32_t slot = 0;
  Widget* widget = nullptr;
  while (NextEditBox(slot, widget)) {
    if (widget->bound_symbol.empty()) continue;
    if (const auto* field = dynamic_cast<const EditField*>(widget->native_control.get()))
      Installer::Symbols.Set(widget->bound_symbol.c_str(), field->Text().c_str());
  }
  return true;
}

}  // namespace Corvanta::Frontend
