// The fixture of the demo installed in its window: the program started on the demo product, its
// pages and sheets answered by the rectangles of the window's trace, and what the install left.
#pragma once

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "ProgramWindow.h"

namespace Corvanta::Demo::XvfbTests {

namespace I = Corvanta::Installer;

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
    EXPECT_EQ(ReadText(installed / "ReadMe.txt"), ReadText(kSource + "/payload/ReadMe.txt"));
    EXPECT_EQ(ReadText(installed / "Licence.txt"), ReadText(kSource + "/payload/Licence.txt"));
    EXPECT_TRUE(ReadText(installed / "Gravok II Demo") == ReadText(kGame));
    EXPECT_EQ(fs::status(installed / "Gravok II Demo").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    const std::string world = ReadText(installed / "Data" / "World.pak");
    EXPECT_TRUE(P::Bytes(world.begin(), world.end()) == P::World());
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
