#include <cstring>

#include "Corvanta/String.h"
#include "Symbols/SymbolsInternal.h"

namespace Corvanta::Installer::Internal {
namespace {
// Room of the core formatter's rewritten format, and the limit of numbers in a conversion: a
// width or precision beyond the result's size only costs time.
constexpr size_t kPrintedFormatSize = 2048;
constexpr unsigned kMaxNumber = 4096;
constexpr unsigned kMaxPosition = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number at text[i]; false when it is larger than limit.
bool ReadNumber(std::string_view text, size_t& i, unsigned limit, unsigned* number) {
  unsigned value = 0;
  while (i < text.size() && IsDigit(text[i])) {
    value = value * 10 + unsigned(text[i] - '0');
    if (value > limit) return false;
    ++i;
  }
  *number = value;
  return true;
}

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kLongDouble, kMax, kSize, kPtrdiff };

Length ReadLength(std::string_view text, size_t& i) {
  auto at = [&](size_t k) { return i + k < text.size() ? text[i + k] : '\0'; };
  switch (at(0)) {
    case 'h':
      if (at(1) == 'h') return i += 2, Length::kChar;
      return ++i, Length::kShort;
    case 'l':
      if (at(1) == 'l') return i += 2, Length::kLongLong;
      return ++i, Length::kLong;
    case 'q': return ++i, Length::kLongLong;
    case 'L': return ++i, Length::kLongDouble;
    case 'j': return ++i, Length::kMax;
    case 'z':
    case 'Z': return ++i, Length::kSize;
    case 't': return ++i, Length::kPtrdiff;
    default: return Length::kNone;
  }
}

// The class a conversion letter with its length reads; false for what printf must not see.
bool ClassOf(char conversion, Length length, ArgumentClass* result) {
  switch (conversion) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
      switch (length) {
        case Length::kNone: case Length::kChar: case Length::kShort: *result = ArgumentClass::kInt; return true;
        case Length::kLongDouble: return false;
        default: *result = ArgumentClass::kInt64; return true;  // every other length is 64-bit here
      }
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
      if (length == Length::kNone || length == Length::kLong) return *result = ArgumentClass::kDouble, true;
      if (length == Length::kLongDouble) return *result = ArgumentClass::kLongDouble, true;
      return false;
    case 'c':
      // A wide character is passed as a wint_t, which is promoted like an int.
      if (length == Length::kNone || length == Length::kLong) return *result = ArgumentClass::kInt, true;
      return false;
    case 's':
      if (length == Length::kNone) return *result = ArgumentClass::kString, true;
      if (length == Length::kLong) return *result = ArgumentClass::kWideString, true;
      return false;
    case 'p':
      if (length == Length::kNone) return *result = ArgumentClass::kPointer, true;
      return false;
    default:
      return false;  // "%n" writes through its argument; others are unknown or glibc's own
  }
}

struct Reader {
  std::vector<ArgumentClass> sequential;
  std::vector<ArgumentClass> numbered;  // index = position - 1
  std::vector<bool> seen;
  bool anySequential = false, anyNumbered = false;

  bool Take(unsigned position, ArgumentClass c) {
    if (position == 0) {
      anySequential = true;
      sequential.push_back(c);
      return true;
    }
    anyNumbered = true;
    if (numbered.size() < position) {
      numbered.resize(position, ArgumentClass::kInt);
      seen.resize(position, false);
    }
    if (seen[position - 1] && numbered[position - 1] != c) return false;
    numbered[position - 1] = c;
    seen[position - 1] = true;
    return true;
  }
};
}  // namespace

std::string PrintedFormat(std::string_view format) {
  std::string source(format);
  char rewritten[kPrintedFormatSize];
  String::Replace(source.c_str(), rewritten, sizeof rewritten, "%I64", "%ll", true, false);
  return rewritten;
}

bool ReadFormatArguments(std::string_view text, FormatArguments* arguments) {
  Reader reader;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    ++i;
    if (i < text.size() && text[i] == '%') continue;

    // "n$": the argument's number.
    unsigned position = 0;
    size_t digits = i;
    unsigned number;
    if (!ReadNumber(text, digits, kMaxNumber, &number)) return false;
    if (digits > i && digits < text.size() && text[digits] == '$') {
      if (number == 0 || number > kMaxPosition) return false;
      position = number;
      i = digits + 1;
    }
    while (i < text.size() && text[i] != '\0' && std::strchr("-+ #0'I", text[i])) ++i;
    // Width, then precision: a number or "*", which takes an int argument of its own.
    for (int part = 0; part < 2; ++part) {
      if (part == 1) {
        if (i >= text.size() || text[i] != '.') break;
        ++i;
      }
      if (i < text.size() && text[i] == '*') {
        if (position != 0) return false;
        if (!reader.Take(0, ArgumentClass::kInt)) return false;
        ++i;
      } else if (!ReadNumber(text, i, kMaxNumber, &number)) {
        return false;
      }
    }
    Length length = ReadLength(text, i);
    if (i >= text.size()) return false;  // cut off
    ArgumentClass c;
    if (!ClassOf(text[i], length, &c) || !reader.Take(position, c)) return false;
  }
  if (reader.anySequential && reader.anyNumbered) return false;
  for (bool seen : reader.seen)
    if (!seen) return false;
  arguments->positional = reader.anyNumbered;
  arguments->classes = reader.anyNumbered ? std::move(reader.numbered) : std::move(reader.sequential);
  return true;
}

}  // namespace Corvanta::Installer::Internal
