/*
 * Writes frames with WritePng and decodes the files with libpng, so the writer is judged by what a
 * reader finds on disk. The first test compares size, pixels and file mode; the second makes two
 * writes fail and looks at the message and at what is left in the folder. Each test works in its
 * own temporary folder.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Draw/PngWriter.h"
#include "Corvanta/Test/TempDir.h"

namespace D = Corvanta::Platform::Draw;
using Corvanta::Test::TempDir;

namespace {

// The PNG at path decoded by libpng into 0xAARRGGBB words; empty when it cannot be read.
std::vector<uint32_t> ReadPng(const std::string& path, int32_t* width, int32_t* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_BGRA;  // in memory B, G, R, A: the native word 0xAARRGGBB
  std::vector<uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
  // The size is stored only after a full decode, so a caller that starts both at 0 stops at its
  // size check before it indexes an empty vector.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  *width = int32_t(image.width);
  *height = int32_t(image.height);
  return pixels;
}

// The umask from /proc, without setting it.
mode_t ProcessUmask() {
  const std::string status = TempDir::ReadFile("/proc/self/status");
  const size_t at = status.find("Umask:");
  return at == std::string::npos ? 022 : mode_t(std::stoul(status.substr(at + 6), nullptr, 8));
}

// The names in a folder.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    ::closedir(dir);
  }
  return names;
}

}  // namespace

TEST(DrawPngWriter, WritesWhatTheFrameHolds) {
  TempDir temp;
  D::Frame frame(37, 5);
  // Each channel follows its own pattern, so swapped channels, rows or columns would show. The
  // largest values, 36 * 7 = 252, 4 * 50 = 200 and 36 + 4 = 40, fit in a byte.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 37; ++x) frame.Row(y)[x] = 0xFF000000u | uint32_t(x * 7) << 16 | uint32_t(y * 50) << 8 | uint32_t(x + y);
  const std::string path = temp.Join("frame.png");
  std::string error;
  ASSERT_TRUE(D::WritePng(frame, path, &error)) << error;

  int32_t width = 0, height = 0;
  const std::vector<uint32_t> pixels = ReadPng(path, &width, &height);
  ASSERT_EQ(width, 37);
  ASSERT_EQ(height, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 37; ++x) ASSERT_EQ(pixels[size_t(y) * 37 + size_t(x)], frame.At(x, y)) << x << "," << y;
  // Made 0666 under the umask like every file of ours, not 0600.
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // Under a umask of 022 this is 0644.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~ProcessUmask());
}

TEST(DrawPngWriter, AFailureNamesThePathAndLeavesNoFile) {
  TempDir temp;
  std::string error;
  EXPECT_FALSE(D::WritePng(D::Frame(4, 4), temp.Join("missing/frame.png"), &error));
  EXPECT_NE(error.find(temp.Join("missing/frame.png")), std::string::npos) << error;
  EXPECT_FALSE(D::WritePng(D::Frame(), temp.Join("empty.png"), &error));
  EXPECT_NE(error.find("empty"), std::string::npos) << error;
  // Both failed writes used this folder, so a partial or temporary file of either would be found
  // here.
  EXPECT_TRUE(Names(temp.Path()).empty());
}
