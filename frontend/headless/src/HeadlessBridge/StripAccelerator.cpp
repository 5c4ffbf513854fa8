/*
 * Removes the accelerator mark from a button label so it can be printed as plain text; a null
 * label gives an empty string.
 */
#include "Corvanta/Frontend/Headless/StripAccelerator.h"

namespace Corvanta::Frontend {

std::string StripAccelerator(const char* label) {
  std::string text = label ? label : "";
  // Only the first mark is taken out: "&Yes" becomes "Yes" and "A && B" becomes "A & B".
  size_t mark = text.find('&');
  if (mark == std::string::npos) return text;
  // "(&x)": the parenthesis goes with the mark.
  if (mark > 0 && text[mark - 1] == '(' && mark + 2 < text.size() && text[mark + 2] == ')')
    return text.substr(0, mark - 1) + text.substr(mark + 3);
  return text.substr(0, mark) + text.substr(mark + 1);
}

}  // namespace Corvanta::Frontend
