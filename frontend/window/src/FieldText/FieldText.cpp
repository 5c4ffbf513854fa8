/*
 * Decides which characters a one-line field accepts and turns a paste into one line: the text is
 * decoded to wide characters, filtered one by one and encoded again.
 */
#include "FieldText/FieldText.h"

#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Frontend::Window::FieldText {

bool Printable(uint32_t c) { return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

std::string Utf8Of(uint32_t c) { return Installer::WideToString(std::wstring(1, wchar_t(c))); }

std::string OneLine(const std::string& pasted) {
  std::wstring text = Installer::StringToWide(pasted);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  std::wstring kept;
  kept.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    // The CR is skipped and the LF after it gives the space, so "a\r\nb" becomes "a b", while
    // "a\n\nb" keeps two spaces.
    if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;  // one space for CR LF
    if (c == L'\r' || c == L'\n' || c == L'\t') kept.push_back(L' ');
    else if (c > 0 && Printable(uint32_t(c))) kept.push_back(c);
  }
  return Installer::WideToString(std::move(kept));
}

}  // namespace Corvanta::Frontend::Window::FieldText
