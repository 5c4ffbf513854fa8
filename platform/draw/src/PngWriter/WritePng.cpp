#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Platform/Draw/PngWriter.h"

namespace Corvanta::Platform::Draw {
namespace {

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// libpng reports its errors by jumping back to the setjmp of the write; the text is kept here.
struct ErrorSink {
  std::string text;
};

void OnError(png_structp png, png_const_charp message) {
  static_cast<ErrorSink*>(png_get_error_ptr(png))->text = message ? message : "libpng error";
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// The rows as R, G, B bytes into file; false with sink->text set when libpng fails.
bool Encode(const Frame& frame, FILE* file, ErrorSink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnError, OnWarning);
  if (!png) {
    sink->text = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(size_t(frame.Width()) * 3);
  // Locals changed after setjmp are not read after the jump.
  if (!info || setjmp(png_jmpbuf(png))) {
    if (sink->text.empty()) sink->text = "out of memory";
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(frame.Width()), png_uint_32(frame.Height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < frame.Height(); ++y) {
    const uint32_t* pixels = frame.Row(y);
    for (int32_t x = 0; x < frame.Width(); ++x) {
      row[size_t(x) * 3] = png_byte(pixels[x] >> 16);
      row[size_t(x) * 3 + 1] = png_byte(pixels[x] >> 8);
      row[size_t(x) * 3 + 2] = png_byte(pixels[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const Frame& frame, const std::string& path, std::string* error) {
  if (frame.Width() < 1) return Fail(error, "WritePng - the frame for " + path + " is empty");
  // Created 0666 under the user's umask like every file of ours (mkstemp would make it 0600).
  static std::atomic<uint32_t> serial{0};
  std::string temporary;
  int descriptor = -1;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial.fetch_add(1));
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) return Fail(error, "WritePng - cannot create a file beside " + path + ": " + std::strerror(errno));
  FILE* file = fdopen(descriptor, "wb");
  if (!file) {
    const int code = errno;
    close(descriptor);
    unlink(temporary.c_str());
    return Fail(error, "WritePng - cannot write " + temporary + ": " + std::strerror(code));
  }
  ErrorSink sink;
  const bool encoded = Encode(frame, file, &sink);
  // A failed flush or close can mean the bytes never reached the file.
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const int flushError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !flushed || !closed) {
    unlink(temporary.c_str());
    if (!encoded) return Fail(error, "WritePng - cannot encode " + path + ": " + sink.text);
    return Fail(error, "WritePng - cannot write " + temporary + ": " + std::strerror(flushed ? errno : flushError));
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int code = errno;
    unlink(temporary.c_str());
    return Fail(error, "WritePng - cannot rename " + temporary + " to " + path + ": " + std::strerror(code));
  }
  return true;
}

}  // namespace Corvanta::Platform::Draw
