// The space an install needs. The product's value is read strictly: a value with separators or
// units ("1,000", "2 GB") would otherwise turn into some unrelated number of bytes.
#include <limits>
#include <string>

#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {
namespace {
InstallerStatus BadRequiredSpace(const std::string& text) {
  return InstallerStatus::MakeError(FormatLocalizedString(
      "The product's RequiredSpace \"%s\" is not a number of bytes. {ContactTechSupport} "
      "(InstallerEngine::GetRequiredSpace)",
      text.c_str()));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool ParseByteCount(const std::string& text, uint64_t* out) {
  size_t at = 0, end = text.size();
  while (at < end && IsBlank(text[at])) ++at;
  while (end > at && IsBlank(text[end - 1])) --end;
  uint64_t value = 0;
  for (size_t i = at; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    const uint64_t digit = uint64_t(c - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *out = value;  // an empty value needs nothing
  return true;
}
}  // namespace

InstallerStatus ReadRequiredSpace(uint64_t* bytes) {
  if (!InstallerProductData.HasSymbol("RequiredSpace")) {
    const int64_t total = GetFileOperationList().GetTotalDiskSpace();
    *bytes = total > 0 ? uint64_t(total) : 0;
    return InstallerStatus::OK;
  }
  const std::string text = InstallerProductData.Expand("{RequiredSpace}");
  if (!ParseByteCount(text, bytes)) return BadRequiredSpace(text);
  return InstallerStatus::OK;
}

uint64_t GetRequiredSpace() {
  uint64_t bytes = 0;
  (void)ReadRequiredSpace(&bytes);  // FindInstall reports a bad value; a display shows no need
  return bytes;
}

}  // namespace Corvanta::Installer
