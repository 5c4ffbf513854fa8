#include <cmath>

#include "Corvanta/Frontend/Pages/InstallerUI.h"

namespace Corvanta::Frontend {

uint8_t InstallerUI::GetFadeAlpha(const Widget& widget, float t) const {
  if (&widget == cancelInstall_) return widget.alpha;  // only HideWidget changes it
  if (CpuCount() == 1) return 255;  // fades are off on one processor
  const float end = widget.fade_start + widget.fade_duration;
  if (end == 0.0f) return 255;
  float local = t;
  if (widget.fade_loop) local = t - std::trunc(t / end) * end;
  float v;
  if (local >= end) {
    v = widget.fade_to;
  } else if (local != 0.0f && local > widget.fade_start) {
    const float f = (local - widget.fade_start) / widget.fade_duration;
    v = widget.fade_from * (1.0f - f) + widget.fade_to * f;
  } else {
    v = widget.fade_from;
  }
  // A page's opacity outside 0 to 1 (or none at all) must not reach the conversion unchecked.
  if (std::isnan(v)) return 255;
  if (v <= 0.0f) return 0;
  if (v >= 1.0f) return 255;
  return uint8_t(v * 255.0f);
}

}  // namespace Corvanta::Frontend
