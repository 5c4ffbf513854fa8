// Links in the texts of the sheets: the words of a text (runs of characters between white space
// and line ends) that are web, file-transfer or mail addresses: those that begin with "http://",
// "https://" or "ftp://" (the scheme in any case), "mailto:", or the forms "www." (taken as
// http) and "ftp." (taken as ftp). Other schemes ("file://" and the like) are never links, nor is
// a word with characters no address may hold. Any thread.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace Corvanta::Frontend::Window {

struct TextLink {
  size_t start = 0;   // the word's first byte in the text
  size_t length = 0;  // its bytes
  std::string url;    // what opens: the word, or "http://" / "ftp://" and the word
};

// The links in the order of the text.
std::vector<TextLink> DetectURLs(const std::string& text);

}  // namespace Corvanta::Frontend::Window
