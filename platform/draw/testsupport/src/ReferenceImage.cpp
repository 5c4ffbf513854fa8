/*
 * Compares a frame with a reference PNG pixel by pixel, and a drawn text with the background it
 * was drawn on. Both rest on the largest channel difference between two pixels. MatchesReference
 * writes the actual image at most once: at the start when the environment names a folder,
 * otherwise from the failure path, and the sentence telling where it went ends the failure
 * message. The fallback folder hangs on the working folder, which is therefore recorded before
 * main runs.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Corvanta/Platform/Draw/PngWriter.h"
#include "Corvanta/Platform/Draw/Test/ReferenceImage.h"

namespace Corvanta::Platform::Draw::Test {
namespace {

constexpr const char* kActualDirVariable = "CORVANTA_REFERENCE_ACTUAL_DIR";

// The mask drops alpha, so the text is never longer than "#", six digits and the terminator, which
// fill the 8 bytes.
std::string Hex(uint32_t pixel) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", pixel & 0xFFFFFFu);
  return text;
}

// The largest difference among the three low bytes; 0x41617F against 0x406080 gives 1. The top
// byte is not looked at, so a plain 0xRRGGBB colour can be compared with an opaque pixel.
int ChannelDistance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    most = d > most ? d : most;
  }
  return most;
}

// Right and bottom are exclusive: left 7, right 9 covers columns 7 and 8. An empty rectangle
// contains nothing.
bool Inside(const RectI& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The working folder the test program started in (the test's build folder under CTest): the code
// under test may change folders later.
std::string StartFolder() {
  char path[4096];
  return ::getcwd(path, sizeof path) ? path : ".";
}
// Filled during static initialisation; reading the folder at the first failure instead would
// follow any chdir made by the code under test.
const std::string kStartFolder = StartFolder();

// Where the actual image goes: the folder the environment names, or reference-actual/ of the
// folder the program started in. Empty when the folder cannot be made.
std::string ActualFolder() {
  // Read at each call, so a test can set or unset it while the program runs. An empty value counts
  // as unset.
  const char* named = std::getenv(kActualDirVariable);
  const std::string folder = named && *named ? named : kStartFolder + "/reference-actual";
  // Only the last folder of the path is made, its parent has to exist. EEXIST is the usual case
  // from the second image on.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return {};
  return folder;
}

// The actual image written beside the test's output; the sentence that says where, or why not.
std::string WriteActual(const Frame& actual, const std::string& name) {
  // Each return gives a non-empty sentence, even when writing failed; MatchesReference relies on
  // this to tell that a write was already tried.
  const std::string folder = ActualFolder();
  if (folder.empty()) return "; the actual image could not be written: no folder for it";
  const std::string path = folder + "/" + name;
  std::string error;
  if (!WritePng(actual, path, &error)) return "; the actual image could not be written: " + error;
  return "; the actual image is " + path;
}

}  // namespace

::testing::AssertionResult MatchesReference(const Frame& actual, const std::string& referencePath,
                                            const ReferenceOptions& options) {
  // Under the rewrite script every image is kept, matching or not.
  const std::string name = options.actualName.empty() ? FileName(referencePath) : options.actualName;
  const char* named = std::getenv(kActualDirVariable);
  // Done before the reference is read, so an image without a reference or of another size is kept
  // too.
  std::string written = named && *named ? WriteActual(actual, name) : std::string();
  // Each failing return goes through here, so none can forget to write the image or to say where
  // it is.
  const auto failure = [&](const std::string& text) {
    if (written.empty()) written = WriteActual(actual, name);
    return ::testing::AssertionFailure() << text << written;
  };

  Frame reference;
  std::string error;
  if (!ReadPng(referencePath, &reference, &error)) return failure("no reference image: " + error);
  // The loop below takes its bounds from the actual frame and reads the reference's rows with
  // them, so the sizes must agree first.
  if (reference.Width() != actual.Width() || reference.Height() != actual.Height())
    return failure("the image is " + std::to_string(actual.Width()) + " by " + std::to_string(actual.Height()) +
                   " pixels, its reference " + referencePath + " " + std::to_string(reference.Width()) + " by " +
                   std::to_string(reference.Height()));
  int64_t differing = 0;
  int32_t firstX = -1, firstY = -1;
  for (int32_t y = 0; y < actual.Height(); ++y) {
    const uint32_t* a = actual.Row(y);
    const uint32_t* r = reference.Row(y);
    for (int32_t x = 0; x < actual.Width(); ++x) {
      // The tolerance comes first, so the regions are searched only for pixels that differ.
      if (ChannelDistance(a[x], r[x]) <= options.tolerance) continue;
      bool leftOut = false;
      for (const RectI& region : options.leftOut) leftOut = leftOut || Inside(region, x, y);
      if (leftOut) continue;
      // The count is 0 only at the first difference, which is the leftmost of the topmost
      // differing row.
      if (differing++ == 0) firstX = x, firstY = y;
    }
  }
  // Past this return firstX and firstY hold a real pixel and no longer -1.
  if (differing == 0) return ::testing::AssertionSuccess() << "matches " << referencePath;
  return failure("the image differs from its reference " + referencePath + " first at (" + std::to_string(firstX) +
                 ", " + std::to_string(firstY) + "): " + Hex(actual.At(firstX, firstY)) + " where the reference has " +
                 Hex(reference.At(firstX, firstY)) + "; " + std::to_string(differing) +
                 " pixels differ by more than " + std::to_string(options.tolerance) + " in a channel");
}

::testing::AssertionResult PngMatchesReference(const std::string& actualPath, const std::string& referencePath,
                                               const ReferenceOptions& options) {
  Frame actual;
  std::string error;
  // No frame was decoded, so there is no actual image to write and only the read error is
  // reported.
  if (!ReadPng(actualPath, &actual, &error)) return ::testing::AssertionFailure() << error;
  return MatchesReference(actual, referencePath, options);
}

::testing::AssertionResult TextMatches(const Frame& frame, const Frame& background, const RectI& box,
                                       uint32_t colour) {
  if (frame.Width() != background.Width() || frame.Height() != background.Height())
    return ::testing::AssertionFailure() << "the frame and its background differ in size";
  int64_t ink = 0, inColour = 0;
  for (int32_t y = 0; y < frame.Height(); ++y) {
    const uint32_t* f = frame.Row(y);
    const uint32_t* b = background.Row(y);
    for (int32_t x = 0; x < frame.Width(); ++x) {
      // Differences of 1 are not ink, the same slack a reference comparison allows by default.
      if (ChannelDistance(f[x], b[x]) <= 1) continue;
      // The first stray pixel ends the scan, so the counts below are of ink inside the box only.
      if (!Inside(box, x, y))
        return ::testing::AssertionFailure()
               << "the text's ink reaches (" << x << ", " << y << "), " << Hex(f[x]) << " over " << Hex(b[x])
               << ", outside its box (" << box.left << ", " << box.top << ") to (" << box.right << ", "
               << box.bottom << ")";
      ++ink;
      // Adds 1 for a match. Blended edges and shadows count as ink without matching, which is why
      // one match is enough.
      inColour += ChannelDistance(f[x], colour) <= 1;
    }
  }
  // Tested before the colour, so a text that was not drawn at all is not reported as one of the
  // wrong colour.
  if (ink == 0) return ::testing::AssertionFailure() << "the text left no ink in its box";
  if (inColour == 0)
    return ::testing::AssertionFailure() << "none of the text's " << ink << " ink pixels has its colour "
                                         << Hex(colour);
  return ::testing::AssertionSuccess() << ink << " ink pixels, " << inColour << " of them " << Hex(colour);
}

}  // namespace Corvanta::Platform::Draw::Test
