// Each demo page shown on its own in the program's window (--xml=PAGE) under the frame clock: the
// window shows the picture the program wrote of the page's first frame, and that picture matches
// the page's reference image in reference/ beside this file, each channel within 1. The frame clock
// makes frame N the same in every run; the install folder the pages name lies in a folder of a
// fixed name, so its text is the same too. Only a movie, whose frames follow the audio clock, is
// left out of the comparison; the texts are compared too: the system's FreeType draws the glyphs, so
// after a change of its version the references are rewritten (DemoPages checks texts by their
// boxes instead).
//
// The references are rewritten on purpose by demo/tests/rewrite-references, which runs these tests
// (WindowPages) too. That a changed colour or a moved text fails the comparison is shown by
// DemoPageChecks.ATextMovedOrAColourChangedFails, with the same helper.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Draw/Test/ReferenceImage.h"
#include "ProgramWindow.h"

namespace {

namespace fs = std::filesystem;
namespace DrawTest = Corvanta::Platform::Draw::Test;
using Corvanta::Platform::Draw::Frame;
using Corvanta::Platform::Draw::RectI;
using Corvanta::Demo::XvfbTests::kStepLimit;

// The folder the pages offer to install into. It is only read (nothing is installed), so tests
// running at once share it, and it stays for the next run.
const fs::path kApplications = "/tmp/corvanta-window-pages/Applications";

// The main page's turning logo and its comet move on from frame to frame (the logo every 100 ms,
// the comet across its viewport): the window, grabbed some frames after the first, shows them
// elsewhere than the first frame's picture.
const RectI kLogo = {0, 16, 96, 112};
const RectI kCometViewport = {100, 8, 420, 792};
// The completion page's trailer (TrailerPosition, 320 x 240): its frames follow the audio clock,
// not the frame clock, so it is left out of the reference comparison too.
const RectI kTrailer = {200, 440, 440, 760};

struct PageCase {
  const char* name;  // of the CTest case
  const char* page;
  const char* title;  // the window's
  std::vector<RectI> moving;
  std::vector<RectI> leftOut = {};  // of the reference comparison
};
const PageCase kPages[] = {
    {"InstallerPage", "InstallerPage.xml", "Welcome to Gravok II Demo", {kLogo, kCometViewport}},
    {"MainPage", "MainPage.xml", "Welcome to Gravok II Demo", {kLogo, kCometViewport}},
    {"InstallerInfo", "InstallerInfo.xml", "Install Gravok II Demo", {}},
    {"FindInstall", "FindInstall.xml", "Where to install Gravok II Demo", {}},
    {"Installed", "Installed.xml", "Gravok II Demo is installed", {kLogo}},
    {"Installing", "Installing.xml", "Installing Gravok II Demo", {}},
    {"InstallCompletePage", "InstallCompletePage.xml", "Gravok II Demo is installed", {kTrailer}, {kTrailer}},
};

// Its name, in place of the parameter's bytes, in a failure's message.
void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

bool Inside(const std::vector<RectI>& rects, int32_t x, int32_t y) {
  for (const RectI& rect : rects)
    if (y >= rect.top && y < rect.bottom && x >= rect.left && x < rect.right) return true;
  return false;
}

// The first pixel, outside the moving regions, where the grab differs from the picture; empty when
// none does.
std::string FirstDifference(const std::vector<uint32_t>& grabbed, const Frame& picture, const std::vector<RectI>& moving) {
  if (grabbed.size() != size_t(picture.Width()) * size_t(picture.Height())) return "a grab of another size";
  for (int32_t y = 0; y < picture.Height(); ++y)
    for (int32_t x = 0; x < picture.Width(); ++x)
      if (!Inside(moving, x, y) && grabbed[size_t(y) * size_t(picture.Width()) + size_t(x)] != picture.Row(y)[x])
        return "the pixel at " + std::to_string(x) + "," + std::to_string(y);
  return "";
}

class WindowPages : public Corvanta::Demo::XvfbTests::WindowProgram, public ::testing::WithParamInterface<PageCase> {};

TEST_P(WindowPages, ThePageShownAloneMatchesItsReference) {
  const PageCase& c = GetParam();
  fs::create_directories(kApplications);
  applications_ = kApplications;
  Start({std::string("--xml=") + c.page}, CORVANTA_DEMO_PRODUCT_DIR);
  const std::vector<std::string> shot = WaitFor("shot", "shown");
  ASSERT_EQ(shot.size(), 3u);
  ASSERT_FALSE(WaitFor("page", c.page).empty());
  const unsigned long window = Window(c.title);
  ASSERT_NE(window, 0u);
  Frame picture;
  std::string error;
  ASSERT_TRUE(DrawTest::ReadPng(shot[2], &picture, &error)) << error;

  // The window shows the picture written, once it has been presented.
  const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
  std::string difference;
  while (!(difference = FirstDifference(server_.Grab(window, picture.Width(), picture.Height()), picture, c.moving))
              .empty() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(difference, "") << "the window never showed the picture written";

  DrawTest::ReferenceOptions options;
  options.leftOut = c.leftOut;
  EXPECT_TRUE(DrawTest::PngMatchesReference(
      shot[2], std::string(CORVANTA_DEMO_SOURCE_DIR) + "/xvfb-tests/reference/" + c.name + ".png", options));
}

INSTANTIATE_TEST_SUITE_P(Demo, WindowPages, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
