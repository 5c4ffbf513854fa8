// Joining two texts within the installer's 4096-byte buffers.
#include "Corvanta/Installer/FileList/InstalledProduct.h"

namespace Corvanta::Installer {

std::string ConcatStrings(const char* a, const char* b) {
  constexpr size_t kMaxLength = 4095;
  std::string joined = std::string(a ? a : "") + (b ? b : "");
  if (joined.size() > kMaxLength) joined.resize(kMaxLength);
  return joined;
}

}  // namespace Corvanta::Installer
