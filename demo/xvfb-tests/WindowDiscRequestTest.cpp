// The demo installed in its window from a disc: the install asks for the product's first disc in
// the window's disc dialog, on fake volumes (CORVANTA_VOLUMES_DIR: each folder a mounted disc,
// ejected into .ejected/). The test puts discs in while the dialog is up.
#include "WindowInstall.h"

namespace {

using namespace Corvanta::Demo::XvfbTests;

// The disc product of the build: the demo with a file list that reads its data archive from the
// disc "Gravok II Disc 1" (xvfb-tests/disc-product).
const std::string kDiscProduct = CORVANTA_DEMO_DISC_PRODUCT_DIR;
constexpr const char* kDisc = "Gravok II Disc 1";

class WindowDiscRequest : public WindowInstall {
 protected:
  void SetUp() override {
    WindowInstall::SetUp();
    if (HasFatalFailure()) return;
    // The product beside the installer without its data archive, which only the disc holds.
    product_ = work_ / "product";
    fs::create_directories(product_);
    for (const auto& entry : fs::directory_iterator(kDiscProduct))
      if (entry.path().filename() != P::kDataArchive) fs::copy(entry.path(), product_ / entry.path().filename());
    volumes_ = work_ / "volumes";
    fs::create_directories(volumes_);
    environment_.push_back("CORVANTA_VOLUMES_DIR=" + volumes_.string());
  }

  // A disc put in whole: made under a name no volume has, then renamed, so that no look sees it
  // half-written. It holds the data archive, as the product's discs do.
  void PutIn(const std::string& name) {
    const fs::path staged = volumes_ / (".staged-" + name);
    fs::create_directories(staged);
    fs::copy_file(fs::path(kDiscProduct) / P::kDataArchive, staged / P::kDataArchive);
    fs::rename(staged, volumes_ / name);
  }
  bool Mounted(const std::string& name) const { return fs::exists(volumes_ / name); }
  bool Ejected(const std::string& name) const { return fs::exists(volumes_ / ".ejected" / name); }

  // True once the condition holds; false when the step's limit passes first.
  static bool Eventually(const std::function<bool()>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    while (!holds())
      if (std::chrono::steady_clock::now() > deadline) return false;
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
  }

  // The install begun and the licence agreed: the disc dialog up, asking for the first disc.
  TracedSheet InstallUntilTheDiscIsAskedFor() {
    const TracedPage options = OpenOptions({}, product_.string());
    EXPECT_NE(window_, 0u);
    Click(window_, options.Find("begin_install"));
    AnswerLicence("I Agree");
    const std::vector<std::string> disc = WaitFor("disc");
    EXPECT_EQ(disc.size(), 2u);
    if (disc.size() == 2) {
      EXPECT_NE(disc[1].find(std::string("\"") + kDisc + "\""), std::string::npos) << disc[1];
    }
    return WaitForSheet("disc");
  }
  bool TheDialogClosed() const { return ReadText(Trace()).find("sheet-end\tdisc\n") != std::string::npos; }

  fs::path product_, volumes_;
};

// A wrong disc of the product comes out while the dialog stays (a volume of no product's stays in);
// the right one closes the dialog by itself, and the install completes from it.
TEST_F(WindowDiscRequest, AWrongDiscIsEjectedTheRightOneClosesTheDialogAndTheInstallCompletes) {
  const TracedSheet dialog = InstallUntilTheDiscIsAskedFor();
  ASSERT_EQ(dialog.buttons.size(), 1u);
  EXPECT_EQ(dialog.buttons[0].place.label, "Cancel");

  PutIn("Holiday Photos");
  PutIn("Gravok II Disc 2");
  EXPECT_TRUE(Eventually([&] { return Ejected("Gravok II Disc 2"); })) << "the wrong disc stayed in";
  EXPECT_FALSE(Mounted("Gravok II Disc 2"));
  EXPECT_TRUE(Mounted("Holiday Photos"));
  EXPECT_FALSE(TheDialogClosed()) << "the dialog closed for a wrong disc";

  PutIn(kDisc);
  WaitFor("sheet-end", "disc");
  QuitFromCompletionPage();
  EXPECT_TRUE(Mounted(kDisc));  // the disc asked for is never ejected
  EXPECT_TRUE(Mounted("Holiday Photos"));

  ExpectTheGameInstalled();
  const fs::path installed = Installed();
  EXPECT_EQ(fs::file_size(installed / "Audio" / "Theme.wav"), 88244u);  // the extras beside the installer
  bool found = false;
  EXPECT_TRUE(ReadEntry(installed / "Data" / "Gravok.vrk", "Data\\Tutorial.dat", &found) == P::Tutorial());
  EXPECT_TRUE(found);
}

// The dialog's Cancel stops the install: what it had staged from beside the installer is rolled
// back, nothing of the product is left, and the completion page says the install failed.
TEST_F(WindowDiscRequest, CancelStopsTheInstallAndLeavesNothing) {
  const TracedSheet dialog = InstallUntilTheDiscIsAskedFor();
  EXPECT_FALSE(fs::is_empty(work_ / "Applications")) << "nothing staged before the disc was asked for";
  Click(window_, dialog.Find("Cancel").place);
  WaitFor("sheet-end", "disc");
  const TracedPage complete = WaitForPage("InstallCompletePage.xml");
  for (const TracedWidget& widget : complete.widgets) EXPECT_NE(widget.type, "launch_app_and_quit") << "a Play button";
  ExpectNothingInstalled();
  Click(window_, complete.Find("exit_button", "Quit"));
  EXPECT_EQ(WaitForExit(), 2) << Output();
  EXPECT_NE(Output().find("the install was stopped"), std::string::npos) << Output();
  ExpectNothingInstalled();
}

}  // namespace
