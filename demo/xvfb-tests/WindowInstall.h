// The fixture of the demo installed in its window: the program started on the demo product, its
// pages and sheets answered by the rectangles of the window's trace, and what the install left.
#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Draw/Test/ReferenceImage.h"
#include "ProgramWindow.h"

namespace Corvanta::Demo::XvfbTests {

namespace I = Corvanta::Installer;
namespace Draw = Corvanta::Platform::Draw;

// A rectangle of the trace (left, top, right, bottom) as the drawing's.
inline Draw::RectI RectOf(const TracedWidget& widget) { return {widget.top, widget.left, widget.bottom, widget.right}; }

// The entry of an installed archive; found false when it has none.
inline P::Bytes ReadEntry(const fs::path& archivePath, const char* name, bool* found) {
  I::VRKArchive archive;
  *found = false;
  if (archive.Open(archivePath.c_str(), 1000, 0).level >= I::InstallerStatus::kWarning || !archive.IsOpen()) return {};
  Corvanta::Util::ByteBuffer buffer;
  P::Bytes bytes;
  if (I::VRKFile::ReadEntireFile(name, archive.GetHandle(), buffer).level < I::InstallerStatus::kWarning) {
    *found = true;
    bytes.assign(buffer.data(), buffer.data() + buffer.size);
  }
  (void)archive.Close();  // opened for reading
  return bytes;
}

class WindowInstall : public WindowProgram {
 protected:
  // The program on the demo (or another product folder of it), on to its options page.
  TracedPage OpenOptions(std::vector<std::string> arguments = {}, const std::string& product = kProduct) {
    Start(std::move(arguments), product);
    const TracedPage main = WaitForPage("InstallerPage.xml");
    window_ = Window("Welcome to Gravok II Demo");
    Click(window_, main.Find("page_link", "Continue"));
    return WaitForPage("InstallerInfo.xml");
  }
  // The picture the program wrote of the page's first frame when it was last shown (its shot line
  // comes before its page line); empty when there is none.
  std::string ShownPicture(const std::string& name) const {
    const std::string ending = "-" + name + "-shown.png";
    std::string latest;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(work_ / "shots", error)) {
      const std::string file = entry.path().filename().string();
      if (file.size() > ending.size() && file.compare(file.size() - ending.size(), ending.size(), ending) == 0 &&
          file > fs::path(latest).filename().string())
        latest = entry.path().string();
    }
    return latest;
  }

  // The picture (a PNG the program wrote) against reference/NAME.png beside the tests, each channel
  // within 1, the regions left out; a failure writes the actual image beside the test.
  static void ExpectPictureMatches(const std::string& picture, const std::string& reference,
                                   std::vector<Draw::RectI> leftOut = {}) {
    SCOPED_TRACE(reference);
    ASSERT_FALSE(picture.empty()) << "no picture";
    Draw::Test::ReferenceOptions options;
    options.leftOut = std::move(leftOut);
    EXPECT_TRUE(Draw::Test::PngMatchesReference(picture, kSource + "/xvfb-tests/reference/" + reference + ".png", options));
  }

  // The first two pages match the references of the pages shown alone (WindowPages), but for the
  // options page's Install button, lit by the pointer that clicked Continue at its place.
  void ExpectOpeningPagesMatch(const TracedPage& options) {
    ExpectPictureMatches(ShownPicture("InstallerPage.xml"), "InstallerPage");
    ExpectPictureMatches(ShownPicture("InstallerInfo.xml"), "InstallerInfo", {RectOf(options.Find("begin_install"))});
  }

  // The next line of the sheet that satisfies the test, with the picture the program wrote of the
  // sheet just then (the line after it).
  TracedSheet PicturedSheet(const std::string& name, std::string* picture,
                            const std::function<bool(const TracedSheet&)>& ready = [](const TracedSheet&) { return true; }) {
    const TracedSheet sheet = WaitForSheet(name, ready);
    const std::vector<std::string> shot = WaitFor("shot", "sheet");
    *picture = shot.size() == 3 ? shot[2] : "";
    return sheet;
  }
  // Whether the window comes to show the picture where the sheet is (a modal sheet stays as it
  // is until it is answered).
  bool WindowShowsSheet(const TracedSheet& sheet, const std::string& picture) {
    Draw::Frame written;
    std::string error;
    if (!Draw::Test::ReadPng(picture, &written, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    const Draw::RectI place = RectOf(sheet.place);
    if (written.Width() != place.Width() || written.Height() != place.Height()) {
      ADD_FAILURE() << "the picture of the sheet " << sheet.name << " is not its size";
      return false;
    }
    return WaitForPixels(window_, Picture{place.right, place.bottom, {}}, [&](const std::vector<uint32_t>& grabbed) {
      if (grabbed.size() != size_t(place.right) * size_t(place.bottom)) return false;
      for (int32_t y = 0; y < written.Height(); ++y)
        if (!std::equal(written.Row(y), written.Row(y) + written.Width(),
                        grabbed.begin() + std::ptrdiff_t(place.top + y) * place.right + place.left))
          return false;
      return true;
    });
  }
  // Whether the window comes to show inside the area the pixels the picture has there (same), or
  // other ones (not same).
  bool WindowComesToShow(const Picture& picture, const TracedWidget& area, bool same) {
    return WaitForPixels(window_, picture, [&](const std::vector<uint32_t>& grabbed) {
      if (grabbed.size() != picture.pixels.size()) return false;
      bool equal = true;
      for (int32_t y = area.top; y < area.bottom && equal; ++y)
        for (int32_t x = area.left; x < area.right && equal; ++x) {
          const size_t at = size_t(y) * size_t(picture.width) + size_t(x);
          equal = grabbed[at] == picture.pixels[at];
        }
      return equal == same;
    });
  }

  // The licence sheet, once agreeing is possible, answered with the button.
  void AnswerLicence(const std::string& button) {
    const TracedSheet licence = WaitForSheet("licence", [](const TracedSheet& sheet) {
      return sheet.buttons.size() == 2 && sheet.buttons[0].enabled && sheet.buttons[1].enabled;
    });
    EXPECT_EQ(licence.buttons.size(), 2u);
    Click(window_, licence.Find(button).place);
    WaitFor("sheet-end", "licence");
  }
  // The completion page's Quit ends a successful run.
  void QuitFromCompletionPage() {
    const TracedPage complete = WaitForPage("InstallCompletePage.xml");
    Click(window_, complete.Find("exit_button", "Quit"));
    EXPECT_EQ(WaitForExit(), 0) << Output();
    EXPECT_NE(Output().find("the install succeeded"), std::string::npos) << Output();
  }
  fs::path Installed() const { return work_ / "Applications" / "Gravok II Demo"; }
  void ExpectTheGameInstalled() {
    const fs::path installed = Installed();
    if (!fs::exists(installed / "ReadMe.txt")) {
      std::string found;
      for (const auto& entry : fs::recursive_directory_iterator(work_ / "Applications")) found += entry.path().string() + "\n";
      FAIL() << "nothing installed in " << installed << "; the offered folder holds:\n" << found << Output();
    }
    ExpectTheDemosFiles(installed);
  }
  // No file of the product anywhere under the offered folder, and no staged leftover.
  void ExpectNothingInstalled() {
    std::string found;
    for (const auto& entry : fs::recursive_directory_iterator(work_ / "Applications")) found += entry.path().string() + " ";
    EXPECT_EQ(found, "");
  }

  unsigned long window_ = 0;
};

}  // namespace Corvanta::Demo::XvfbTests
