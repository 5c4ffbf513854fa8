/*
 * Expands symbols before parsing, so a symbol's value, not its name, decides the result.
 */
#include "Attributes/AttributeValues.h"

#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

bool AttributeIsTrue(const char* value) { return String::ToInt64(Symbols.Expand(value).c_str()) != 0; }

}  // namespace Corvanta::Installer
