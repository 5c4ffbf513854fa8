// The disc dialog: asks for a named volume (a disc of the product, or its installer-data medium)
// and waits, modal over the page, until it is mounted or the user cancels. Every half second of
// the loop's clock it looks (FindVolumeByName): the wanted volume closes the dialog; otherwise the
// product's wrong discs are ejected (EjectDiscs, the requested volume kept in), and one that was
// busy is tried again at the next look. Volumes that are not the product's are never ejected.
//
// Entered on the main thread with the fields of the request; returns the volume's mount path in
// '\' form, or "" when cancelled. The prompt is "{PleaseInsertUSB%s}" when the localisation has
// it, else "{PleaseInsertCD%s}". The layer and loop are borrowed. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"

namespace Corvanta::Frontend::Window {

struct DiscRequest {
  const char* volumeName = nullptr;   // compared ignoring case; null or "" any
  const char* checkFile = nullptr;    // relative to the volume's root; null or "" none
  const char* displayName = nullptr;  // put into the prompt
};

class DiscDialog {
 public:
  static constexpr uint32_t kCheckIntervalUs = 500000;
  static constexpr int32_t kWidth = 460;
  static constexpr int32_t kHeight = 130;

  DiscDialog(SheetLayer& layer, RunLoop& loop) : layer_(layer), loop_(loop) {}
  ~DiscDialog();

  std::string Show(const DiscRequest& request);
  // Closes the dialog that is up as cancelled.
  void Cancel();
  bool IsUp() const { return sheet_ != nullptr; }
  // The dialog while it is up, for tests and the UI trace.
  Sheet* Current() const { return sheet_; }
  // The prompt shown for the display name.
  static std::string Prompt(const char* displayName);

 private:
  SheetLayer& layer_;
  RunLoop& loop_;
  Sheet* sheet_ = nullptr;
};

}  // namespace Corvanta::Frontend::Window
