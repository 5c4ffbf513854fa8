// Character references: the named ones a licence text uses (Latin-1, typographic quotes and
// dashes, a few signs) and numeric ones, decimal and hexadecimal.
#include <cstring>

#include "Corvanta/Frontend/Window/HtmlReader.h"
#include "HtmlReaderInternal.h"

namespace Corvanta::Frontend::Window {
namespace {

// Stands in for a numeric reference that names no usable character, so the reader sees that
// something was there.
constexpr uint32_t kReplacement = 0xFFFD;

// U+00A0 to U+00FF in order.
const char* const kLatin1[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

struct Named {
  const char* name;
  uint32_t codePoint;
};
// Names outside the Latin-1 block have no common order to index by, so each carries its code
// point.
const Named kOthers[] = {
    {"amp", '&'},        {"lt", '<'},         {"gt", '>'},         {"quot", '"'},       {"apos", '\''},
    {"OElig", 0x152},    {"oelig", 0x153},    {"Scaron", 0x160},   {"scaron", 0x161},   {"Yuml", 0x178},
    {"ensp", 0x2002},    {"emsp", 0x2003},    {"thinsp", 0x2009},  {"ndash", 0x2013},   {"mdash", 0x2014},
    {"lsquo", 0x2018},   {"rsquo", 0x2019},   {"sbquo", 0x201A},   {"ldquo", 0x201C},   {"rdquo", 0x201D},
    {"bdquo", 0x201E},   {"dagger", 0x2020},  {"Dagger", 0x2021},  {"bull", 0x2022},    {"hellip", 0x2026},
    {"permil", 0x2030},  {"lsaquo", 0x2039},  {"rsaquo", 0x203A},  {"euro", 0x20AC},    {"trade", 0x2122},
};

// Numeric references to 0x80 ... 0x9F mean the Windows code page's characters, as documents
// converted from word processors expect; 0: none there.
const uint16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Digits count because names such as "frac14" and "sup2" contain them.
bool IsNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Makes any number into a code point that AppendUtf8 can encode. For example 150 (0x96) is entry
// 22 of the Windows table and gives U+2013, an en dash, while 0x81 has no entry and gives the
// replacement.
uint32_t NumericCodePoint(uint64_t value) {
  // Control characters are no text: white space becomes a space, any other the replacement.
  if (value == '\t' || value == '\n' || value == '\r' || value == '\f') return ' ';
  if (value < 0x20 || value == 0x7F) return kReplacement;
  if (value >= 0x80 && value <= 0x9F) return kWindows1252[value - 0x80] ? kWindows1252[value - 0x80] : kReplacement;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
  return uint32_t(value);
}

}  // namespace

// The code point must be at most 0x10FFFF and no surrogate; NumericCodePoint and the name tables
// keep to that. Each following byte carries six bits: U+2013 becomes E2 80 93.
void AppendUtf8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += char(codePoint);
  } else if (codePoint < 0x800) {
    out += char(0xC0 | (codePoint >> 6));
    out += char(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += char(0xE0 | (codePoint >> 12));
    out += char(0x80 | ((codePoint >> 6) & 0x3F));
    out += char(0x80 | (codePoint & 0x3F));
  } else {
    out += char(0xF0 | (codePoint >> 18));
    out += char(0x80 | ((codePoint >> 12) & 0x3F));
    out += char(0x80 | ((codePoint >> 6) & 0x3F));
    out += char(0x80 | (codePoint & 0x3F));
  }
}

// The text starts just after the ampersand. On success *length is the number of characters used,
// with the semicolon if there is one: "#233;" gives U+00E9 and 5. When no reference is recognised
// the result is empty and *length stays 0.
std::string ReadCharacterReference(std::string_view text, size_t* length) {
  *length = 0;
  std::string out;
  if (!text.empty() && text[0] == '#') {
    const bool hex = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
    size_t at = hex ? 2 : 1;
    const size_t first = at;
    uint64_t value = 0;
    // Eight digits reach past every code point; more only keep it out of range.
    for (; at < text.size(); ++at) {
      const char c = text[at];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) break;
      // Once past 0x10FFFF the value stands still, so a long run of digits cannot overflow it, yet
      // all of them are consumed as part of the reference.
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + uint64_t(digit);
    }
    // "#" or "#x" with no digit after it is no reference.
    if (at == first) return "";
    // The semicolon is optional after a number, so "#65 " gives "A" with a length of 3 and the
    // space is left to the caller.
    if (at < text.size() && text[at] == ';') ++at;
    AppendUtf8(out, NumericCodePoint(value));
    *length = at;
    return out;
  }
  size_t end = 0;
  while (end < text.size() && end < 8 && IsNameCharacter(text[end])) ++end;
  // A named reference does need its semicolon, so the "T" of "AT&T" stays plain text. The longest
  // name in the tables has six characters, so stopping at eight loses none and keeps the scan
  // short.
  if (end == 0 || end >= text.size() || text[end] != ';') return "";
  const std::string_view name = text.substr(0, end);
  uint32_t codePoint = 0;
  for (size_t i = 0; i < 96 && !codePoint; ++i) {
    // The position in the table is the offset from U+00A0: "copy" is entry 9 and gives 0xA9.
    // Comparison is case-sensitive, as "Eacute" and "eacute" are different letters. A codePoint of
    // 0 means not found yet, which works because no name stands for U+0000.
    if (name == kLatin1[i]) codePoint = uint32_t(0xA0 + i);
  }
  for (const Named& named : kOthers) {
    if (!codePoint && name == named.name) codePoint = named.codePoint;
  }
  if (!codePoint) return "";
  AppendUtf8(out, codePoint);
  *length = end + 1;
  return out;
}

}  // namespace Corvanta::Frontend::Window
