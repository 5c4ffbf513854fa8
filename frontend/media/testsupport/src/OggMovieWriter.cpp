/*
 * Encodes each requested stream into Ogg pages held in memory, then joins them into one file. Each
 * page carries a time and goes into one of three groups: stream-opening pages, remaining headers,
 * and data. Only the data group is sorted by time, which interleaves the streams while the opening
 * pages stay in front, as Ogg requires. Each stream has its own serial number (101, 202 and 303),
 * by which a reader tells their pages apart.
 */
#include "Corvanta/Frontend/Media/Test/OggMovieWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cmath>

#include "Corvanta/Installer/Foundation/Test/OggFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

using Installer::Test::OggPage;

struct Page {
  double seconds;  // when its last packet ends
  std::vector<uint8_t> bytes;
};

// The file's pages in three groups, written in this order.
struct Pages {
  std::vector<Page> first, headers, data;

  // Copies the page's bytes, because the encoder may reuse its memory for the next page. An
  // opening page goes to the first group even if it is also marked as a header.
  void Add(const OggPage& page) {
    std::vector<Page>& group = page.first ? first : page.header ? headers : data;
    group.push_back({page.seconds, std::vector<uint8_t>(page.bytes, page.bytes + page.size)});
  }
  // libogg keeps a page's header and body apart; they are joined here, and the local buffer lasts
  // until the other Add has copied it.
  void Add(const ogg_page& page, bool isFirst, bool header, double seconds) {
    std::vector<uint8_t> bytes(page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    Add(OggPage{bytes.data(), bytes.size(), isFirst, header, seconds});
  }
};

bool EncodeVideo(const OggMovie& movie, Pages* pages, std::string* error) {
  th_info info;
  th_info_init(&info);
  info.frame_width = movie.width;
  info.frame_height = movie.height;
  info.pic_width = movie.width;
  info.pic_height = movie.height;
  info.fps_numerator = movie.fpsNumerator;
  info.fps_denominator = movie.fpsDenominator;
  info.pixel_fmt = TH_PF_420;
  info.quality = movie.quality;
  th_enc_ctx* encoder = th_encode_alloc(&info);
  th_info_clear(&info);
  // The comma expression stores the reason and then returns false.
  if (!encoder) return *error = "the Theora encoder refused its settings", false;
  ogg_stream_state stream;
  ogg_stream_init(&stream, 101);
  th_comment comment;
  th_comment_init(&comment);
  ogg_packet packet;
  ogg_page page;
  bool ok = true;
  // Each pass yields one header packet; the first is the identification header, the only one the
  // patch callback sees.
  for (bool first = true; th_encode_flushheader(encoder, &comment, &packet) > 0; first = false) {
    // Works on a copy so that the callback may edit or resize it. ogg_stream_packetin copies the
    // data in turn, so the buffer can go at the end of the pass.
    std::vector<uint8_t> bytes(packet.packet, packet.packet + packet.bytes);
    if (first && movie.patchVideoHeader) movie.patchVideoHeader(bytes);
    packet.packet = bytes.data();
    packet.bytes = long(bytes.size());
    ogg_stream_packetin(&stream, &packet);
    while (ogg_stream_flush(&stream, &page)) pages->Add(page, first, true, 0);
  }
  // One second at 25/1 gives 25 frames; the lower bound of 1 keeps the division defined.
  const uint32_t frames =
      uint32_t(std::lround(movie.seconds * movie.fpsNumerator / std::max<uint32_t>(movie.fpsDenominator, 1)));
  // The planes persist from frame to frame, so a callback that fills only the luma keeps the
  // chroma at neutral 128.
  std::vector<uint8_t> luma(size_t(movie.width) * movie.height, 128), cb(luma.size() / 4, 128), cr(cb);
  for (uint32_t frame = 0; ok && frame < frames; ++frame) {
    if (movie.picture) movie.picture(frame, luma.data(), cb.data(), cr.data());
    th_ycbcr_buffer buffer;
    buffer[0] = {int(movie.width), int(movie.height), int(movie.width), luma.data()};
    buffer[1] = {int(movie.width / 2), int(movie.height / 2), int(movie.width / 2), cb.data()};
    buffer[2] = {int(movie.width / 2), int(movie.height / 2), int(movie.width / 2), cr.data()};
    if (th_encode_ycbcr_in(encoder, buffer) != 0) {
      *error = "the Theora encoder refused a frame";
      // Leaves the loop instead of returning, so the stream, comment and encoder are still freed
      // below.
      ok = false;
      break;
    }
    // The flag is true on the final frame only, letting the encoder mark the end of the stream.
    while (th_encode_packetout(encoder, frame + 1 == frames, &packet) > 0) {
      ogg_stream_packetin(&stream, &packet);
      // One page per frame keeps the interleaving fine-grained.
      while (ogg_stream_flush(&stream, &page))
        pages->Add(page, false, false, th_granule_time(encoder, ogg_page_granulepos(&page)));
    }
  }
  ogg_stream_clear(&stream);
  th_comment_clear(&comment);
  th_encode_free(encoder);
  return ok;
}

// Spreads six packets evenly over the duration: for 3 seconds they fall at 0, 0.5, 1 and so on to
// 2.5. The first opens the stream and the last ends it.
void AddUnknownStream(double seconds, Pages* pages) {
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
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) pages->Add(page, i == 0, false, seconds * i / 6);
  }
  ogg_stream_clear(&stream);
}

}  // namespace

bool EncodeOggMovie(const OggMovie& movie, std::vector<uint8_t>* out, std::string* error) {
  // Cleared first and filled only at the end, so a failure leaves it empty.
  out->clear();
  Pages pages;
  if (movie.width && !EncodeVideo(movie, &pages, error)) return false;
  if (movie.channels) {
    const auto silence = [](uint32_t, int) { return 0.0f; };
    const uint32_t frames = uint32_t(std::lround(movie.seconds * movie.rate));
    if (!Installer::Test::EncodeVorbisPages(
            movie.rate, int(movie.channels), frames, movie.audioQuality, 202,
            movie.sample ? movie.sample : std::function<float(uint32_t, int)>(silence),
            [&pages](const OggPage& page) { pages.Add(page); }, error))
      return false;
  }
  if (movie.unknownStream) AddUnknownStream(movie.seconds, &pages);
  // The sort must be stable: pages with equal times keep the order they were added in, which keeps
  // each stream's own pages in sequence.
  std::stable_sort(pages.data.begin(), pages.data.end(),
                   [](const Page& a, const Page& b) { return a.seconds < b.seconds; });
  for (const std::vector<Page>* group : {&pages.first, &pages.headers, &pages.data})
    for (const Page& page : *group) out->insert(out->end(), page.bytes.begin(), page.bytes.end());
  return true;
}

}  // namespace Corvanta::Frontend::Test
