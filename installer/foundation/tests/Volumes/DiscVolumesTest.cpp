// Volumes and discs through the fake volume provider, and the system provider over a made-up
// mount table and device tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Platform/Test/VolumesTesting.h"
#include "Corvanta/Platform/Volumes.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

// Each folder below the root plays a volume, and the product's disc names are replaced by two
// known ones. Both the provider and the names are global settings, so they have to be undone after
// each test.
class DiscVolumes : public Test::TempDirTest {
 protected:
  void SetUp() override {
    root = temp.MakeFolder("volumes");
    provider = Platform::MakeFolderVolumeProvider(root);
    // Only a plain pointer is handed over; the fixture stays the owner. TearDown therefore resets
    // it before the member is destroyed.
    Platform::SetVolumeProvider(provider.get());
    savedNames = GetProductDiscNames();
    SetProductDiscNames({"Gravok II Disc 1", "Gravok II Disc 2"});
  }
  void TearDown() override {
    Platform::SetVolumeProvider(nullptr);
    SetProductDiscNames(savedNames);
  }
  // Creates a volume by making its folder. A file named .fixed in it makes the volume count as a
  // fixed disk, which is left out when discs are listed.
  std::string Volume(const std::string& name, bool fixed = false) {
    std::string path = temp.MakeFolder("volumes/" + name);
    if (fixed) temp.WriteFile("volumes/" + name + "/.fixed", "");
    return path;
  }
  static std::vector<std::string> DiscNames() {
    std::vector<std::string> names;
    // The callback is a plain function pointer, so the lambda may capture nothing and gets the
    // list through the context. Returning false carries on with the next volume.
    EnumerateDiscVolumes([](int32_t, const char* name, void* context) {
      static_cast<std::vector<std::string>*>(context)->push_back(name);
      return false;
    }, &names);
    return names;
  }

  std::string root;
  std::unique_ptr<Platform::VolumeProvider> provider;
  std::vector<std::string> savedNames;
};

TEST_F(DiscVolumes, DiscsAreFoundByNameAndPath) {
  std::string disc = Volume("Gravok II Disc 1");
  Volume("Backup Stick");
  Volume("Data", true);
  temp.WriteFile("volumes/Gravok II Disc 1/Setup.vrk", "x");
  // The list is in name order, not in order of creation: Backup Stick was made second but comes
  // first. Data is missing because it is fixed.
  EXPECT_EQ(DiscNames(), (std::vector<std::string>{"Backup Stick", "Gravok II Disc 1"}));

  int32_t first = 0;
  EnumerateDiscVolumes([](int32_t volume, const char*, void* context) {
    *static_cast<int32_t*>(context) = volume;
    return true;  // stops at the first
  }, &first);
  EXPECT_EQ(GetVolumeRootPath(first), root + "/Backup Stick/");
  // A number that belongs to no volume gives an empty path, not an error.
  EXPECT_EQ(GetVolumeRootPath(999), "");

  EXPECT_TRUE(IsPathOnDisc((disc + "/Setup.vrk").c_str()));
  EXPECT_FALSE(IsPathOnDisc((disc + "/Missing.vrk").c_str()));
  EXPECT_FALSE(IsPathOnDisc(temp.Join("volumes/Data").c_str())) << "fixed media";
  EXPECT_FALSE(IsPathOnDisc(temp.c_str())) << "outside every volume";
  EXPECT_TRUE(IsWholeEjectableMedia("Gravok II Disc 1"));
  EXPECT_FALSE(IsWholeEjectableMedia("Data"));
  // The name leads back to the volumes folder itself, which exists, so it has to be refused for
  // being a path and not for being missing.
  EXPECT_FALSE(IsWholeEjectableMedia("../volumes"));
}

