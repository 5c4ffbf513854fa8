// PNG pictures and MNG animations from outside: any bytes through the PNG/MNG loader, then a few
// updates on a stepped clock (a restart among them), the pixels read after each. A crash, a leak,
// a read past a buffer or a display that never returns is a finding.
#include <cstdint>
#include <cstring>
#include <memory>

#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Corvanta/Frontend/Resources/Test/SteppedClock.h"
#include "Corvanta/Frontend/Resources/Test/ResourceLogTesting.h"

namespace F = Corvanta::Frontend;

namespace {
uint32_t Touch(F::MNGImage& image) {
  const F::Vector2I size = image.GetSize();
  const uint8_t* pixels = image.GetPixels();
  const size_t n = size_t(size.x) * size_t(size.y) * 4;
  uint32_t sum = pixels[n - 1];
  for (size_t i = 0; i < n; i += 97) sum += pixels[i];
  return sum;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  F::Testing::SetResourceLogSink([](const char*) {});
  F::Test::SteppedClock clock;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(bytes.get(), data, size);
  std::unique_ptr<F::MNGImage> image = F::MNGImage::CreateFromBytes(bytes.get(), size, "fuzz.mng");
  if (!image) return 0;
  uint32_t sum = Touch(*image);
  for (int step = 0; step < 8; ++step) {
    clock.AdvanceMs(step == 4 ? 2000 : 40);
    if (step == 5) image->Restart();
    (void)image->Update();
    sum += Touch(*image);
  }
  return int(sum & 0);
}
