/*
 * Reads attribute text into integers, floats, colours and flags. The two static scanners read one
 * number and move the text pointer past it; the list readers call them in turn, with a comma
 * between numbers. A failed scan writes nothing, so callers put defaults or current values into
 * the array first and get them back for whatever is missing.
 */
#include "PageParser/ValueForms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Corvanta/String.h"

namespace Corvanta::Frontend::Internal {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One "%d" at text: true, *value and text past the number when digits stand there.
bool ScanInteger(const char*& text, int32_t* value) {
  const char* at = text;
  while (IsSpace(*at)) ++at;
  bool negative = false;
  if (*at == '+' || *at == '-') negative = *at++ == '-';
  if (!IsDigit(*at)) return false;
  // Saturated: more digits never overflow the 64-bit sum.
  int64_t magnitude = 0;
  // The limit is 2147483648, one more than the largest int32_t, so that "-2147483648" is read
  // exactly; the same digits without the sign are clamped to 2147483647. The sum before the
  // minimum stays far below 64 bits.
  constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; IsDigit(*at); ++at) magnitude = std::min(magnitude * 10 + (*at - '0'), kLimit);
  const int64_t signedValue = negative ? -magnitude : magnitude;
  *value = int32_t(std::clamp<int64_t>(signedValue, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
  text = at;
  return true;
}

bool ScanFloat(const char*& text, float* value) {
  char* end = nullptr;
  const float read = std::strtof(text, &end);
  if (end == text) return false;
  *value = read;
  text = end;
  return true;
}

}  // namespace

int32_t ClampCoordinate(int32_t value) { return std::clamp(value, -kMaxPageCoordinate, kMaxPageCoordinate); }

int32_t ReadInteger(const char* text) {
  int32_t value = 0;
  if (text) (void)ScanInteger(text, &value);  // no digits: 0, as atoi
  return value;
}

int ScanIntegers(const char* text, int32_t* values, int count) {
  if (!text) return 0;
  int read = 0;
  while (read < count && ScanInteger(text, &values[read])) {
    ++read;
    // The comma has to follow the digits directly: "10 ,20" reads one number, "10, 20" reads two.
    // After the last wanted number nothing more is looked at.
    if (read < count && *text++ != ',') break;
  }
  return read;
}

int ScanCoordinates(const char* text, int32_t* values, int count) {
  const int read = ScanIntegers(text, values, count);
  for (int i = 0; i < read; ++i) values[i] = ClampCoordinate(values[i]);
  return read;
}

void ScanPair(const char* text, Vector2I& pair) {
  // Seeded with the current pair, so "5" changes x and keeps y.
  int32_t values[2] = {pair.x, pair.y};
  (void)ScanCoordinates(text, values, 2);
  pair = {values[0], values[1]};
}

uint32_t ReadHex(const char* text) {
  if (!text) return 0;
  while (IsSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // The prefix is skipped only when a digit follows it. The tests run left to right and stop at
  // the terminator, so nothing past it is read.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && HexDigit(text[2]) >= 0) text += 2;
  uint64_t value = 0;
  for (int digit; (digit = HexDigit(*text)) >= 0; ++text)
    value = std::min<uint64_t>(value * 16 + uint64_t(digit), std::numeric_limits<uint32_t>::max());
  // As strtoul: a minus sign negates in the unsigned range.
  return negative ? uint32_t(0) - uint32_t(value) : uint32_t(value);
}

// A leading '#' is no digit: "#FF8000" reads as 0 and gives 0xFF000000.
uint32_t ReadColour(const char* text) { return ReadHex(text) | 0xFF000000u; }

int ScanFloats(const char* text, float* values, int count) {
  if (!text) return 0;
  int read = 0;
  while (read < count && ScanFloat(text, &values[read])) {
    ++read;
    if (read < count && *text++ != ',') break;
  }
  return read;
}

bool ReadFlagTrue(const char* text) { return text && String::CompareNoCase(text, "true") == 0; }

// "true" has no digits, reads as 0 and is therefore false here, unlike in ReadFlagTrue.
bool ReadFlagNonZero(const char* text) { return ReadInteger(text) != 0; }

uint8_t UpperAscii(char c) { return uint8_t(String::FoldUpper(c)); }

}  // namespace Corvanta::Frontend::Internal