TEST_F(DiscVolumes, EjectTakesOutOnlyTheProductsDiscs) {
  // The capitals differ from the name set in SetUp, so this disc goes only if names are compared
  // without regard to case.
  Volume("GRAVOK II DISC 2");
  Volume("Gravok II Disc 1", true);  // a copy on a fixed disk is no disc
  Volume("Holiday Photos");
  // Looks like one of the product's discs but is not in the list of names, so it has to stay.
  Volume("Gravok II Disc 9");
  EjectDiscs();
  EXPECT_EQ(DiscNames(), (std::vector<std::string>{"Gravok II Disc 9", "Holiday Photos"}));
  // The fake provider moves an ejected volume into .ejected, which is not listed as a volume
  // itself.
  EXPECT_TRUE(Corvanta::Test::TempDir::Exists(root + "/.ejected/GRAVOK II DISC 2"));
  EXPECT_TRUE(Corvanta::Test::TempDir::Exists(root + "/Gravok II Disc 1"));
  EjectDiscs();  // nothing of the product's is left: nothing happens
  EXPECT_EQ(DiscNames().size(), 2u);
}

// While a disc is asked for, the one asked for may have come in since the request looked: it stays,
// and so does nothing else of the product's, a disc of that name without the check file included.
TEST_F(DiscVolumes, EjectLeavesTheDiscAskedFor) {
  Volume("gravok ii disc 2");
  temp.WriteFile("volumes/gravok ii disc 2/Install.vrk", "disc");
  Volume("Gravok II Disc 1");
  // The first call finds both the name and the check file, so disc 2 stays and disc 1 goes.
  EjectDiscs("Gravok II Disc 2", "Install.vrk");
  EXPECT_EQ(DiscNames(), (std::vector<std::string>{"gravok ii disc 2"}));
  // The same disc lacks this file, so it no longer counts as the one asked for and is ejected too.
  EjectDiscs("Gravok II Disc 2", "Data\\Other.vrk");
  EXPECT_TRUE(DiscNames().empty());
}

