// Writing a value line: special bytes in hexadecimal runs between '%' signs.
#include "Registry/RegistryInternal.h"

namespace Corvanta::Installer::Registry {
namespace {

bool IsPlain(unsigned char byte) { return byte >= 32 && byte <= 127 && byte != '%'; }

void AppendHex(std::string* out, unsigned char byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  *out += kDigits[byte >> 4];
  *out += kDigits[byte & 15];
}

}  // namespace

void SRegWriteEscaped(std::string* out, const char* bytes, size_t length) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes);
  bool inRun = false;
  for (size_t i = 0; i < length; ++i) {
    unsigned char byte = data[i];
    if (!inRun) {
      if (byte == '%') {
        *out += "%%";
      } else if (IsPlain(byte)) {
        *out += char(byte);
      } else {
        *out += '%';
        inRun = true;
        AppendHex(out, byte);
      }
    } else if (!IsPlain(byte)) {
      AppendHex(out, byte);
    } else if (i + 1 == length || IsPlain(data[i + 1])) {
      // Two plain bytes in a row (or the last one) are shorter outside the run.
      *out += '%';
      *out += char(byte);
      inRun = false;
    } else {
      AppendHex(out, byte);
    }
  }
  if (inRun) *out += '%';
  *out += '\n';
}

}  // namespace Corvanta::Installer::Registry
