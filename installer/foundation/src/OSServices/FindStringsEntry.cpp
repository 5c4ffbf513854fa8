// Reading one entry of a strings file: "key" = "value"; entries, comments between them.
#include "OSServices/OSServicesInternal.h"

namespace Corvanta::Installer::OSServices {
namespace {

class Scanner {
 public:
  explicit Scanner(const std::string& text) : text_(text) {}

  // Skips blanks and comments; false at the end of the text or in an unclosed comment.
  bool SkipSpace() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++at_;
      } else if (text_.compare(at_, 2, "//") == 0) {
        size_t end = text_.find('\n', at_);
        at_ = end == std::string::npos ? text_.size() : end + 1;
      } else if (text_.compare(at_, 2, "/*") == 0) {
        size_t end = text_.find("*/", at_ + 2);
        if (end == std::string::npos) return false;
        at_ = end + 2;
      } else {
        return true;
      }
    }
    return false;
  }

  bool Take(char c) {
    if (!SkipSpace() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  bool QuotedString(std::string* out) {
    if (!Take('"')) return false;
    out->clear();
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return true;
      if (c == '\\' && at_ < text_.size()) {
        char escaped = text_[at_++];
        *out += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
      } else {
        *out += c;
      }
    }
    return false;  // the text ends inside the string
  }

  bool AtEnd() { return !SkipSpace(); }

 private:
  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

bool FindStringsEntry(const std::string& text, const std::string& key, std::string* value) {
  Scanner scanner(text);
  std::string name, found;
  while (!scanner.AtEnd()) {
    if (!scanner.QuotedString(&name) || !scanner.Take('=') || !scanner.QuotedString(&found) || !scanner.Take(';'))
      return false;
    if (name == key) {
      *value = found;
      return true;
    }
  }
  return false;
}

}  // namespace Corvanta::Installer::OSServices
