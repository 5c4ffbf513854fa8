// What the commit journal and the creation record share: hidden files beside the install folder,
// written as lines of text with length-prefixed paths (a name may hold any byte but NUL).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Corvanta/File.h"

namespace Corvanta::Installer::Commit {

// Every place a hidden file of the install folder (either form) may lie: ".<folder's name><suffix>"
// in each folder above it, nearest first (a run that made the folders above the install folder
// keeps its files further up). None for an empty folder.
std::vector<std::string> HiddenFileCandidates(const std::string& installFolder, const char* suffix);
// The nearest of them whose folder exists; "" when none does.
std::string HiddenFilePath(const std::string& installFolder, const char* suffix);

// The whole file; false (with an error record) when it could not be read.
[[nodiscard]] bool ReadText(const std::string& path, std::string* text);
// All of the text at the handle's position; false when some of it could not be written.
[[nodiscard]] bool WriteText(File::Handle* handle, const std::string& text);

// " <length>:<path>"
inline void AppendPath(std::string* out, const std::string& path) {
  *out += ' ';
  *out += std::to_string(path.size());
  *out += ':';
  *out += path;
}

// Reads such text from the start; each call consumes what it matched, or fails.
class TextParser {
 public:
  explicit TextParser(const std::string& text) : text_(text) {}
  bool AtEnd() const { return at_ >= text_.size(); }
  size_t Remaining() const { return AtEnd() ? 0 : text_.size() - at_; }
  bool Literal(const char* literal) {
    size_t length = std::char_traits<char>::length(literal);
    if (text_.compare(at_, length, literal) != 0) return false;
    at_ += length;
    return true;
  }
  bool Char(char* c) {
    if (AtEnd()) return false;
    *c = text_[at_++];
    return true;
  }
  template <typename T>
  bool Number(T* value) {
    size_t begin = at_;
    *value = 0;
    while (!AtEnd() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - begin < 19) *value = *value * 10 + T(text_[at_++] - '0');
    return at_ > begin;
  }
  bool Path(std::string* path) {
    size_t length;
    if (!Literal(" ") || !Number(&length) || !Literal(":") || text_.size() - at_ < length) return false;
    *path = text_.substr(at_, length);
    at_ += length;
    return true;
  }

 private:
  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace Corvanta::Installer::Commit
