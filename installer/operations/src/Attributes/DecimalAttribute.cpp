/*
 * Skips blanks and a sign, gathers digits in 64 bits, and clamps to the 32-bit range only at the
 * end.
 */
#include "Attributes/DecimalAttribute.h"

#include <cctype>
#include <limits>

namespace Corvanta::Installer {

int32_t ReadDecimalAttribute(const char* text) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // Accumulated past the limit only as far as needed to know it was passed.
  constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  int64_t value = 0;
  // The check precedes each digit, so value stays below 22 billion: "99999999999" stops at
  // 9999999999, ten digits in, and is then clamped.
  for (; std::isdigit(static_cast<unsigned char>(*text)) && value <= kLimit; ++text) value = value * 10 + (*text - '0');
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace Corvanta::Installer
