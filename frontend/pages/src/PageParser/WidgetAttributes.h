// The widget attribute table: the 64 attribute names of the widget elements, each setting its
// field of the widget from the value in its form.
#pragma once
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Frontend {
class InstallerUI;
class Widget;
}  // namespace Corvanta::Frontend

namespace Corvanta::Frontend::Internal {

// Applies expat's attributes to the widget in document order (AttributeParser::Parse): the
// results merged, an unknown name an ERROR. Pictures are acquired for the widget (AttachImage).
Installer::InstallerStatus ApplyWidgetAttributes(InstallerUI& ui, Widget& widget, const char* const* attributes);

}  // namespace Corvanta::Frontend::Internal
