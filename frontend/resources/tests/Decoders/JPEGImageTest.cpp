/*
 * Checks the JPEG decoder against pictures encoded on the spot: whole ones, one cut short and a
 * table of damaged ones. The fixture's captured log lines are part of each result, since a clean
 * decode must log nothing while a cut or refused file must log one line that names it. Files go
 * through Create and bytes in memory through CreateFromBytes, and both are held to the same rules.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Support/ResourcesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

class JPEGImageTest : public ResourcesTest {};

// Whether every byte of the decoded picture lies within `tolerance` of the source's R, G, B (or of
// its green in all three for a grey JPEG).
bool CloseTo(JPEGImage& image, const Pixels& source, bool grey, int tolerance) {
  // The source's size drives the loops, so the image must be at least that large. Rows follow each
  // other without padding, three bytes a pixel: in a picture 40 wide, x 2 and y 1 start at byte
  // (40 + 2) * 3 = 126.
  const uint8_t* out = image.GetPixels();
  for (int32_t y = 0; y < source.height; ++y)
    for (int32_t x = 0; x < source.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int want = source.At(x, y)[grey ? 1 : c];
        if (std::abs(int(out[(size_t(y) * size_t(source.width) + size_t(x)) * 3 + size_t(c)]) - want) > tolerance) return false;
      }
  return true;
}

}  // namespace

TEST_F(JPEGImageTest, GreyAndColourJpegsGiveRgb) {
  const Pixels source = Gradient(40, 24);
  for (JpegKind kind : {JpegKind::kGrey, JpegKind::kColour}) {
    const bool grey = kind == JpegKind::kGrey;
    SCOPED_TRACE(grey ? "grey" : "colour");
    const std::string path = Write(grey ? "grey.jpg" : "colour.jpg", EncodeJpeg(source, kind, 95));
    std::unique_ptr<JPEGImage> image = JPEGImage::Create(path.c_str());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetSize(), (Vector2I{40, 24}));
    EXPECT_EQ(image->GetBitsPerPixel(), 24u);
    // JPEG is lossy, so the bytes may differ from the source by up to 12.
    EXPECT_TRUE(CloseTo(*image, source, grey, 12));
    // A still picture: finished, never changing, shared by every holder.
    EXPECT_TRUE(image->IsFinished());
    EXPECT_FALSE(image->Update());
    EXPECT_TRUE(image->TryAcquire());
    // The second call succeeds without a Release between them, which is what sharing means here.
    EXPECT_TRUE(image->TryAcquire());
  }
  EXPECT_TRUE(Lines().empty());
}

TEST_F(JPEGImageTest, ATruncatedJpegKeepsWhatWasDecoded) {
  const std::vector<uint8_t> whole = EncodeJpeg(Gradient(256, 256));
  std::unique_ptr<JPEGImage> complete = JPEGImage::CreateFromBytes(whole.data(), whole.size(), "whole.jpg");
  ASSERT_TRUE(complete);
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() * 6 / 10));
  std::unique_ptr<JPEGImage> image = JPEGImage::Create(Write("cut.jpg", cut).c_str());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetSize(), (Vector2I{256, 256}));
  // The top 8 rows, 6144 bytes, are coded well before the cut at six tenths of the file, so they
  // must equal those of the whole picture. Nothing is asked of the rows further down.
  const size_t firstRows = 8 * 256 * 3;
  EXPECT_EQ(std::vector<uint8_t>(image->GetPixels(), image->GetPixels() + firstRows),
            std::vector<uint8_t>(complete->GetPixels(), complete->GetPixels() + firstRows));
  ASSERT_EQ(Lines().size(), 1u);  // the library's warning
  EXPECT_NE(Lines()[0].find("cut.jpg"), std::string::npos) << Lines()[0];
}

TEST_F(JPEGImageTest, ADamagedOrUnconvertibleJpegGivesNullAndOneLogLine) {
  const std::vector<uint8_t> good = EncodeJpeg(Gradient(32, 32));
  std::vector<uint8_t> noComponents = good;
  // The start of frame claims 0 components.
  for (size_t at = 2; at + 9 < noComponents.size();) {
    if (noComponents[at + 1] == 0xC0) {
      // From the segment's 0xFF, the marker, length, precision, height and width take 2, 2, 1, 2
      // and 2 bytes, so the component count is at offset 9.
      noComponents[at + 9] = 0;
      break;
    }
    // A segment's length counts its own two bytes but not the two of the marker, hence the extra
    // 2.
    at += 2 + (size_t(noComponents[at + 2]) << 8 | noComponents[at + 3]);
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;  // part of the log line
  } cases[] = {
      {"no bytes", {}, "Not a JPEG file"},
      {"not a JPEG", std::vector<uint8_t>(100, 'x'), "Not a JPEG file"},
      {"only the start marker", {0xFF, 0xD8}, "JPEG datastream contains no image"},
      {"a frame of no components", noComponents, "Empty JPEG image"},
      {"CMYK, which libjpeg cannot make RGB", EncodeJpeg(Gradient(16, 16), JpegKind::kCmyk), "color conversion"},
      {"20000 x 20000 claimed", WithClaimedSize(good, 20000, 20000), "larger than a picture may be"},
      {"65535 x 65535 claimed, beyond libjpeg's own limit", WithClaimedSize(good, 65535, 65535), "Maximum supported"},
      {"16000 x 16000 claimed: above 256 MiB", WithClaimedSize(good, 16000, 16000), "larger than a picture may be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must account for its own single line, so those of the case before go first.
    Lines().clear();
    EXPECT_FALSE(JPEGImage::CreateFromBytes(c.bytes.data(), c.bytes.size(), "bad.jpg"));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].find("bad.jpg"), std::string::npos) << Lines()[0];
    EXPECT_NE(Lines()[0].find(c.says), std::string::npos) << Lines()[0];
  }
  Lines().clear();
  EXPECT_FALSE(JPEGImage::Create(temp.Join("missing.jpg").c_str()));
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find(temp.Join("missing.jpg")), std::string::npos) << Lines()[0];
}

}  // namespace Corvanta::Frontend::Test
