/*
 * Checks the decoder for PNG and MNG pictures: their bytes, their timing, and what is left of a
 * damaged file. Pictures are encoded in memory and handed over as bytes or through a temporary
 * file, and time moves only when a test advances the fake clock, so a frame falls due at an exact
 * millisecond. Update's result says whether the pixels changed, and the first pixel tells which
 * frame is shown. Several streams would loop without end, and for these the test passes by
 * finishing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Test/FakeClock.h"
#include "Support/ResourcesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

class MNGImageTest : public ResourcesTest {
 protected:
  // A member of the fixture, so it is in place before a test body makes its first picture.
  Corvanta::Test::FakeClock clock;
};

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// The first pixel as 0xAARRGGBB (the picture's bytes are R, G, B, A).
uint32_t FirstPixel(Image& image) {
  const uint8_t* p = image.GetPixels();
  // Bytes FF 00 00 FF, opaque red, become 0xFFFF0000 and compare equal to kRed.
  return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

std::unique_ptr<MNGImage> FromBytes(const std::vector<uint8_t>& bytes, const char* name = "picture.png") {
  return MNGImage::CreateFromBytes(bytes.data(), bytes.size(), name);
}

}  // namespace

TEST_F(MNGImageTest, AStillPngIsDrawnWhenLoadedAndNeverChanges) {
  const std::string path = Write("button.png", EncodePng(Gradient(12, 7)));
  std::unique_ptr<MNGImage> image = MNGImage::Create(path.c_str());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetSize(), (Vector2I{12, 7}));
  EXPECT_EQ(image->GetBitsPerPixel(), 32u);
  const Pixels source = Gradient(12, 7);
  EXPECT_EQ(std::vector<uint8_t>(image->GetPixels(), image->GetPixels() + source.rgba.size()), source.rgba);
  clock.AdvanceMs(5000);
  EXPECT_FALSE(image->Update());
  image->Restart();
  // A restart gives a still picture nothing new to show. An animation differs: its first Update
  // after a restart reports a change.
  EXPECT_FALSE(image->Update());
  EXPECT_EQ(std::vector<uint8_t>(image->GetPixels(), image->GetPixels() + source.rgba.size()), source.rgba);
  EXPECT_FALSE(image->IsFinished());
  EXPECT_TRUE(image->TryAcquire());
  EXPECT_FALSE(image->TryAcquire());  // one holder at a time
  image->Release();
  EXPECT_TRUE(image->TryAcquire());
  EXPECT_TRUE(Lines().empty());
}

TEST_F(MNGImageTest, PngsDecodeToPremultipliedBytesOrNull) {
  // Each colour is multiplied by 128/255: 200 gives 100.4, 100 gives 50.2 and 50 gives 25.1. The
  // tolerance of 1 leaves room for either way of rounding.
  Pixels halfAlpha(2, 2, 0x80C86432u);  // R 200, G 100, B 50 at alpha 128
  // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so a cut at 20 loses the size and
  // gives null, while a cut at 50 keeps it and gives a blank picture.
  std::vector<uint8_t> whole = EncodePng(Gradient(16, 16));
  // In the row with gamma 1.0 the expected grey is 255 * (128/255)^(1/2.2), about 186. A file
  // gamma of 1/2.2 cancels the display's 2.2, so 128 stays 128.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool picture;             // false: null
    std::vector<uint8_t> first;  // the first pixel's bytes; empty: not looked at
    int tolerance;
    size_t logLines;  // a picture that shows nothing, or stays blank, leaves one
  } cases[] = {
      {"alpha 128", EncodePng(halfAlpha), true, {100, 50, 25, 128}, 1, 0},  // premultiplied, rounded
      {"no alpha", EncodePng(Pixels(2, 2, 0xFF102030u), {false, 0}), true, {0x10, 0x20, 0x30, 255}, 0, 0},
      {"gAMA 1/2.2 keeps its bytes", EncodePng(Pixels(2, 2, 0xFF808080u), {false, 0.45455}), true, {128, 128, 128, 255}, 0, 0},
      // libmng corrects gamma itself: a file gamma of 1.0 brightens the mid-grey.
      {"gAMA 1.0 brightens", EncodePng(Pixels(2, 2, 0xFF808080u), {false, 1.0}), true, {186, 186, 186, 255}, 0, 0},
      {"cut before its header", std::vector<uint8_t>(whole.begin(), whole.begin() + 20), false, {}, 0, 1},
      {"cut after its header", std::vector<uint8_t>(whole.begin(), whole.begin() + 50), true, {0, 0, 0, 0}, 0, 1},
      {"100000 x 100000 claimed", WithClaimedSize(whole, 100000, 100000), false, {}, 0, 1},
      {"16384 x 16384 claimed: above 256 MiB", WithClaimedSize(whole, 16384, 16384), false, {}, 0, 1},
      {"not a picture", std::vector<uint8_t>(64, 'x'), false, {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines().clear();
    std::unique_ptr<MNGImage> image = FromBytes(c.bytes);
    // Stops the test on a mismatch, because the lines below read through the pointer.
    ASSERT_EQ(bool(image), c.picture);
    EXPECT_EQ(Lines().size(), c.logLines);
    // The rows that expect null list no first pixel, so this also keeps a null image from being
    // read.
    if (c.first.empty()) continue;
    const uint8_t* p = image->GetPixels();
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(p[i], c.first[i], c.tolerance) << i;
  }
}

TEST_F(MNGImageTest, AHeaderTooLargeIsRefusedBeforeAnyBufferIsMade) {
  const std::vector<uint8_t> whole = EncodePng(Gradient(16, 16));
  // At four bytes a pixel the claimed size would need 40,000,000,000 bytes, though the file itself
  // holds a picture of 16 x 16.
  EXPECT_FALSE(FromBytes(WithClaimedSize(whole, 100000, 100000), "huge.png"));
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find("huge.png: 100000 x 100000 pixels is larger than a picture may be"), std::string::npos)
      << Lines()[0];
}

TEST_F(MNGImageTest, AFileOfSizeZeroOrMissingGivesNull) {
  EXPECT_FALSE(MNGImage::Create(Write("empty.png", {}).c_str()));
  EXPECT_FALSE(MNGImage::Create(temp.Join("missing.png").c_str()));
  // The length of 10 is deliberate: a null pointer must be refused even when the size says there
  // are bytes.
  EXPECT_FALSE(MNGImage::CreateFromBytes(nullptr, 10, "null.png"));
}

TEST_F(MNGImageTest, AnAnimationAdvancesOnlyWhenItsFramesAreDue) {
  const std::string path = Write("anim.mng", EncodeMng({Pixels(4, 4, kRed), Pixels(4, 4, kGreen), Pixels(4, 4, kBlue),
                                                        Pixels(4, 4, kWhite)},
                                                       100, false));
  std::unique_ptr<MNGImage> image = MNGImage::Create(path.c_str());
  ASSERT_TRUE(image);
  EXPECT_EQ(FirstPixel(*image), kRed);
  // The advances add up from row to row. Green is due at 100 ms, blue at 200 and white at 300; the
  // fourth row stands at 350, so one Update passes over blue and shows white.
  struct Step {
    uint64_t advanceMs;
    bool changed;
    uint32_t shows;
  } steps[] = {
      {0, false, kRed},   {99, false, kRed},  {1, true, kGreen},     // due after 100 ms
      {250, true, kWhite},                                          // two overdue frames at once
      {1000, false, kWhite}, {1000, false, kWhite},                 // after the end
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "+" << step.advanceMs << " ms");
    clock.AdvanceMs(step.advanceMs);
    EXPECT_EQ(image->Update(), step.changed);
    EXPECT_EQ(FirstPixel(*image), step.shows);
  }
  EXPECT_FALSE(image->IsFinished());  // a loaded picture never reports finished
  image->Restart();
  EXPECT_TRUE(image->Update());  // cleared, and the first frame drawn again
  EXPECT_EQ(FirstPixel(*image), kRed);
  // The delay counts from the restart, not from the load: the clock stood at 2350 ms when red was
  // drawn again, and green is due at 2450.
  clock.AdvanceMs(100);
  EXPECT_TRUE(image->Update());
  EXPECT_EQ(FirstPixel(*image), kGreen);
}

TEST_F(MNGImageTest, InstancesOfOneFileShareItsBytesAndKeepTheirOwnClock) {
  const std::string path = Write("anim.mng", EncodeMng({Pixels(2, 2, kRed), Pixels(2, 2, kGreen)}, 100, false));
  std::unique_ptr<MNGImage> first = MNGImage::Create(path.c_str());
  ASSERT_TRUE(first);
  ASSERT_EQ(::unlink(path.c_str()), 0);  // the second instance reads the cached bytes
  clock.AdvanceMs(60);
  std::unique_ptr<MNGImage> second = MNGImage::Create(path.c_str());
  ASSERT_TRUE(second);
  // The file's bytes are shared, but each instance draws into pixels of its own.
  EXPECT_NE(first->GetPixels(), second->GetPixels());
  // The clock is now at 100 ms: the first instance's red frame is 100 ms old and its green one
  // due, while the second's is 40 ms old.
  clock.AdvanceMs(40);
  EXPECT_TRUE(first->Update());
  EXPECT_FALSE(second->Update());  // its first frame came 60 ms later
  EXPECT_EQ(FirstPixel(*first), kGreen);
  EXPECT_EQ(FirstPixel(*second), kRed);
}

TEST_F(MNGImageTest, ALoopingAnimationOfFramesWithoutDelayDrawsAtMost64FramesAnUpdate) {
  // The stream loops and its frames ask for no wait, so a load that played on until nothing was
  // due might not return.
  std::unique_ptr<MNGImage> image = FromBytes(EncodeMng({Pixels(2, 2, kRed), Pixels(2, 2, kGreen)}, 0, true), "spin.mng");
  ASSERT_TRUE(image);  // made, not spinning
  clock.AdvanceMs(500);
  EXPECT_TRUE(image->Update());
  // The frames of that half second were not all drawn at once: those left are still due.
  EXPECT_TRUE(image->Update());
  EXPECT_TRUE(image->Update());
}

TEST_F(MNGImageTest, StreamsThatWouldRepeatWithoutWaitingEndOrWait) {
  // libmng runs these within one display call without calling back; each would hold the caller.
  auto withLoop = [](std::vector<MngChunk> body, uint32_t iterations) {
    std::vector<MngChunk> chunks = {{"MHDR", MngHeader(2, 2)}, {"LOOP", {0, 0, 0, 0, 0}}};
    // LOOP holds a nesting level in byte 0 and the count in bytes 1 to 4, high byte first:
    // 0x7FFFFFFF is written as 7F FF FF FF.
    for (int i = 0; i < 4; ++i) chunks[1].data[size_t(1 + i)] = uint8_t(iterations >> (24 - 8 * i));
    chunks.insert(chunks.end(), body.begin(), body.end());
    // The 0 is the nesting level and must match that of the LOOP it closes.
    chunks.push_back({"ENDL", {0}});
    chunks.push_back({"MEND", {}});
    return EncodeMngChunks(chunks);
  };
  std::vector<MngChunk> picture = PictureChunks(Pixels(2, 2, kRed));
  // Framing mode 1, an empty name ended by its 0, four change flags of which the first sets the
  // delay, then the delay itself in four bytes: 0.
  std::vector<MngChunk> noDelay = {{"FRAM", {1, 0, 2, 0, 0, 0, 0, 0, 0, 0}}};
  noDelay.insert(noDelay.end(), picture.begin(), picture.end());
  auto repeating = [](std::vector<MngChunk> body, uint8_t action) {
    // TERM holds the action, what follows the last pass, a delay of four bytes, here 0, and the
    // highest number of passes, here 0x7FFFFFFF. Action 3 repeats the stream and action 2 goes
    // back to its first frame.
    std::vector<MngChunk> chunks = {{"MHDR", MngHeader(4, 4)}, {"TERM", {action, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}}};
    chunks.insert(chunks.end(), body.begin(), body.end());
    chunks.push_back({"MEND", {}});
    return EncodeMngChunks(chunks);
  };
  std::vector<MngChunk> empty = PictureChunks(Pixels(4, 4, kRed));
  // The height lies in bytes 4 to 7, high byte first, so clearing the last one turns 4 into 0.
  empty[0].data[7] = 0;  // height 0
  std::vector<MngChunk> wide = PictureChunks(Pixels(8, 4, kRed));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a repeating stream without a picture", EncodeMng({}, 0, true)},
      {"a repeating stream of an empty picture", repeating(empty, 3)},
      {"a repeating stream of a picture wider than its frame", repeating(wide, 3)},
      {"a stream that goes back to its first frame", repeating({}, 2)},
      {"a FRAM whose name has no end", repeating({{"FRAM", {1, 'a', 'b', 'c'}}, picture[0], picture[1], picture[2]}, 0)},
      {"a looping stream of frames without delay", EncodeMng({Pixels(2, 2, kRed)}, 0, true)},
      {"a LOOP without a picture", withLoop({}, 0x7FFFFFFF)},
      {"a LOOP of frames without delay", withLoop(noDelay, 0x7FFFFFFF)},
      {"frames with delay", EncodeMng({Pixels(2, 2, kRed), Pixels(2, 2, kGreen)}, 10, true)},
  };
  // Nothing is expected of the picture or of Update's result. A stream may be refused or may play;
  // what counts is that loading and five updates, 20 ms apart, come back to the caller.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MNGImage> image = FromBytes(c.bytes, "loop.mng");
    for (int i = 0; i < 5; ++i) {
      clock.AdvanceMs(20);
      if (image) (void)image->Update();
    }
  }
}

TEST_F(MNGImageTest, AStreamThatFailsAfterItsHeaderStaysBlankAndIsNotAskedAgain) {
  const std::vector<uint8_t> whole = EncodePng(Gradient(16, 16));
  std::unique_ptr<MNGImage> image = FromBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + 50));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetSize(), (Vector2I{16, 16}));
  // The restart comes after the Update, so the second and third passes also show that restarting
  // does not bring a failed stream back.
  for (int i = 0; i < 3; ++i) {
    clock.AdvanceMs(100);
    EXPECT_FALSE(image->Update());
    image->Restart();
  }
  EXPECT_EQ(std::vector<uint8_t>(image->GetPixels(), image->GetPixels() + 16 * 16 * 4), std::vector<uint8_t>(16 * 16 * 4, 0));
}

TEST_F(MNGImageTest, CreateResolvesTheDataFileFirst) {
  // The locator answers where the data file was extracted to.
  struct Locator : Installer::DataFileLocator {
    std::string from, to;
    std::string ResolveDataPath(const char* name, Installer::InstallerStatus&, bool extract) override {
      from = name;
      EXPECT_TRUE(extract);
      return to;
    }
  } locator;
  // The extracted file has another name than the one asked for, so a blue pixel proves that the
  // locator's answer was opened.
  locator.to = Write("extracted.png", EncodePng(Pixels(3, 3, kBlue)));
  Installer::SetDataFileLocator(&locator);
  std::unique_ptr<MNGImage> image = MNGImage::Create("Images\\Button.png");
  // Reset before the assertion, which returns from the test when it fails and would leave the
  // installed pointer aimed at a dead local.
  Installer::SetDataFileLocator(nullptr);
  ASSERT_TRUE(image);
  // The locator gets the name as the caller wrote it, backslash included.
  EXPECT_EQ(locator.from, "Images\\Button.png");
  EXPECT_EQ(FirstPixel(*image), kBlue);
}

}  // namespace Corvanta::Frontend::Test
