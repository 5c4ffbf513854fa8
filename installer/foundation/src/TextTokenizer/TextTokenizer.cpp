/*
 * Cuts a borrowed text into tokens and lines by moving one position forward. The text is not
 * copied, so it must outlive the reads.
 */
#include "Corvanta/Installer/Foundation/TextTokenizer.h"

namespace Corvanta::Installer {
namespace {
bool IsBlank(char c) { return c == '\0' || c == ' ' || c == '\t'; }
// The C locale's space class; no locale may widen it.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

InstallerStatus TextTokenizer::Attach(const char* text, uint32_t length) {
  text_ = text ? text : "";
  length_ = text ? length : 0;
  position_ = 0;
  return InstallerStatus::OK;
}

void TextTokenizer::SkipBlanks() {
  while (position_ < length_ && IsBlank(text_[position_])) ++position_;
}

std::string TextTokenizer::NextToken() {
  uint32_t start = position_;
  while (position_ < length_ && text_[position_] != '\0' && !IsSpace(text_[position_])) ++position_;
  std::string token(text_ + start, position_ - start);
  // Line ends are no blanks, so a key alone on its line leaves an empty rest for NextLine.
  SkipBlanks();
  return token;
}

std::string TextTokenizer::NextLine() {
  uint32_t start = position_;
  while (position_ < length_ && text_[position_] != '\r' && text_[position_] != '\n') ++position_;
  std::string line(text_ + start, position_ - start);
  // "\r\n" counts as one line end: "a\r\nb" gives "a" and "b" with no empty line between.
  if (length_ - position_ >= 2 && text_[position_] == '\r' && text_[position_ + 1] == '\n')
    position_ += 2;
  else if (position_ < length_)
    ++position_;
  return line;
}

}  // namespace Corvanta::Installer
