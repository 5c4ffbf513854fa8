// One pass over the bytes: text is collapsed and styled by the tags open around it, block tags end
// the block being built, and everything else is passed over. Each byte is looked at a bounded
// number of times, so any input reads in linear time.
#include "Corvanta/Frontend/Window/HtmlReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "HtmlReaderInternal.h"

namespace Corvanta::Frontend::Window {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The prefix must already be lower case, since only text is folded. The position must not pass
// text.size(), or the unsigned subtraction wraps to a huge length; FindEndTag keeps to this
// because found + 2 lies just after a matched "</".
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

// The position of "</name" (any case) at or after at; npos when there is none.
size_t FindEndTag(std::string_view text, size_t at, std::string_view name) {
  for (size_t found = text.find("</", at); found != std::string_view::npos; found = text.find("</", found + 2)) {
    if (StartsWithNoCase(text, found + 2, name)) return found;
  }
  return std::string_view::npos;
}

// Text with its character references replaced (attribute values).
std::string Decode(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '&') {
      size_t length = 0;
      std::string character = ReadCharacterReference(text.substr(at + 1), &length);
      if (length) {
        out += character;
        // length counts from the character after the '&', so this lands on the reference's last
        // character and the loop's ++at steps past it. With length 0 the '&' stays as plain text.
        at += length;
        continue;
      }
    }
    out += text[at];
  }
  return out;
}

struct Tag {
  std::string name;  // lower case
  bool closing = false;
  std::string href;   // a's
  std::string target;  // a's, lower case
  std::string start;  // ol's
};

// Element names by what they do.
bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (name == n) return true;
  }
  return false;
}
bool IsBlock(const std::string& name) {
  return IsOneOf(name, {"p", "div", "blockquote", "center", "table", "tr", "dl", "dt", "dd", "hr", "pre", "address",
                        "section", "article", "header", "footer", "nav", "main", "aside", "form", "body", "html",
                        "caption", "figure", "figcaption"});
}
bool IsBold(const std::string& name) { return name == "b" || name == "strong"; }
bool IsItalic(const std::string& name) { return name == "i" || name == "em" || name == "cite" || name == "var"; }
// Their content is no text of the document.
bool IsDropped(const std::string& name) {
  return IsOneOf(name, {"script", "style", "title", "textarea", "template", "noscript", "object", "iframe"});
}
// Gives 0 for anything but h1 to h6, so Element can use the result as its condition too: "h3"
// gives '3' - '0' = 3, while "hr" and "h7" give 0.
int32_t HeadingLevel(const std::string& name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6' ? name[1] - '0' : 0;
}

// Holds the state of one pass over one document. Text and Element build block_, EndBlock moves it
// into document_, and the counters, lists_ and link_ say how the next text is styled. Read moves
// the document out, so a Reader serves for one call.
class Reader {
 public:
  explicit Reader(std::string_view html) : html_(html) {}

  HtmlDocument Read() {
    size_t at = 0;
    while (at < html_.size()) {
      if (html_[at] == '<') {
        at = Markup(at);
      } else {
        size_t end = html_.find('<', at);
        if (end == std::string_view::npos) end = html_.size();
        Text(html_.substr(at, end - at));
        at = end;
      }
    }
    EndBlock();
    return std::move(document_);
  }

 private:
  struct List {
    bool ordered = false;
    int32_t next = 1;
  };

  // Markup at the '<': the position after it.
  size_t Markup(size_t at) {
    if (html_.compare(at, 4, "<!--") == 0) {
      size_t end = html_.find("-->", at + 4);
      return end == std::string_view::npos ? html_.size() : end + 3;
    }
    if (at + 1 < html_.size() && (html_[at + 1] == '!' || html_[at + 1] == '?')) {
      size_t end = html_.find('>', at + 2);
      return end == std::string_view::npos ? html_.size() : end + 1;
    }
    const bool closing = at + 1 < html_.size() && html_[at + 1] == '/';
    const size_t nameAt = at + (closing ? 2 : 1);
    if (nameAt >= html_.size() || !IsLetter(html_[nameAt])) {
      Text(html_.substr(at, 1));  // a '<' that starts no tag is text
      return at + 1;
    }
    Tag tag;
    tag.closing = closing;
    size_t p = nameAt;
    while (p < html_.size() && !IsSpace(html_[p]) && html_[p] != '>' && html_[p] != '/') tag.name += Lower(html_[p++]);
    p = Attributes(p, tag);
    // The content is skipped unparsed, so a "<b>" inside a script changes no style and its text
    // reaches no block. Without an end tag the rest of the document goes with it.
    if (!tag.closing && IsDropped(tag.name)) {
      size_t end = FindEndTag(html_, p, tag.name);
      if (end == std::string_view::npos) return html_.size();
      end = html_.find('>', end);
      return end == std::string_view::npos ? html_.size() : end + 1;
    }
    Element(tag);
    return p;
  }

