#include "Support/MediaFixture.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Corvanta::Frontend::MediaFixture {
namespace {

struct Page {
  double seconds;  // when its last packet ends
  std::vector<unsigned char> bytes;
};

void AddPage(std::vector<Page>* pages, const ogg_page& page, double seconds) {
  Page copy;
  copy.seconds = seconds;
  copy.bytes.assign(page.header, page.header + page.header_len);
  copy.bytes.insert(copy.bytes.end(), page.body, page.body + page.body_len);
  pages->push_back(std::move(copy));
}

void Flush(ogg_stream_state* stream, std::vector<Page>* pages, double seconds) {
  ogg_page page;
  while (ogg_stream_flush(stream, &page)) AddPage(pages, page, seconds);
}

void PutBe32(unsigned char* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

}  // namespace

uint8_t FrameLuma(uint32_t frame) { return uint8_t(16 + (frame * 4) % 216); }

uint32_t FrameOfGrey(uint8_t grey) {
  uint32_t best = 0;
  int bestDistance = 1 << 30;
  for (uint32_t frame = 0; frame < 54; ++frame) {
    const int expected = std::clamp((298 * FrameLuma(frame) - 4640) >> 8, 0, 255);
    const int distance = std::abs(expected - int(grey));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = frame;
    }
  }
  return best;
}

void WriteMedia(const std::string& path, const MediaSpec& spec) {
  std::vector<Page> headers, firstHeaders, data;

  // Video.
  if (spec.width) {
    th_info info;
    th_info_init(&info);
    info.frame_width = spec.width;
    info.frame_height = spec.height;
    info.pic_width = spec.width;
    info.pic_height = spec.height;
    info.fps_numerator = spec.fpsNumerator;
    info.fps_denominator = spec.fpsDenominator;
    info.pixel_fmt = TH_PF_420;
    info.quality = 48;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    ASSERT_NE(encoder, nullptr);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 101);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
      std::vector<unsigned char> bytes(packet.packet, packet.packet + packet.bytes);
      if (first) {
        if (spec.patchFrameWidth) {
          bytes[10] = uint8_t((spec.patchFrameWidth / 16) >> 8);
          bytes[11] = uint8_t(spec.patchFrameWidth / 16);
        }
        if (spec.patchFpsNumerator) PutBe32(&bytes[22], spec.patchFpsNumerator);
        if (spec.patchFpsDenominator || spec.patchZeroDenominator) PutBe32(&bytes[26], spec.patchFpsDenominator);
      }
      packet.packet = bytes.data();
      ogg_stream_packetin(&stream, &packet);
      Flush(&stream, first ? &firstHeaders : &headers, 0);
      first = false;
    }
    const uint32_t frames = uint32_t(std::lround(spec.seconds * spec.fpsNumerator / spec.fpsDenominator));
    std::vector<unsigned char> luma(size_t(spec.width) * spec.height), chroma(luma.size() / 4, 128);
    for (uint32_t frame = 0; frame < frames; ++frame) {
      std::fill(luma.begin(), luma.end(), FrameLuma(frame));
      th_ycbcr_buffer buffer;
      buffer[0] = {int(spec.width), int(spec.height), int(spec.width), luma.data()};
      buffer[1] = {int(spec.width / 2), int(spec.height / 2), int(spec.width / 2), chroma.data()};
      buffer[2] = buffer[1];
      ASSERT_EQ(th_encode_ycbcr_in(encoder, buffer), 0);
      while (th_encode_packetout(encoder, frame + 1 == frames, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        // One page per frame keeps the interleaving fine-grained.
        while (ogg_stream_flush(&stream, &page))
          AddPage(&data, page, th_granule_time(encoder, ogg_page_granulepos(&page)));
      }
    }
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
  }

  // Audio.
  if (spec.channels) {
    vorbis_info info;
    vorbis_info_init(&info);
    ASSERT_EQ(vorbis_encode_init_vbr(&info, long(spec.channels), long(spec.rate), 0.4f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 202);
    ogg_packet id, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &id, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &id);
    Flush(&stream, &firstHeaders, 0);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    Flush(&stream, &headers, 0);
    const long total = std::lround(spec.seconds * spec.rate);
    for (long at = 0; at <= total;) {
      const long count = std::min<long>(1024, total - at);
      if (count == 0) {
        vorbis_analysis_wrote(&dsp, 0);
        at = total + 1;
      } else {
        float** in = vorbis_analysis_buffer(&dsp, int(count));
        for (long i = 0; i < count; ++i)
          for (uint32_t c = 0; c < spec.channels; ++c)
            in[c][i] = float(0.5 * std::sin(2 * M_PI * spec.toneHz * double(at + i) / spec.rate));
        vorbis_analysis_wrote(&dsp, int(count));
        at += count;
      }
      while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
          ogg_stream_packetin(&stream, &packet);
          ogg_page page;
          while (ogg_stream_pageout(&stream, &page))
            AddPage(&data, page, double(ogg_page_granulepos(&page)) / spec.rate);
        }
      }
    }
    Flush(&stream, &data, spec.seconds);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }

  // A stream that is neither: its pages must be passed over.
  if (spec.extraStream) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, 303);
    unsigned char bytes[32] = "XUNKNOWN stream of nothing";
    for (int i = 0; i < 6; ++i) {
      ogg_packet packet{};
      packet.packet = bytes;
      packet.bytes = sizeof bytes;
      packet.b_o_s = i == 0;
      packet.e_o_s = i == 5;
      packet.granulepos = i;
      packet.packetno = i;
      ogg_stream_packetin(&stream, &packet);
      Flush(&stream, i == 0 ? &firstHeaders : &data, spec.seconds * i / 6);
    }
    ogg_stream_clear(&stream);
  }

  std::stable_sort(data.begin(), data.end(), [](const Page& a, const Page& b) { return a.seconds < b.seconds; });
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  for (const std::vector<Page>* group : {&firstHeaders, &headers, &data})
    for (const Page& page : *group) std::fwrite(page.bytes.data(), 1, page.bytes.size(), file);
  std::fclose(file);
}

}  // namespace Corvanta::Frontend::MediaFixture
