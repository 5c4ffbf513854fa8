#include "Corvanta/Frontend/Pages/Widget.h"

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/View.h"
#include "Corvanta/Frontend/Resources/Clock.h"
#include "Corvanta/Frontend/Resources/Image.h"

namespace Corvanta::Frontend {

Widget::Widget() : creation_time(NowMs()) {}

Widget::~Widget() {
  // The table would keep a freed widget, which the next command's StoreEditBoxValues would read.
  if (native_control_owner) native_control_owner->DestroyEditBox(this);
  native_control.reset();
  // Every acquisition goes back, also one whose field a later attribute set again: a picture kept
  // acquired would never be handed to a later page, which would get new instances instead.
  for (Image* picture : acquired_) picture->Release();
}

void Widget::AttachImage(Image*& field, Image* acquired) {
  field = acquired;
  if (acquired) acquired_.push_back(acquired);
}

}  // namespace Corvanta::Frontend
