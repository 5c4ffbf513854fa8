/*
 * Turns InstallerDecompressOgg's status into a bool, dropping the text that explains a failure.
 */
#include "Corvanta/Installer/Foundation/Ogg.h"

namespace Corvanta::Installer {

bool ConvertOggToWav(const uint8_t* data, uint32_t size, Util::ByteBuffer* out) {
  return InstallerDecompressOgg(data, size, out).level < InstallerStatus::kError;
}

}  // namespace Corvanta::Installer