  // The attributes up to the tag's end: the position after its '>' (the document's end when it
  // has none).
  size_t Attributes(size_t p, Tag& tag) {
    while (p < html_.size()) {
      const char c = html_[p];
      if (c == '>') return p + 1;
      if (IsSpace(c) || c == '/') {
        ++p;
        continue;
      }
      std::string name;
      while (p < html_.size() && !IsSpace(html_[p]) && html_[p] != '>' && html_[p] != '=' && html_[p] != '/') {
        name += Lower(html_[p++]);
      }
      while (p < html_.size() && IsSpace(html_[p])) ++p;
      if (p >= html_.size() || html_[p] != '=') {
        if (name.empty()) ++p;  // a stray character such as a quote
        continue;
      }
      ++p;
      while (p < html_.size() && IsSpace(html_[p])) ++p;
      size_t begin = p, end = p;
      if (p < html_.size() && (html_[p] == '"' || html_[p] == '\'')) {
        const char quote = html_[p];
        begin = p + 1;
        // The value runs to the same quote character, so it may hold spaces, '>' or the other
        // quote. If the quote never closes, the tag takes the rest of the document and this
        // attribute is not stored.
        end = html_.find(quote, begin);
        if (end == std::string_view::npos) return html_.size();
        p = end + 1;
      } else {
        while (p < html_.size() && !IsSpace(html_[p]) && html_[p] != '>') ++p;
        end = p;
      }
      if (name == "href") tag.href = Decode(html_.substr(begin, end - begin));
      if (name == "target") {
        for (char c : html_.substr(begin, end - begin)) tag.target += Lower(c);
      }
      if (name == "start") tag.start = std::string(html_.substr(begin, end - begin));
    }
    return p;
  }

  void Element(const Tag& tag) {
    const std::string& name = tag.name;
    if (name == "br") {
      if (!tag.closing) LineBreak();
    } else if (IsBold(name)) {
      // A count, not a flag, so nested tags work: in "<b><strong>x</strong>y</b>" it goes 1, 2, 1,
      // 0 and y is still bold. Stopping at 0 keeps a stray end tag from cancelling the next
      // opening one.
      bold_ = std::max(0, bold_ + (tag.closing ? -1 : 1));
    } else if (IsItalic(name)) {
      italic_ = std::max(0, italic_ + (tag.closing ? -1 : 1));
    } else if (name == "a") {
      // Links do not nest: a new a replaces the open one and an end tag clears it. An a without
      // href leaves link_ empty, which also keeps newWindow_ false.
      link_ = tag.closing ? "" : tag.href;
      // Any target but the page's own frames names another window.
      newWindow_ = !link_.empty() && !tag.target.empty() && tag.target != "_self" && tag.target != "_top" &&
                   tag.target != "_parent";
    } else if (int32_t level = HeadingLevel(name)) {
      // EndBlock comes first because it resets block_; the kind and level set after it belong to
      // the heading's own text. At the end tag the reset alone returns to a plain block.
      EndBlock();
      if (!tag.closing) {
        block_.kind = HtmlBlock::Kind::kHeading;
        block_.level = level;
      }
    } else if (name == "ul" || name == "ol") {
      EndBlock();
      if (tag.closing) {
        if (!lists_.empty()) lists_.pop_back();
        inItem_ = !lists_.empty();
      } else {
        List list;
        list.ordered = name == "ol";
        // With start="5" the items are marked "5.", "6." and so on; a value that is no number
        // reads as 0. The clamp keeps next++ far from overflow.
        if (!tag.start.empty()) list.next = std::clamp(std::atoi(tag.start.c_str()), -999999, 999999);
        lists_.push_back(list);
        inItem_ = false;
      }
    } else if (name == "li") {
      EndBlock();
      if (!tag.closing) StartItem();
      else inItem_ = false;
    } else if (name == "pre") {
      EndBlock();
      pre_ = tag.closing ? std::max(0, pre_ - 1) : pre_ + 1;
    } else if (IsBlock(name) || name == "td" || name == "th") {
      if (name == "td" || name == "th") Space();  // cells of a row side by side
      else EndBlock();
    }
    // Any other tag (span, font, img, u, ...) is passed over; its text stays.
  }

  // Expects a fresh block_, which Element provides by calling EndBlock first. An item without text
  // still uses up its number, though EndBlock drops its block: of three items with the second
  // empty, "1." and "3." remain.
  void StartItem() {
    if (lists_.empty()) lists_.push_back(List{});  // an item outside any list
    List& list = lists_.back();
    block_.kind = HtmlBlock::Kind::kListItem;
    block_.level = std::min<int32_t>(int32_t(lists_.size()), kMaxListDepth);
    block_.marker = list.ordered ? std::to_string(list.next++) + "." : "\xE2\x80\xA2";
    inItem_ = true;
  }

