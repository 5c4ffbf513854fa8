/*
 * Filters one line out of the product data in memory, then writes the result under a
 * process-specific temporary name and renames it, so the final name never shows a half-written
 * file.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "DemoProduct.h"

namespace DemoTools::Product {

bool WriteProgressSheetProductData(const Sources& sources, const std::string& folder, std::string* error) {
  Bytes data;
  if (!ReadFile(sources.product + "/ProductData.xml", &data, error)) return false;
  // Line by line, the key's line left out: the key is the line's first word.
  const std::string text(data.begin(), data.end());
  std::string variant;
  bool found = false;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    // Without whitespace this is npos and compare takes the whole line; an indented line yields an
    // empty word and is kept.
    const size_t keyEnd = line.find_first_of(" \t\r\n");
    if (line.compare(0, keyEnd, kProgressBarInMainWindow) == 0) found = true;
    else variant += line;
    start = end;
  }
  // Without the key the copy would equal its source, so this fails before writing.
  if (!found) return *error = std::string("ProductData.xml has no line ") + kProgressBarInMainWindow, false;

  const std::string path = folder + "/" + kProgressSheetProductData;
  const std::string staged = path + ".partial-" + std::to_string(::getpid());
  std::FILE* file = std::fopen(staged.c_str(), "wb");
  if (!file) return *error = "cannot create \"" + staged + "\": " + std::strerror(errno), false;
  const bool written = std::fwrite(variant.data(), 1, variant.size(), file) == variant.size();
  // fclose flushes buffered data, so a full disk may show only here, before the rename.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(staged.c_str(), path.c_str()) != 0) {
    *error = "cannot write \"" + path + "\": " + std::strerror(errno);
    (void)::unlink(staged.c_str());
    return false;
  }
  return true;
}

}  // namespace DemoTools::Product