// The system's provider over files of the test: a mount table, the block-device tree and labels.
class SystemVolumes : public Test::TempDirTest {
 protected:
  // Builds three devices: sr0 is removable as a whole, sda is fixed with the partition sda1, and
  // sdb is removable with the partition sdb1. The mount table names them by device number, the
  // links under sys/dev/block lead from the number to the device, and the removable file there
  // tells whether it can be ejected.
  void SetUp() override {
    temp.MakeFolder("sys/class/block/sr0");
    temp.WriteFile("sys/class/block/sr0/removable", "1\n");
    temp.MakeFolder("sys/class/block/sda/sda1");
    temp.WriteFile("sys/class/block/sda/removable", "0\n");
    temp.WriteFile("sys/class/block/sda/sda1/partition", "1\n");
    temp.MakeFolder("sys/class/block/sdb/sdb1");
    temp.WriteFile("sys/class/block/sdb/removable", "1\n");
    temp.WriteFile("sys/class/block/sdb/sdb1/partition", "1\n");
    // The kernel's names: /sys/class/block/<name> for partitions is a link; here the partitions
    // stand in their whole device's folder as in /sys/block.
    ::symlink("sda/sda1", temp.Join("sys/class/block/sda1").c_str());
    ::symlink("sdb/sdb1", temp.Join("sys/class/block/sdb1").c_str());
    // The link names match the third field of the mount table lines: 8:1 is sda1, 11:0 is sr0 and
    // 8:17 is sdb1.
    temp.MakeFolder("sys/dev/block");
    ::symlink("../../class/block/sda/sda1", temp.Join("sys/dev/block/8:1").c_str());
    ::symlink("../../class/block/sr0", temp.Join("sys/dev/block/11:0").c_str());
    ::symlink("../../class/block/sdb/sdb1", temp.Join("sys/dev/block/8:17").c_str());
    // Label links write a space as \x20. The escape has exactly two digits, so \x201 is a space
    // followed by 1.
    temp.MakeFolder("labels");
    ::symlink("../../sr0", temp.Join("labels/Gravok\\x20II\\x20Disc\\x201").c_str());
    disc = temp.MakeFolder("media/Gravok II Disc 1");
    stick = temp.MakeFolder("media/stick");
    // The mount table writes a space as a backslash and three octal digits, so \0401 is again a
    // space followed by 1. The first number of a line becomes the volume's reference. The last two
    // lines have to be skipped: one has no fields to speak of, the other mounts on a relative
    // path.
    temp.WriteFile("mountinfo",
                   "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                   "35 21 11:0 / " + temp.Join("media/Gravok\\040II\\040Disc\\0401") + " ro - iso9660 /dev/sr0 ro\n"
                   "36 21 8:17 / " + temp.Join("media/stick") + " rw - vfat /dev/sdb1 rw\n"
                   "garbage line\n"
                   "37 21 0:5 / relative rw - tmpfs none rw\n");
    temp.MakeFolder("bin");
    // A stand-in for eject that records its arguments, one a line.
    temp.WriteFile("bin/eject", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> " + temp.Join("ejected") + "\n");
    ::chmod(temp.Join("bin/eject").c_str(), 0755);
    Platform::Testing::SystemVolumePaths paths;
    paths.mountInfo = temp.Join("mountinfo");
    paths.classBlock = temp.Join("sys/class/block");
    paths.deviceNumbers = temp.Join("sys/dev/block");
    paths.labels = temp.Join("labels");
    // Only the test's folder is searched for programs, so the recording script runs and not the
    // machine's own eject.
    paths.programFolders = {temp.Join("bin")};
    paths.deviceFolder = "/dev";
    provider = Platform::Testing::MakeSystemVolumeProvider(paths);
  }

  std::string disc, stick;
  std::unique_ptr<Platform::VolumeProvider> provider;
};

TEST_F(SystemVolumes, ReadsTheMountTableLabelsAndRemovableDevices) {
  std::vector<Platform::Volume> volumes = provider->List();
  ASSERT_EQ(volumes.size(), 3u) << "lines that are no mount of an absolute folder are skipped";
  EXPECT_EQ(volumes[0].mountPath, "/");
  EXPECT_FALSE(volumes[0].wholeEjectable);
  EXPECT_EQ(volumes[1].reference, 35);
  EXPECT_EQ(volumes[1].name, "Gravok II Disc 1");
  EXPECT_EQ(volumes[1].mountPath, disc);
  EXPECT_EQ(volumes[1].device, "sr0");
  EXPECT_TRUE(volumes[1].wholeEjectable);
  EXPECT_EQ(volumes[2].name, "stick") << "no label: the folder's name";
  EXPECT_TRUE(volumes[2].wholeEjectable) << "a partition of a removable device";
  // A partition has no removable file of its own here, so the answer comes from its whole device,
  // and sda says 0.
  EXPECT_FALSE(provider->IsWholeEjectableMedia("sda1"));
  EXPECT_FALSE(provider->IsWholeEjectableMedia("../sr0"));

  Platform::Volume found;
  // The disc's folder lies below both "/" and its own mount point; the closer one has to win.
  ASSERT_TRUE(provider->VolumeOfPath(disc, &found));
  EXPECT_EQ(found.reference, 35);
  ASSERT_TRUE(provider->VolumeOfPath(temp.Path(), &found));
  EXPECT_EQ(found.mountPath, "/");
  // The path would fall under "/", but since it does not exist no volume is given.
  EXPECT_FALSE(provider->VolumeOfPath(temp.Join("missing"), &found));
}

TEST_F(SystemVolumes, EjectHandsTheDeviceNodeAsOneArgument) {
  std::vector<Platform::Volume> volumes = provider->List();
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(provider->Eject(volumes[1]), 0);
  // The script writes one line per argument, so a single line proves that the device node was the
  // only one.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("ejected")), "/dev/sr0\n");
  Platform::Volume forged = volumes[1];
  // Joined to the device folder this would lead out of /dev.
  forged.device = "../etc/passwd";
  EXPECT_NE(provider->Eject(forged), 0);
  // The script appends, so the unchanged record shows that it was not run a second time.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("ejected")), "/dev/sr0\n");
}

}  // namespace
}  // namespace Corvanta::Installer
