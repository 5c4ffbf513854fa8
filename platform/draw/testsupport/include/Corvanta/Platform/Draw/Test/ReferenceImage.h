// Screenshots compared with their reference images: a frame (or a PNG of one) against a committed
// PNG, each channel within 1, with regions that may be left out (texts, whose glyphs change between
// FreeType versions), and the check of a text by its box and its colour.
//
// A failed comparison names the first differing pixel and writes the actual image, under the
// reference's file name (or the one the options give), into $CORVANTA_REFERENCE_ACTUAL_DIR, or
// else into reference-actual/ of the folder the test program started in (the test's build folder
// under CTest). With $CORVANTA_REFERENCE_ACTUAL_DIR set every compared image is written there,
// matching or not: the rewrite script of the references copies them over the references. No test
// writes a reference. Any thread, one frame at a time.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Platform::Draw::Test {

// The PNG at path (8 bits a channel; grey, RGB or RGBA, alpha dropped) as an opaque frame. False,
// with *error naming the path and the cause, when it cannot be read.
[[nodiscard]] bool ReadPng(const std::string& path, Frame* frame, std::string* error);

struct ReferenceOptions {
  // Regions whose pixels are not compared; they may reach outside the frame.
  std::vector<RectI> leftOut;
  // The largest difference allowed in a channel.
  int tolerance = 1;
  // The file name the actual image is written under; empty: the reference's.
  std::string actualName;
};

// Success when the frame has the reference's size and every pixel outside the left-out regions
// lies within the tolerance of the reference's in each channel. A missing or unreadable reference
// fails, naming it.
::testing::AssertionResult MatchesReference(const Frame& actual, const std::string& referencePath,
                                            const ReferenceOptions& options = {});
// The same for the PNG at actualPath.
::testing::AssertionResult PngMatchesReference(const std::string& actualPath, const std::string& referencePath,
                                               const ReferenceOptions& options = {});

// A text drawn into frame, checked against background, the same frame composed without it: its
// ink (the pixels that differ from the background by more than 1 in a channel) lies only inside
// box, and some of it is the colour (0xRRGGBB, within 1 in each channel), as the fully covered
// pixels of a text are. Ink is looked for in the whole frame; the two frames have one size.
::testing::AssertionResult TextMatches(const Frame& frame, const Frame& background, const RectI& box,
                                       uint32_t colour);

}  // namespace Corvanta::Platform::Draw::Test
