// Reading the values of file-list attributes that share one form across the operation classes.
#pragma once

namespace Corvanta::Installer {

// A boolean attribute: the text, expanded through Symbols, read as a decimal integer (leading
// blanks, an optional sign, digits up to the first other character; no digits is 0) is not 0.
// So "1" and "2" are true; "0", "true", "yes" and "" are false. Null reads as "".
bool AttributeIsTrue(const char* value);

}  // namespace Corvanta::Installer
