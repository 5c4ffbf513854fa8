// The HTML of the licence agreement and of web sheets, read into blocks of styled text with links
// for the scrolling text view. A small reader of our own: paragraphs, line breaks, headings, bold
// and italic, lists, links and character references. Scripts and styles are dropped with their
// content, comments and unknown tags without it, and nothing is ever run or fetched.
//
// Any input is safe to read: tags need not be closed or nested properly, and a document above
// kMaxHtmlBytes is refused. Plain functions on values; any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanta::Frontend::Window {

constexpr size_t kMaxHtmlBytes = size_t(4) << 20;
// Lists nested deeper than this are indented no further.
constexpr int32_t kMaxListDepth = 8;

// A stretch of text in one style. A line break is a run whose text is "\n".
struct HtmlRun {
  std::string text;  // UTF-8, white space collapsed to single spaces
  bool bold = false;
  bool italic = false;
  std::string link;  // the address of the link it is part of; "" for none
  bool newWindow = false;  // the link asks for a window of its own (a target other than the page's)
  friend bool operator==(const HtmlRun&, const HtmlRun&) = default;
};

struct HtmlBlock {
  enum class Kind { kParagraph, kHeading, kListItem };
  Kind kind = Kind::kParagraph;
  int32_t level = 0;   // a heading's 1 to 6; a list item's depth from 1; 0 for a paragraph
  std::string marker;  // a list item's "•" or "3."; "" otherwise
  std::vector<HtmlRun> runs;
};

struct HtmlDocument {
  std::vector<HtmlBlock> blocks;  // none is empty
};

// False, with *error saying why, for a document above kMaxHtmlBytes; otherwise the document
// (blocks without text are left out).
[[nodiscard]] bool ReadHtml(std::string_view html, HtmlDocument* out, std::string* error);
// The file's document: false, with *error naming the path, when it cannot be read or is above
// kMaxHtmlBytes (nothing of it read).
[[nodiscard]] bool ReadHtmlFile(const char* path, HtmlDocument* out, std::string* error);

// The text of the character reference after '&' ("amp;", "#233;", "#x263A;"): its UTF-8 bytes,
// with *length the bytes of the reference taken (';' included when it has one). "" and 0 for
// text that is no reference this reader knows; references to no character give U+FFFD.
std::string ReadCharacterReference(std::string_view afterAmpersand, size_t* length);

}  // namespace Corvanta::Frontend::Window
