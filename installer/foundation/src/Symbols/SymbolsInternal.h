// Shared internals of the symbol tables: the reference walk of the expansion and the reading of
// printf formats that decides whether a localised format may be handed to printf.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanta::Installer::Internal {

// The one pass of SymbolTable::Expand with the replacement of each key given by replace(key).
template <class Replace>
std::string ExpandReferences(const char* text, Replace replace) {
  std::string result = text ? text : "";
  size_t position = 0;
  for (;;) {
    size_t open = result.find('{', position);
    if (open == std::string::npos) return result;
    size_t close = result.find('}', open + 1);
    if (close == std::string::npos) return result;
    std::string replacement = replace(result.substr(open + 1, close - open - 1));
    result.replace(open, close - open + 1, replacement);
    position = open + replacement.size();
  }
}

// What printf reads for one conversion; integer and floating arguments by their size after the
// default promotions, so "%d" and "%x" agree while "%d" and "%lld" do not.
enum class ArgumentClass : uint8_t {
  kInt,
  kInt64,
  kDouble,
  kLongDouble,
  kString,
  kWideString,
  kPointer,
};

struct FormatArguments {
  std::vector<ArgumentClass> classes;  // in argument order
  bool positional = false;             // the conversions are numbered ("%1$s")
};

// The format as the core's formatter hands it to vsnprintf: "%I64" read as "%ll", cut to 2047
// characters.
std::string PrintedFormat(std::string_view format);

// The arguments the printed format takes. False for a format printf must not see: "%n", a
// conversion that is unknown or cut off, numbered and unnumbered conversions mixed, a numbered
// argument missing or read as two classes, a "*" of a numbered conversion, or a width, precision
// or number too large for the 4096-byte result.
[[nodiscard]] bool ReadFormatArguments(std::string_view printedFormat, FormatArguments* arguments);

}  // namespace Corvanta::Installer::Internal
