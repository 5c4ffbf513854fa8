/*
 * Makes Ogg Vorbis streams in memory from a callback that supplies the samples. EncodeVorbisPages
 * does the work: samples go to the encoder in steps, come out as packets, are packed into pages
 * and reach the sink one page at a time. EncodeVorbis is the same run with a sink that appends to
 * a vector, and EncodeSine feeds that with a sine wave. The bytes of a page are lent to the sink
 * for the duration of its call, so a sink that keeps them must copy them.
 */
#include "Corvanta/Installer/Foundation/Test/OggFixture.h"

#include <vorbis/vorbisenc.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstdlib>

namespace Corvanta::Installer::Test {
namespace {
#if defined(__SANITIZE_ADDRESS__)
// Leak checking ignores what is allocated while one of these is in scope. Tying it to a scope
// pairs the disable with an enable on the early return as well.
struct LeakCheckPause {
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
};
#else
struct LeakCheckPause {
  LeakCheckPause() {}  // user-provided, so that an unused pause is not warned about
};
#endif

// The page as one run of bytes.
void Hand(const OggPageSink& sink, const ogg_page& page, bool first, bool header, double seconds,
          std::vector<uint8_t>* bytes) {
  // libogg keeps a page's header and body in separate buffers; they are joined here. The vector is
  // refilled for each page, which ends the life of the previous page's bytes.
  bytes->assign(page.header, page.header + page.header_len);
  bytes->insert(bytes->end(), page.body, page.body + page.body_len);
  sink({bytes->data(), bytes->size(), first, header, seconds});
}
}  // namespace

float Sine(uint32_t rate, double frequency, double amplitude, uint32_t i) {
  // With rate 8, frequency 1 and amplitude 0.5, frame 2 is a quarter period in: sin(pi / 2) = 1,
  // so the sample is 0.5. The rate must not be zero.
  return float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / double(rate)));
}

bool EncodeVorbisPages(uint32_t rate, int channels, uint32_t frames, float quality, int serial,
                       const std::function<float(uint32_t frame, int channel)>& sample, const OggPageSink& sink,
                       std::string* error) {
  vorbis_info info;
  vorbis_info_init(&info);
  {
    // libvorbisenc's set-up for more than two channels loses one allocation of its own, which
    // vorbis_info_clear never frees; it is the library's, not a leak of the code under test.
    LeakCheckPause pause;
    if (vorbis_encode_init_vbr(&info, channels, long(rate), quality) != 0) {
      // Only info has been set up at this point, so it alone is cleared.
      vorbis_info_clear(&info);
      return *error = "the Vorbis encoder refused its settings", false;
    }
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  // A Vorbis decoder needs the three headers in this order, ahead of any audio packet. The flush
  // below then forces them out, so that audio starts on a new page.
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  std::vector<uint8_t> bytes;
  // The identification header is alone on the stream's first page.
  for (bool first = true; ogg_stream_flush(&stream, &page); first = false) Hand(sink, page, first, true, 0, &bytes);
  // The granule position counts sample frames up to the end of the last packet completed on the
  // page: 88200 at a rate of 44100 gives 2.0 seconds.
  const auto secondsOf = [&](const ogg_page& at) { return double(ogg_page_granulepos(&at)) / double(rate); };

  // Moves on whatever the encoder has ready. It is called after every write, and pageout yields a
  // page only once enough data has gathered, so a remainder stays in the stream until the final
  // flush.
  auto drain = [&] {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) Hand(sink, page, false, false, secondsOf(page), &bytes);
      }
    }
  };
  constexpr uint32_t kStep = 1024;
  for (uint32_t done = 0; done < frames;) {
    // The last step takes what is left: 2500 frames go in as 1024, 1024 and 452.
    uint32_t n = frames - done < kStep ? frames - done : kStep;
    float** buffers = vorbis_analysis_buffer(&dsp, int(n));
    for (uint32_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) buffers[c][i] = sample(done + i, c);
    vorbis_analysis_wrote(&dsp, int(n));
    done += n;
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);  // the end of the stream
  drain();
  while (ogg_stream_flush(&stream, &page)) Hand(sink, page, false, false, secondsOf(page), &bytes);
  // Torn down in reverse: the block refers to dsp and dsp refers to info, so info goes last.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}

bool EncodeVorbis(uint32_t rate, int channels, uint32_t frames, float quality, int serial,
                  const std::function<float(uint32_t frame, int channel)>& sample, std::vector<uint8_t>* out,
                  std::string* error) {
  // Cleared first, so a refused encode leaves the output empty instead of holding an earlier
  // stream.
  out->clear();
  return EncodeVorbisPages(
      rate, channels, frames, quality, serial, sample,
      [out](const OggPage& page) { out->insert(out->end(), page.bytes, page.bytes + page.size); }, error);
}

std::vector<uint8_t> EncodeSine(uint32_t rate, int channels, uint32_t frames, double frequency, double amplitude,
                                int serial) {
  std::vector<uint8_t> out;
  std::string error;
  const auto sine = [&](uint32_t frame, int) { return Sine(rate, frequency, amplitude, frame); };
  // The function has no way to report a failure, so refused settings end the process instead of
  // passing an empty stream to a test.
  if (!EncodeVorbis(rate, channels, frames, 0.5f, serial, sine, &out, &error)) std::abort();
  return out;
}

}  // namespace Corvanta::Installer::Test
