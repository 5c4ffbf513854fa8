/*
 * Finds the web, file transfer and mail addresses in plain text by splitting it at white space and
 * testing each word as a whole. A word yields at most one link, and the links come out in text
 * order without overlapping.
 */
#include "Corvanta/Frontend/Window/DetectURLs.h"

#include <strings.h>

#include <cstring>

namespace Corvanta::Frontend::Window {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool StartsWith(const std::string& word, const char* prefix) { return word.rfind(prefix, 0) == 0; }

bool StartsWithNoCase(const std::string& word, const char* prefix) {
  const size_t length = std::strlen(prefix);
  return word.size() >= length && strncasecmp(word.c_str(), prefix, length) == 0;
}

// Characters that an address may hold as written (RFC 3986's, with '%' escapes and '#').
bool IsAddressCharacter(char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  // strchr also matches the terminating zero, so a zero byte has to be excluded separately.
  return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != 0;
}

// The address the word links to; "" when it is none.
std::string LinkOf(const std::string& word) {
  // One character outside the set rejects the whole word; no shorter address is cut out of it.
  for (char c : word)
    if (!IsAddressCharacter(c)) return "";
  for (const char* scheme : {"http://", "https://", "ftp://"})
    if (StartsWithNoCase(word, scheme)) return word.size() > std::strlen(scheme) ? word : "";
  if (StartsWith(word, "www.")) return word.size() > 4 ? "http://" + word : "";
  if (StartsWith(word, "ftp.")) return word.size() > 4 ? "ftp://" + word : "";
  if (StartsWith(word, "mailto:")) return word.size() > 7 ? word : "";
  return "";
}

}  // namespace

std::vector<TextLink> DetectURLs(const std::string& text) {
  std::vector<TextLink> links;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    if (i == start) break;
    std::string url = LinkOf(text.substr(start, i - start));
    if (!url.empty()) links.push_back({start, i - start, std::move(url)});
  }
  return links;
}

}  // namespace Corvanta::Frontend::Window
