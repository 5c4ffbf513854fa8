// The pixels of the installer window against the libraries that do the same work alone: a
// 1024 x 768 PNG through our PNG/MNG loader (libmng) against libpng's own decode of the same file,
// a 1024 x 768 JPEG through our JPEG loader against TurboJPEG's decode of it, the blit of a 32-bit
// picture at opacity 128 over an 800 x 600 frame against pixman's compositing of the same (source
// a8b8g8r8 over x8r8g8b8 through a solid mask of 128), and the time to measure and render a new
// 40-character label. Prints the ratios ours / theirs in time (below 1: ours is faster) against
// their goals. Each pair runs alternately, so that both sides meet the same load, and the best time
// of each counts. A --benchmark_filter that does not name "images" skips the program.
#include <pixman.h>
#include <png.h>
#include <stdlib.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Corvanta/Frontend/Resources/Test/PictureFixtures.h"
#include "Corvanta/Platform/Draw/Frame.h"

namespace {

namespace F = Corvanta::Frontend;
namespace Fixtures = Corvanta::Frontend::Test;
namespace Draw = Corvanta::Platform::Draw;

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "images: %s\n", what);
  std::exit(1);
}

// A picture of a backdrop's kind: smooth gradients with a fine texture, so that neither codec
// has it easy.
Fixtures::Pixels Backdrop(int32_t width, int32_t height, bool alpha) {
  Fixtures::Pixels pixels = Fixtures::Gradient(width, height);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = pixels.At(x, y);
      noise = noise * 1103515245u + 12345u;
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min(255, p[c] + int((noise >> (8 + 4 * c)) & 7)));
      if (alpha) p[3] = uint8_t(128 + ((x + y) & 127));
    }
  return pixels;
}

struct Files {
  std::string folder;
  std::string png, jpeg;
  std::vector<uint8_t> pngBytes, jpegBytes;
};

const Files& TheFiles() {
  static const Files files = [] {
    Files made;
    const char* tmp = std::getenv("TMPDIR");
    made.folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta_bench_images_XXXXXX";
    if (!::mkdtemp(made.folder.data())) Die("cannot make a temporary folder");
    made.pngBytes = Fixtures::EncodePng(Backdrop(1024, 768, true));
    made.jpegBytes = Fixtures::EncodeJpeg(Backdrop(1024, 768, false), Fixtures::JpegKind::kColour, 90);
    made.png = made.folder + "/backdrop.png";
    made.jpeg = made.folder + "/backdrop.jpg";
    if (!Fixtures::WriteBytes(made.png, made.pngBytes) || !Fixtures::WriteBytes(made.jpeg, made.jpegBytes))
      Die("cannot write the pictures");
    return made;
  }();
  return files;
}

// Each decode makes a new picture, as a loader does: its buffer is part of the work on both sides.
void OursPng(const Files& files) {
  // The loader takes the file's bytes from the file cache, as for every picture after the first.
  std::unique_ptr<F::MNGImage> image = F::MNGImage::Create(files.png.c_str());
  if (!image) Die("the PNG does not load");
}

void LibpngPng(const Files& files) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, files.pngBytes.data(), files.pngBytes.size())) Die("libpng");
  image.format = PNG_FORMAT_RGBA;
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[PNG_IMAGE_SIZE(image)]);
  if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) Die("libpng");
}

void OursJpeg(const Files& files) {
  std::unique_ptr<F::JPEGImage> image = F::JPEGImage::Create(files.jpeg.c_str());
  if (!image) Die("the JPEG does not load");
}

void TurboJpeg(const Files& files, tjhandle decoder) {
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(1024) * 768 * 3]);
  if (tjDecompress2(decoder, files.jpegBytes.data(), (unsigned long)files.jpegBytes.size(), pixels.get(), 1024, 0, 768,
                    TJPF_RGB, 0) != 0)
    Die("TurboJPEG");
}

