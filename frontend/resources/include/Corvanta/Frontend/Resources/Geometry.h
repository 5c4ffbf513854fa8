// The integer geometry of the view (the drawing layer's types under the user interface's names).
#pragma once
#include "Corvanta/Platform/Draw/Geometry.h"

namespace Corvanta::Frontend {

using RectI = Platform::Draw::RectI;
using Vector2I = Platform::Draw::Vector2I;

}  // namespace Corvanta::Frontend
