/*
 * Runs the disc dialog against folders that stand in for mounted volumes. Volumes registers itself
 * as the process's volume provider, so it has to exist before the dialog looks and until Show has
 * returned. Show blocks in a modal loop on the fake clock; a test changes the volumes meanwhile
 * through AtEachLook, whose timer has the same interval as the dialog's own look. The test of the
 * prompt needs neither a window nor volumes, just the localisation table.
 */
#include "Corvanta/Frontend/Window/DiscDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Platform/Volumes.h"
#include "Corvanta/Test/TempDir.h"
#include "SheetFixtures.h"

namespace Corvanta::Frontend::Window {
namespace {

using namespace Test;
namespace P = Corvanta::Platform;

// Mounted volumes as folders of a temporary root; a volume named busy refuses its ejects until
// it is freed.
class Volumes final : public P::VolumeProvider {
 public:
  Volumes() : folders_(P::MakeFolderVolumeProvider(root_.Path())) { P::SetVolumeProvider(this); }
  // Unregistered before the members are destroyed, so no later lookup reaches a provider that is
  // gone.
  ~Volumes() override { P::SetVolumeProvider(nullptr); }
  // The folder is filled under another name and then renamed, so a volume appears with its file
  // already in it. Otherwise a look could find the disc without the file it is recognised by.
  void Mount(const std::string& name, const std::string& file = "") {
    const std::string staging = root_.Path() + "/.staging";
    ASSERT_EQ(mkdir(staging.c_str(), 0755), 0);
    if (!file.empty()) std::ofstream(staging + "/" + file) << "disc";
    ASSERT_EQ(rename(staging.c_str(), (root_.Path() + "/" + name).c_str()), 0);
  }
  // Asks the file system and not the provider, so the result does not depend on the listing the
  // dialog itself uses.
  bool Mounted(const std::string& name) const {
    struct stat info;
    return stat((root_.Path() + "/" + name).c_str(), &info) == 0;
  }
  std::string Path(const std::string& name) const { return root_.Path() + "/" + name; }

  std::vector<P::Volume> List() override { return folders_->List(); }
  bool IsWholeEjectableMedia(const std::string& device) override { return folders_->IsWholeEjectableMedia(device); }
  bool VolumeOfPath(const std::string& path, P::Volume* out) override { return folders_->VolumeOfPath(path, out); }
  // The attempt is recorded before the busy check, so refused ejects are in the list as well. A
  // busy volume keeps its folder and is found again at the next look.
  int Eject(const P::Volume& volume) override {
    ejects.push_back(volume.name);
    if (busy.count(volume.name)) return EBUSY;
    return folders_->Eject(volume);
  }

  std::set<std::string> busy;
  std::vector<std::string> ejects;

 private:
  // Declared before the provider, which is built from this folder's path.
  Corvanta::Test::TempDir root_;
  std::unique_ptr<P::VolumeProvider> folders_;
};

// The dialog answers with backslashes and one at the end, so "/tmp/disc" is expected as
// "\tmp\disc\".
std::string Backslashed(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path + "\\";
}

// Runs the step at each of the dialog's looks (every half second of the fake clock), just before
// the look of the same time (it was added first): step n sees what look n - 1 left.
void AtEachLook(SheetWindow& window, std::function<void(int look)> step) {
  auto look = std::make_shared<int>(0);  // the loop fires a copy of the timer's function
  (void)window.loop.AddTimer(DiscDialog::kCheckIntervalUs, RunLoop::Mode::kModal, [step, look] { step(++*look); });
}

TEST(WindowDiscDialog, AWrongProductDiscComesOutABusyOneIsTriedAgainAndTheUsersOwnStays) {
  Volumes volumes;
  volumes.Mount("Gravok II Disc 1", "Install.vrk");
  volumes.Mount("Gravok II Disc 3", "Install.vrk");
  volumes.Mount("Holiday Photos");
  volumes.busy.insert("Gravok II Disc 3");
  SheetWindow window;
  DiscDialog dialog(window.layer, window.loop);
  std::vector<std::string> afterFirst;
  // The first look ejects disc 1 and is refused disc 3. Step 2 notes those two attempts and frees
  // disc 3, which the second look then ejects. Step 3 mounts the wanted disc, the third look finds
  // it, and Show returns.
  AtEachLook(window, [&](int look) {
    if (look == 2) {
      afterFirst = volumes.ejects;
      volumes.busy.clear();  // no longer in use
    }
    if (look == 3) volumes.Mount("Gravok II Disc 2", "Install.vrk");
  });
  // The name asked for is in lower case while the volume's is not: names are matched without
  // regard to case. The path returned has the volume's own spelling.
  const std::string path = dialog.Show({"gravok ii disc 2", "Install.vrk", "Gravok II Disc 2"});
  EXPECT_EQ(path, Backslashed(volumes.Path("Gravok II Disc 2")));
  EXPECT_EQ(afterFirst, (std::vector<std::string>{"Gravok II Disc 1", "Gravok II Disc 3"}));
  EXPECT_FALSE(volumes.Mounted("Gravok II Disc 1"));
  EXPECT_FALSE(volumes.Mounted("Gravok II Disc 3"));  // out at the second look
  // This volume carries no Install.vrk, unlike the two that were ejected.
  EXPECT_TRUE(volumes.Mounted("Holiday Photos"));
  EXPECT_TRUE(volumes.Mounted("Gravok II Disc 2"));
  EXPECT_FALSE(dialog.IsUp());
  EXPECT_FALSE(window.layer.HasSheets());
}

TEST(WindowDiscDialog, CancelGivesNothingAndTheDialogNeverGivesUpByItself) {
  Volumes volumes;
  SheetWindow window;
  DiscDialog dialog(window.layer, window.loop);
  AtEachLook(window, [&](int look) {
    // Forty looks of 500 ms make the 20000 ms measured below. No volume is mounted, so the dialog
    // can end through the Escape alone.
    if (look == 40) window.backend.Inject(KeyEvent(Key::kEscape));  // twenty seconds on
  });
  const uint64_t start = window.backend.NowMs();
  EXPECT_EQ(dialog.Show({"Gravok II Disc 2", "", "Gravok II Disc 2"}), "");
  EXPECT_GE(window.backend.NowMs() - start, 20000u);
}

TEST(WindowDiscDialog, ThePromptUsesTheUSBWordingWhenTheLocalisationHasIt) {
  Installer::InstallerLocalization.Set("PleaseInsertCD%s", "Please insert the disc %s.");
  EXPECT_EQ(DiscDialog::Prompt("Gravok II Disc 2"), "Please insert the disc Gravok II Disc 2.");
  // The disc wording is still in the table at this point, so the drive wording wins when both are
  // present.
  Installer::InstallerLocalization.Set("PleaseInsertUSB%s", "Please connect the drive %s.");
  EXPECT_EQ(DiscDialog::Prompt("Gravok II Data"), "Please connect the drive Gravok II Data.");
  // The table is shared by the process; the wordings would otherwise be seen by later tests.
  Installer::InstallerLocalization.Clear();
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
