/*
 * Exercises the image comparison with small frames whose differing pixels are known by place and
 * amount. The fixture writes a two-coloured frame as the reference and points the environment
 * variable at a temporary folder, where the actual images then land; the tests change the frame in
 * memory and compare it again. One test drops the variable and changes the working folder to check
 * the fallback place. The text check needs no files and runs on frames alone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Draw/PngWriter.h"
#include "Corvanta/Platform/Draw/Test/ReferenceImage.h"
#include "Corvanta/Test/TempDir.h"

namespace D = Corvanta::Platform::Draw;
namespace T = Corvanta::Platform::Draw::Test;
using Corvanta::Test::TempDir;

namespace {

// A frame of two colours, its right half 0x406080, with a reference written from it.
class ReferenceImage : public Corvanta::Test::TempDirTest {
 protected:
  // The body may use reference and actual because their default initialisers have already run.
  // Rectangles are given as top, left, bottom, right: {0, 20, 30, 40} is columns 20 to 39 of all
  // 30 rows.
  ReferenceImage() : frame(40, 30) {
    frame.Fill({0, 20, 30, 40}, 0x406080);
    EXPECT_TRUE(D::WritePng(frame, reference));
    ::setenv("CORVANTA_REFERENCE_ACTUAL_DIR", actual.c_str(), 1);
  }
  ~ReferenceImage() override { ::unsetenv("CORVANTA_REFERENCE_ACTUAL_DIR"); }

  // Members are initialised in this order, after the base class that supplies temp.
  D::Frame frame;
  const std::string reference = temp.Join("Page.png");
  const std::string actual = temp.MakeFolder("actual");
};

TEST_F(ReferenceImage, ReadPngGivesBackTheFrameWritten) {
  D::Frame read;
  std::string error;
  ASSERT_TRUE(T::ReadPng(reference, &read, &error)) << error;
  ASSERT_EQ(read.Width(), 40);
  ASSERT_EQ(read.Height(), 30);
  // The left half was never filled, so this also relies on a new frame being opaque black.
  EXPECT_EQ(read.At(5, 5), D::kOpaqueBlack);
  EXPECT_EQ(read.At(25, 29), 0xFF406080u);
  EXPECT_FALSE(T::ReadPng(temp.WriteFile("not.png", "no picture"), &read, &error));
  EXPECT_NE(error.find("not.png"), std::string::npos) << error;
}

TEST_F(ReferenceImage, EachChannelMayDifferByOneOutsideTheRegionsLeftOut) {
  EXPECT_TRUE(T::MatchesReference(frame, reference));
  frame.Fill({3, 4, 4, 5}, 0x010101);  // within 1 of black
  // One pixel at (30, 10): against 0x406080 red and green are 1 higher and blue 1 lower, so both
  // directions of the tolerance are met.
  frame.Fill({10, 30, 11, 31}, 0x41617F);
  EXPECT_TRUE(T::MatchesReference(frame, reference));
  EXPECT_TRUE(TempDir::Exists(actual + "/Page.png"));  // the rewrite script's copy, kept even on a match

  // Two rows by two columns give 4 differing pixels; the single red one below makes the 5 the
  // message counts. Rows are scanned from the top, so (7, 12) is reported before (2, 20).
  frame.Fill({12, 7, 14, 9}, 0x000200);  // one channel off by 2, from (7, 12)
  frame.Fill({20, 2, 21, 3}, 0xFF0000);
  const ::testing::AssertionResult result = T::MatchesReference(frame, reference);
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("(7, 12): #000200 where the reference has #000000"), std::string::npos) << message;
  EXPECT_NE(message.find("5 pixels differ"), std::string::npos) << message;
  EXPECT_NE(message.find(actual + "/Page.png"), std::string::npos) << message;
  D::Frame written;
  std::string error;
  ASSERT_TRUE(T::ReadPng(actual + "/Page.png", &written, &error)) << error;
  EXPECT_EQ(written.At(2, 20), 0xFFFF0000u);  // the failing image, not the reference

  T::ReferenceOptions renamed;
  renamed.actualName = "Page-Changed.png";
  EXPECT_FALSE(T::MatchesReference(frame, reference, renamed));
  EXPECT_TRUE(TempDir::Exists(actual + "/Page-Changed.png"));

  T::ReferenceOptions leftOut;
  leftOut.leftOut = {{12, 7, 14, 9}, {20, 2, 21, 3}};
  EXPECT_TRUE(T::MatchesReference(frame, reference, leftOut));
  // With the second region gone the red pixel at (2, 20) counts again, and one pixel is enough to
  // fail.
  leftOut.leftOut.pop_back();
  EXPECT_FALSE(T::MatchesReference(frame, reference, leftOut));
}

TEST_F(ReferenceImage, AColourChangedFails) {
  // Green is off by 1 here and passes; the next fill makes it 2 and fails.
  frame.Fill({0, 20, 30, 40}, 0x406180);
  EXPECT_TRUE(T::MatchesReference(frame, reference));
  frame.Fill({0, 20, 30, 40}, 0x406280);
  EXPECT_FALSE(T::MatchesReference(frame, reference));
  EXPECT_TRUE(T::PngMatchesReference(reference, reference));
}

TEST_F(ReferenceImage, ASizeOrAReferenceMissingFailsSayingSo) {
  const ::testing::AssertionResult small = T::MatchesReference(D::Frame(40, 29), reference);
  ASSERT_FALSE(small);
  EXPECT_NE(std::string(small.message()).find("40 by 29 pixels, its reference"), std::string::npos)
      << small.message();
  const ::testing::AssertionResult missing = T::MatchesReference(frame, temp.Join("None.png"));
  ASSERT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("no reference image"), std::string::npos) << missing.message();
  // With the variable set the image is written before the reference is read, so a missing
  // reference does not prevent it.
  EXPECT_TRUE(TempDir::Exists(actual + "/None.png"));  // ready to be made the reference
}

// Without the environment's folder only a failing image is written, into reference-actual/ of the
// folder the program started in, though the code under test may have changed folders since.
TEST_F(ReferenceImage, WithoutTheFolderNamedAFailingImageGoesBesideTheTest) {
  ::unsetenv("CORVANTA_REFERENCE_ACTUAL_DIR");
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The path is absolute, so it stays valid after the change of folder, and it is unlinked first
  // so that a file from an earlier run cannot satisfy the check.
  const std::string written = std::string(cwd) + "/reference-actual/ReferenceImageTest-Page.png";
  (void)::unlink(written.c_str());
  // The reference gets a name of its own, because the actual image takes its file name from it and
  // lands in a folder that outlives the test.
  const std::string named = temp.Join("ReferenceImageTest-Page.png");
  ASSERT_TRUE(D::WritePng(frame, named));
  ASSERT_EQ(::chdir(temp.c_str()), 0);
  // Only EXPECT is used until the folder is changed back: a failed ASSERT would return and leave
  // the tests after this one in the temporary folder.
  EXPECT_TRUE(T::MatchesReference(frame, named));
  EXPECT_FALSE(TempDir::Exists(written));
  frame.Fill({0, 0, 1, 1}, 0xFFFFFF);
  const ::testing::AssertionResult result = T::MatchesReference(frame, named);
  ASSERT_EQ(::chdir(cwd), 0);
  ASSERT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find(written), std::string::npos) << result.message();
  EXPECT_TRUE(TempDir::Exists(written));
  (void)::unlink(written.c_str());
}

TEST(ReferenceImageText, ItsInkLiesInItsBoxAndSomeOfItHasItsColour) {
  D::Frame background(30, 20);
  background.Fill({0, 0, 20, 30}, 0x204060);
  D::Frame frame = background;
  // Rows 5 to 9 by columns 5 to 11, 35 white pixels; the shadow adds 14 in rows 10 and 11, columns
  // 7 to 13. The box ends exactly at the shadow's edges, since bottom and right are exclusive.
  frame.Fill({5, 5, 10, 12}, 0xFFFFFF);  // the glyphs
  frame.Fill({10, 7, 12, 14}, 0x102030);  // their shadow
  const D::RectI box{4, 4, 12, 14};
  EXPECT_TRUE(T::TextMatches(frame, background, box, 0xFFFFFF));

  // Yellow differs from the white glyphs by 255 in blue, so the ink is inside the box but none of
  // it matches.
  const ::testing::AssertionResult colour = T::TextMatches(frame, background, box, 0xFFFF00);
  ASSERT_FALSE(colour);
  EXPECT_NE(std::string(colour.message()).find("has its colour #FFFF00"), std::string::npos) << colour.message();

  // A bottom of 11 leaves out row 11, whose first shadow pixel is (7, 11).
  const ::testing::AssertionResult outside = T::TextMatches(frame, background, {4, 4, 11, 14}, 0xFFFFFF);
  ASSERT_FALSE(outside);
  EXPECT_NE(std::string(outside.message()).find("reaches (7, 11)"), std::string::npos) << outside.message();

  EXPECT_FALSE(T::TextMatches(background, background, box, 0xFFFFFF));  // no text drawn
}

}  // namespace