  // Turns one stretch between tags into runs. Plain characters gather in collapsed and are
  // appended before each space or break, because Space decides by the last character already in
  // block_. For "a \n b" the first space is added, the newline and second space find it there, and
  // the result is "a b".
  void Text(std::string_view text) {
    std::string collapsed;
    for (size_t at = 0; at < text.size(); ++at) {
      const char c = text[at];
      if (c == '&') {
        size_t length = 0;
        std::string character = ReadCharacterReference(text.substr(at + 1), &length);
        if (length) {
          collapsed += character;
          at += length;
          continue;
        }
      }
      if (pre_ && c == '\n') {
        Append(collapsed);
        collapsed.clear();
        LineBreak();
      } else if (pre_ && (c == ' ' || c == '\t')) {
        // In pre each space counts and a tab becomes one space. A '\r' still goes to Space below,
        // and the LineBreak of a following '\n' trims that space again.
        collapsed += ' ';
      } else if (IsSpace(c)) {
        Append(collapsed);
        collapsed.clear();
        Space();
      } else if (uint8_t(c) >= 0x20 && c != 0x7F) {
        collapsed += c;
      }
    }
    Append(collapsed);
  }

  // A space between words: none at a line's start, never two.
  void Space() {
    if (block_.runs.empty() || block_.runs.back().text == "\n") return;
    const std::string& last = block_.runs.back().text;
    if (!last.empty() && last.back() == ' ') return;
    Append(" ");
  }

  // A break is a run of its own holding just "\n", which Space, Append and EndBlock test for; text
  // is therefore never joined to it.
  void LineBreak() {
    TrimTrailingSpace();
    HtmlRun run;
    run.text = "\n";
    block_.runs.push_back(std::move(run));
  }

  void Append(const std::string& text) {
    if (text.empty()) return;
    // EndBlock left this block without a marker, so the continued item gets the list's level but
    // no second bullet or number.
    if (block_.kind == HtmlBlock::Kind::kParagraph && inItem_ && block_.runs.empty()) {
      block_.kind = HtmlBlock::Kind::kListItem;  // the item goes on after a nested list
      block_.level = std::min<int32_t>(int32_t(lists_.size()), kMaxListDepth);
    }
    const bool bold = bold_ > 0 || block_.kind == HtmlBlock::Kind::kHeading;
    if (!block_.runs.empty()) {
      HtmlRun& last = block_.runs.back();
      if (last.text != "\n" && last.bold == bold && last.italic == (italic_ > 0) && last.link == link_ &&
          last.newWindow == newWindow_) {
        last.text += text;
        return;
      }
    }
    HtmlRun run;
    run.text = text;
    run.bold = bold;
    run.italic = italic_ > 0;
    run.link = link_;
    run.newWindow = newWindow_;
    block_.runs.push_back(std::move(run));
  }

  // Works across runs: for "a" followed by a bold " ", the emptied bold run is removed and
  // trimming goes on in "a". It stops at a "\n" run, since that is no space.
  void TrimTrailingSpace() {
    while (!block_.runs.empty()) {
      std::string& text = block_.runs.back().text;
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (!text.empty()) return;
      block_.runs.pop_back();
    }
  }

  // May be called with nothing built: a block without runs is dropped. Trailing breaks and the
  // spaces before them go in turn, so "a<br><br>" ends as just "a"; breaks at the front stay.
  void EndBlock() {
    TrimTrailingSpace();
    while (!block_.runs.empty() && block_.runs.back().text == "\n") {
      block_.runs.pop_back();
      TrimTrailingSpace();
    }
    if (!block_.runs.empty()) document_.blocks.push_back(std::move(block_));
    // Needed on both paths: a moved-from block has no dependable content, and the kind of a
    // heading without text must not pass to the next block.
    block_ = HtmlBlock{};
  }

  std::string_view html_;
  HtmlDocument document_;
  HtmlBlock block_;
  std::vector<List> lists_;
  bool inItem_ = false;  // text now continues the innermost list's item
  int32_t bold_ = 0;
  int32_t italic_ = 0;
  int32_t pre_ = 0;
  std::string link_;
  bool newWindow_ = false;
};

}  // namespace

// On failure out is left as it was. error may be null, out may not.
bool ReadHtml(std::string_view html, HtmlDocument* out, std::string* error) {
  if (html.size() > kMaxHtmlBytes) {
    if (error) *error = "the document has " + std::to_string(html.size()) + " bytes, more than the 4 MiB a sheet shows";
    return false;
  }
  *out = Reader(html).Read();
  return true;
}

bool ReadHtmlFile(const char* path, HtmlDocument* out, std::string* error) {
  Util::ByteBuffer bytes;
  Installer::InstallerStatus status = Installer::InstallerFile::ReadWholeFile(path, bytes, kMaxHtmlBytes);
  if (status.level > Installer::InstallerStatus::kWarning) {
    if (error) *error = std::string("ReadHtmlFile - ") + path + ": " + status.message;
    return false;
  }
  // bytes must live until ReadHtml returns, because Reader works on a view of it.
  return ReadHtml(std::string_view(reinterpret_cast<const char*>(bytes.bytes), bytes.size), out, error);
}

}  // namespace Corvanta::Frontend::Window
