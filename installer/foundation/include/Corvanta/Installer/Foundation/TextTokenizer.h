// TextTokenizer: a scanner of blank-separated tokens and of lines (CR LF, LF or CR) over a block
// of text in memory, for the symbol-table reader and the installer patch list.
//
// The tokenizer borrows the text (it must outlive the scan), never writes to it and never reads
// past the given length, so the text need not be terminated. Used by one thread at a time.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

class TextTokenizer {
 public:
  TextTokenizer() = default;

  // Starts a scan of length bytes at text (null only with length 0). Always OK.
  InstallerStatus Attach(const char* text, uint32_t length);

  bool AtEnd() const { return position_ >= length_; }
  // Steps over NUL, tab and space bytes; line ends stay.
  void SkipBlanks();
  // The bytes up to the next white space (space, tab, LF, VT, FF, CR) or NUL, possibly none; the
  // blanks after them are skipped, a line end is not.
  std::string NextToken();
  // The bytes up to the next CR or LF (NUL bytes belong to the line), without the line end, which
  // is consumed: CR LF as one, a lone CR or LF as one.
  std::string NextLine();

  uint32_t Position() const { return position_; }

 private:
  const char* text_ = nullptr;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
};

}  // namespace Corvanta::Installer
