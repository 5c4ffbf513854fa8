// The player's conversions: YCbCr frames to RGBA, float samples to 16-bit.
#include <algorithm>
#include <cmath>

#include "Corvanta/Frontend/Media/OggPlayer.h"

namespace Corvanta::Frontend {

void OggPlayer::ConvertFrame(const th_ycbcr_buffer buffer, uint32_t width, uint32_t height, uint8_t* out) {
  const int32_t lumaStride = buffer[0].stride, chromaStride = buffer[1].stride;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* luma = buffer[0].data + ptrdiff_t(y) * lumaStride;
    const uint8_t* cb = buffer[1].data + ptrdiff_t(y / 2) * chromaStride;
    const uint8_t* cr = buffer[2].data + ptrdiff_t(y / 2) * chromaStride;
    uint8_t* row = out + size_t(y) * width * 4;
    for (uint32_t x = 0; x < width; ++x) {
      const int32_t l = 298 * int32_t(luma[x]);
      const int32_t u = int32_t(cb[x / 2]) - 128, v = int32_t(cr[x / 2]) - 128;
      row[4 * x + 0] = uint8_t(std::clamp((l + 409 * v - 4640) >> 8, 0, 255));
      row[4 * x + 1] = uint8_t(std::clamp((l - 100 * u - 208 * v - 4640) >> 8, 0, 255));
      row[4 * x + 2] = uint8_t(std::clamp((l + 516 * u - 4640) >> 8, 0, 255));
      row[4 * x + 3] = 255;
    }
  }
}

void OggPlayer::ConvertPcm(float** pcm, uint32_t count, uint32_t channels, std::vector<int16_t>* queue) {
  queue->reserve(queue->size() + size_t(count) * channels);
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t c = 0; c < channels; ++c) {
      float v = std::floor(float(double(pcm[c][i]) * 32767.0 + 0.5));
      if (std::isnan(v)) v = 0;  // damaged data
      queue->push_back(int16_t(std::clamp(v, -32768.0f, 32767.0f)));
    }
}

}  // namespace Corvanta::Frontend