// The 32-bit picture: R, G, B, A premultiplied, as our decoders give it (pixman's a8b8g8r8).
std::vector<uint8_t> Sprite() {
  Fixtures::Pixels pixels = Backdrop(800, 600, true);
  for (size_t i = 0; i < pixels.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) pixels.rgba[i + size_t(c)] = uint8_t(pixels.rgba[i + size_t(c)] * pixels.rgba[i + 3] / 255);
  return pixels.rgba;
}

// Ours and theirs one after the other, `rounds` times, so that both meet the same load of a busy
// machine; the best (shortest) time of each counts.
struct Best {
  double ours = 1e9;
  double theirs = 1e9;
};
template <typename Ours, typename Theirs>
Best Alternate(int rounds, Ours ours, Theirs theirs) {
  Best best;
  for (int i = 0; i < rounds; ++i) {
    double start = BenchClock::Now();
    ours();
    best.ours = std::min(best.ours, BenchClock::Now() - start);
    start = BenchClock::Now();
    theirs();
    best.theirs = std::min(best.theirs, BenchClock::Now() - start);
  }
  return best;
}

void PrintRatio(const char* name, const char* theirs, const Best& best, double goal) {
  const double ratio = best.ours / best.theirs;
  std::printf("%-6s ours %8.3f ms   %-9s %8.3f ms   ours/theirs %.2f (goal <= %.2f%s)\n", name, best.ours * 1e3, theirs,
              best.theirs * 1e3, ratio, goal, ratio <= goal ? "" : ": MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr(argv[i] + 19, "images")) return 0;
  std::printf("images: load average %s on %ld cores\n", BenchClock::LoadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  const Files& files = TheFiles();

  PrintRatio("png", "libpng", Alternate(40, [&] { OursPng(files); }, [&] { LibpngPng(files); }), 1.5);

  tjhandle decoder = tjInitDecompress();
  PrintRatio("jpeg", "turbojpeg", Alternate(400, [&] { OursJpeg(files); }, [&] { TurboJpeg(files, decoder); }), 1.1);
  tjDestroy(decoder);

  std::vector<uint8_t> sprite = Sprite();
  const Draw::Picture picture{sprite.data(), 800, 600, 32};
  Draw::Frame frame(800, 600);
  frame.Fill(frame.Bounds(), 0xFF204060u);
  std::vector<uint32_t> target(size_t(800) * 600, 0xFF204060u);
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8b8g8r8, 800, 600, reinterpret_cast<uint32_t*>(sprite.data()), 800 * 4);
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, 800, 600, target.data(), 800 * 4);
  const pixman_color_t half{0, 0, 0, 0x8080};
  pixman_image_t* mask = pixman_image_create_solid_fill(&half);
  PrintRatio("blit", "pixman",
             Alternate(
                 400, [&] { Draw::Blit(frame, &picture, {0, 0, 600, 800}, {0, 0}, 128); },
                 [&] { pixman_image_composite32(PIXMAN_OP_OVER, from, mask, to, 0, 0, 0, 0, 0, 0, 800, 600); }),
             1.5);
  pixman_image_unref(mask);
  pixman_image_unref(to);
  pixman_image_unref(from);

  // A new label each time, as a progress text that names the next file: measured, then rendered.
  double label = 1e9;
  for (int i = 0; i < 4000; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "Installing Data/Levels/Map%08d.dat  99%%", i);
    const double start = BenchClock::Now();
    (void)F::GetTextExtent(nullptr, text, 14);
    const F::TextRecord record = F::RenderTextImage(nullptr, text, 14, 0xFFFFFFFFu, 0xFFFFFFFFu, true, true);
    label = std::min(label, BenchClock::Now() - start);
    if (!record.image) Die("the label does not render");
  }
  std::printf("label  a new 40-character label measured and rendered in %.1f us (best of 4000)\n", label * 1e6);

  F::ResourceCache::ClearFiles();
  ::unlink(files.png.c_str());
  ::unlink(files.jpeg.c_str());
  ::rmdir(files.folder.c_str());
  return 0;
}
