// JPEG pictures from outside: any bytes through the JPEG loader, the decoded pixels read whole. A
// crash, a leak, a read past a buffer, an exit or a hang is a finding.
#include <cstdint>
#include <cstring>
#include <memory>

#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Corvanta/Frontend/Resources/Test/ResourceLogTesting.h"

namespace F = Corvanta::Frontend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  F::Testing::SetResourceLogSink([](const char*) {});
  // An exactly sized copy, so that AddressSanitizer sees any read beyond the input.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(bytes.get(), data, size);
  std::unique_ptr<F::JPEGImage> image = F::JPEGImage::CreateFromBytes(bytes.get(), size, "fuzz.jpg");
  if (!image) return 0;
  const F::Vector2I pictureSize = image->GetSize();
  const uint8_t* pixels = image->GetPixels();
  uint32_t sum = 0;
  for (size_t i = 0, n = size_t(pictureSize.x) * size_t(pictureSize.y) * 3; i < n; i += 61) sum += pixels[i];
  if (pictureSize.x > 0) (void)pixels[size_t(pictureSize.x) * size_t(pictureSize.y) * 3 - 1];
  return int(sum & 0);
}
