// Data files out of the UI archives: single files and folders, sounds as WAV files, the choice of
// archive, and nothing half-written or outside the temporary data folder after a failure.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/OggFixture.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "DataFiles/DataFilesFixture.h"

namespace Corvanta::Installer::Test {
namespace {

using Corvanta::Test::TempDir;

// Every file below the folder, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder, const std::string& prefix = "") {
  // An empty subfolder leaves no trace in the result, and a folder that cannot be opened gives the
  // same empty list as an empty one.
  std::vector<std::string> files;
  // The two strings are joined as they stand, so folder must end in a slash and prefix must be
  // empty or end in one.
  DIR* dir = opendir((folder + prefix).c_str());
  if (!dir) return files;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A symbolic link has another type than DT_DIR, so it is listed by name and not followed.
    // prefix carries the path so far: for Audio/Click.wav the inner call gets "Audio/" and its
    // results are already relative to the top folder.
    if (entry->d_type == DT_DIR) {
      for (const std::string& inner : FilesBelow(folder, prefix + name + "/")) files.push_back(inner);
    } else {
      files.push_back(prefix + name);
    }
  }
  closedir(dir);
  // readdir promises no order, while the tests compare the whole list with a fixed one.
  std::sort(files.begin(), files.end());
  return files;
}

// Gives each test an archive folder and an encoded sound on top of the base fixture. The base
// set-up has to run first, and an override here that left it out would lose the folders and
// services the tests rely on.
class ExtractionTest : public DataFilesTest {
 protected:
  void SetUp() override {
    DataFilesTest::SetUp();
    // The language is part of the path, so it is asked for at run time. The trailing backslash
    // lets a test append a member name directly, as in folder + "Pages\\Main.xml".
    folder = "InstallCD\\ALL\\Global\\Unpack\\" + InstallerGetLanguage() + "\\";
    sound = EncodeSine(22050, 1, 2205);
  }
  std::string folder;  // the archive folder that supplies the data files
  std::vector<uint8_t> sound;
};

// Checks the container and not the sound: "RIFF" at offset 0, "WAVE" at offset 8, with the four
// size bytes between them left unchecked. A plain PCM header takes 12 + 24 + 8 = 44 bytes, so a
// file of exactly 44 holds no samples and does not count.
bool IsWave(const std::string& bytes) {
  return bytes.size() > 44 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0;
}

TEST_F(ExtractionTest, AnOggMemberBecomesAWavFileAndIsFoundThereAfterwards) {
  const std::string archive = PackArchive("ui.vrk", {{folder + "Audio\\Click.ogg", sound}, {folder + "Pages\\Main.xml", Bytes("<page/>")}});
  UsePreloadArchive("ui.vrk");

  InstallerStatus status;
  // The request names the .wav although the archive holds only Click.ogg, so the look-up has to
  // map one extension to the other. The answer comes back with forward slashes.
  EXPECT_EQ(InstallCDDataFiles().ResolveDataPath("Audio\\Click.wav", status, true), TempData() + "Audio/Click.wav");
  EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  EXPECT_TRUE(IsWave(TempDir::ReadFile(TempData() + "Audio/Click.wav")));
  // One request unpacks one member: Main.xml stays in the archive, and no .ogg is left beside the
  // WAV.
  EXPECT_EQ(FilesBelow(TempData()), std::vector<std::string>{"Audio/Click.wav"});

  // Found again without the archive.
  ASSERT_EQ(unlink(archive.c_str()), 0);
  EXPECT_EQ(GetDataFile("Audio\\Click.wav").level, InstallerStatus::kSuccess);
  // A full path into the temporary data folder is accepted as well as the name relative to it.
  EXPECT_EQ(GetDataFile((GetTempDataFolder() + "Audio\\Click.wav").c_str()).level, InstallerStatus::kSuccess);
  // Main.xml was never extracted, so with the archive gone it has to fail. This shows that the two
  // successes above were answered from the disk.
  EXPECT_NE(GetDataFile("Pages\\Main.xml").level, InstallerStatus::kSuccess);
}

TEST_F(ExtractionTest, AFolderIsExtractedWholeWithoutItsArchiveFolder) {
  PackArchive("ui.vrk", {{folder + "Audio\\Click.ogg", sound},
                         {folder + "Pages\\Main.xml", Bytes("<page/>")},
                         {folder + "Licence.txt", Bytes("terms")},
                         {"InstallCD\\ALL\\Other\\Skipped.xml", Bytes("other folder")}});
  UsePreloadArchive("ui.vrk");
  // The given folder is cut off each member's name, so Pages\Main.xml below it lands at
  // Pages/Main.xml. Skipped.xml lies under InstallCD\ALL\Other, does not share that prefix and is
  // not extracted.
  InstallerStatus status = ExtractDataFile(folder.c_str(), true, kUIArchivePreload, 0);
  EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  EXPECT_EQ(FilesBelow(TempData()), (std::vector<std::string>{"Audio/Click.wav", "Licence.txt", "Pages/Main.xml"}));
  EXPECT_EQ(TempDir::ReadFile(TempData() + "Pages/Main.xml"), "<page/>");
  EXPECT_TRUE(IsWave(TempDir::ReadFile(TempData() + "Audio/Click.wav")));
}

// Both archives hold a member of the same name, but only one can be decoded. Going bad, good, bad
// shows first the decoding error, then the WAV, then that the WAV on the disk takes precedence
// over the member.
TEST_F(ExtractionTest, AnOggMemberIsDecodedOnlyWhileItsWavIsMissing) {
  const std::string good = PackArchive("good.vrk", {{"Click.ogg", sound}});
  const std::string bad = PackArchive("bad.vrk", {{"Click.ogg", Bytes("not an ogg stream at all")}});
  ArchiveHandle goodArchive = 0, badArchive = 0;
  std::string error;
  ASSERT_TRUE(Corvanta::ArchiveTools::VrkPack::OpenArchive(good, &goodArchive, &error)) << error;
  ASSERT_TRUE(Corvanta::ArchiveTools::VrkPack::OpenArchive(bad, &badArchive, &error)) << error;
  // The destination carries the member's own extension; the file that appears is Click.wav in the
  // same folder.
  const std::string destination = GetTempDataFolder() + "Click.ogg";

  InstallerStatus undecodable = ExtractVRKFile(badArchive, "Click.ogg", destination.c_str());
  EXPECT_EQ(undecodable.level, InstallerStatus::kError);
  // rfind from position 0 matches only at the very start, so this tests the beginning of the
  // message and leaves the decoder's code after the equals sign open.
  EXPECT_EQ(undecodable.message.rfind("Couldn't decompress Ogg data: ov_open_callbacks=", 0), 0u) << undecodable.message;
  // The failed decoding must leave no file at all. A partial Click.wav would be taken for the
  // finished one by the next request, since an existing WAV is not made again.
  EXPECT_EQ(FilesBelow(TempData()), std::vector<std::string>{});

  EXPECT_EQ(ExtractVRKFile(goodArchive, "Click.ogg", destination.c_str()).level, InstallerStatus::kSuccess);
  const std::string wav = TempDir::ReadFile(TempData() + "Click.wav");
  EXPECT_TRUE(IsWave(wav));
  // The WAV is there: the member is not read or decoded again, whatever it holds.
  EXPECT_EQ(ExtractVRKFile(badArchive, "Click.ogg", destination.c_str()).level, InstallerStatus::kSuccess);
  EXPECT_EQ(TempDir::ReadFile(TempData() + "Click.wav"), wav);
  EXPECT_EQ(FilesBelow(TempData()), std::vector<std::string>{"Click.wav"});
  EXPECT_TRUE(Corvanta::ArchiveTools::VrkPack::CloseArchive(goodArchive, good, &error));
  EXPECT_TRUE(Corvanta::ArchiveTools::VrkPack::CloseArchive(badArchive, bad, &error));
}

TEST_F(ExtractionTest, NamesThatLeadOutsideTheTemporaryDataFolderAreRefused) {
  const std::string escape = "..\\..\\..\\..\\Escape.txt";
  // The good member shares the folder with the escaping one, so extracting that folder has to
  // report an error even though part of its contents is acceptable.
  PackArchive("ui.vrk", {{folder + "Pages\\Main.xml", Bytes("<page/>")}, {folder + escape, Bytes("escaped")}});
  UsePreloadArchive("ui.vrk");
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the test's two strings are
    // handed in as arguments, and each case uses the ones it needs.
    InstallerStatus (*extract)(const std::string& folder, const std::string& escape);
  } cases[] = {
      {"member of an extracted folder",
       [](const std::string& f, const std::string&) { return ExtractDataFile(f.c_str(), true, kUIArchivePreload, 0); }},
      {"requested data file",
       [](const std::string&, const std::string& e) { return GetDataFile(e.c_str()); }},
      {"requested member",
       [](const std::string& f, const std::string& e) { return ExtractDataFile((f + e).c_str(), false, kUIArchivePreload, 0); }},
      {"requested folder",
       [](const std::string&, const std::string&) { return ExtractDataFile("..\\..\\", true, kUIArchivePreload, 0); }},
      {"absolute name",
       [](const std::string&, const std::string&) { return GetDataFile("\\etc\\Escape.txt"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerStatus status = c.extract(folder, escape);
    EXPECT_EQ(status.level, InstallerStatus::kError);
    // The level alone would not be enough, because a member that is simply missing is an error
    // too. The text shows that the name was refused for where it leads.
    EXPECT_NE(status.message.find("leads outside the temporary data folder"), std::string::npos) << status.message;
  }
  for (const std::string& file : FilesBelow(temp.Path() + "/"))
    EXPECT_EQ(file.find("Escape.txt"), std::string::npos) << file;
  InstallerStatus status;
  // A caller that takes only the path gets an empty string, never the refused name.
  EXPECT_EQ(InstallCDDataFiles().ResolveDataPath(escape.c_str(), status, true), "");
}

TEST_F(ExtractionTest, AFailingDiskLeavesNothingThatALaterRequestAccepts) {
  const std::string contents(100000, 'p');
  PackArchive("ui.vrk", {{folder + "Pages\\Main.xml", Bytes(contents)}, {folder + "Audio\\Click.ogg", sound}});
  UsePreloadArchive("ui.vrk");
  ASSERT_NE(DataFileMap::Get(), nullptr);  // the map is filled before the faults
  // The folder is made while files and folders can still be created. Made later, it would itself
  // fall to the create fault, and the request would fail for lack of a folder instead of at the
  // file under test.
  const std::string& tempData = GetTempDataFolder();
  ASSERT_FALSE(tempData.empty());
  struct Case {
    const char* name;
    void (*arrange)(Corvanta::Test::FaultInjection&);
  } cases[] = {
      {"disk full", [](Corvanta::Test::FaultInjection& f) { f.SetDiskFull(true); }},
      {"no file or folder can be created", [](Corvanta::Test::FaultInjection& f) { f.FailFrom(Corvanta::Test::FileFault::kCreate, 1); }},
      // Persistent faults: the request is tried once more with the other UI archive.
      {"renames fail", [](Corvanta::Test::FaultInjection& f) { f.FailFrom(Corvanta::Test::FileFault::kRename, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"Pages\\Main.xml", "Audio\\Click.wav"}) {
      SCOPED_TRACE(name);
      {
        // The faults last as long as this object, so the block has to close before the request
        // that is expected to succeed.
        Corvanta::Test::FaultInjection faults;
        c.arrange(faults);
        EXPECT_EQ(GetDataFile(name).level, InstallerStatus::kError);
        // Looked at while the fault still holds, so neither the target nor a temporary file may be
        // there at the moment the error is returned.
        EXPECT_EQ(FilesBelow(TempData()), std::vector<std::string>{});
      }
      // The same request now succeeds, so the failure has not been remembered against the name.
      EXPECT_EQ(GetDataFile(name).level, InstallerStatus::kSuccess);
      const std::string extracted = TempDir::ReadFile(TempData() + PathToPosix(name));
      // The page is compared byte for byte. The sound went through the decoder, so the test has no
      // expected bytes and checks only its header.
      EXPECT_TRUE(std::string(name) == "Pages\\Main.xml" ? extracted == contents : IsWave(extracted));
      // The folder must be emptied before the next round: a file left here would be found on the
      // disk, and the next request would succeed in spite of its fault.
      ASSERT_TRUE(File::DeleteDirectoryContents(tempData.c_str(), false));
    }
  }
}

TEST_F(ExtractionTest, ThreadsAskingForOneFileAllGetTheWholeFile) {
  const std::string contents(1 << 20, 'b');
  PackArchive("ui.vrk", {{folder + "Pages\\Big.xml", Bytes(contents)}});
  UsePreloadArchive("ui.vrk");
  // Both vectors have their full size before a thread starts, and each thread writes only its own
  // element, so they need no lock.
  std::vector<InstallerStatus> results(8);
  std::vector<std::string> seen(results.size());
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on counting while the threads run; a
  // reference would let them share or overrun an element.
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] {
      results[i] = GetDataFile("Pages\\Big.xml");
      // Read at once after this thread's own request returns. If success were reported while
      // another thread was still writing, the text seen here would be shorter than the megabyte
      // packed above.
      seen[i] = TempDir::ReadFile(TempData() + "Pages/Big.xml");
    });
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].level, InstallerStatus::kSuccess) << results[i].message;
    // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both megabyte strings on a
    // mismatch.
    EXPECT_TRUE(seen[i] == contents);
  }
  // The threads that came second leave no temporary file behind.
  EXPECT_EQ(FilesBelow(TempData()), std::vector<std::string>{"Pages/Big.xml"});
}

TEST_F(ExtractionTest, AFileMissingFromThePreloadArchiveComesFromTheMainOne) {
  PackArchive("preload.vrk", {{folder + "Pages\\Early.xml", Bytes("early")}});
  PackArchive("main.vrk", {{folder + "Pages\\Late.xml", Bytes("late")}});
  UsePreloadArchive("preload.vrk");
  UseMainArchive("main.vrk");
  // Both archives are named before the map is built again, so the requests below work on a map
  // made with the two of them in place.
  DataFileMap::Get();
  DataFileMap::Rebuild();
  for (const char* name : {"Pages\\Early.xml", "Pages\\Late.xml"}) {
    SCOPED_TRACE(name);
    InstallerStatus status = GetDataFile(name);
    EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
    // Late.xml is not in the preload archive. The miss there must not leave its action in the
    // status once the main archive has supplied the file, or a success would carry something to
    // show.
    EXPECT_EQ(status.action.kind, InstallerStatus::kActionNone);
  }
  EXPECT_EQ(TempDir::ReadFile(TempData() + "Pages/Late.xml"), "late");
  // A name that neither archive holds ends as an error after both have been tried.
  InstallerStatus missing = GetDataFile("Pages\\None.xml");
  EXPECT_EQ(missing.level, InstallerStatus::kError);
}

TEST_F(ExtractionTest, TheUIArchiveIsChosenByTheProductDataAndLookedForOnDiscs) {
  const std::string disc = temp.MakeFolder("disc") + "/";
  PackArchive("ui.vrk", {{"x", Bytes("x")}});
  // From here on ui.vrk exists only on the disc, while installer.vrk stays in the launch folder. A
  // row that names ui.vrk therefore has to find a disc or give up.
  ASSERT_EQ(rename((startup.launch + "ui.vrk").c_str(), (disc + "ui.vrk").c_str()), 0);
  PackArchive("installer.vrk", {{"x", Bytes("x")}});
  // An undefined and an empty preload value both fall back to the installer data. The disc is
  // asked for only when the archive is neither in the launch folder nor on a mounted disc, and a
  // web install cancels without asking.
  struct Case {
    const char* name;
    const char* preload;      // null: not defined
    const char* installer;    // null: not defined
    bool webInstall;
    const char* discFound;    // what the volume search finds
    const char* discAnswer;   // what the user's disc request answers
    int32_t level;
    int discRequests;
  } cases[] = {
      {"no installer data", nullptr, nullptr, false, "", "", InstallerStatus::kError, 0},
      {"preload undefined", nullptr, "T:V:installer.vrk", false, "", "", InstallerStatus::kSuccess, 0},
      {"preload empty", "", "T:V:installer.vrk", false, "", "", InstallerStatus::kSuccess, 0},
      {"preload beside the installer", "T:V:installer.vrk", nullptr, false, "", "", InstallerStatus::kSuccess, 0},
      {"not here, web install", "T:V:ui.vrk", "T:V:installer.vrk", true, "", "", InstallerStatus::kCancel, 0},
      {"on a mounted disc", "T:V:ui.vrk", "T:V:installer.vrk", false, "disc", "", InstallerStatus::kSuccess, 0},
      {"disc inserted on request", "T:V:ui.vrk", "T:V:installer.vrk", false, "", "disc", InstallerStatus::kSuccess, 1},
      {"disc request cancelled", "T:V:ui.vrk", "T:V:installer.vrk", false, "", "", InstallerStatus::kCancel, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The product data is shared by the rows, so a value set for one would still be defined in the
    // next.
    InstallerProductData.Clear();
    if (c.preload) InstallerProductData.Set("MacOS_PreloadUIData", c.preload);
    if (c.installer) InstallerProductData.Set("MacOS_InstallerData", c.installer);
    if (c.webInstall) InstallerProductData.Set("Web_Install", "");
    // Only whether the two disc texts are empty matters: the word "disc" stands for the folder
    // made above, and an empty text means nothing found or a request cancelled.
    startup.disc = *c.discFound ? PathToWindows(disc) : "";
    presenter.discAnswer = *c.discAnswer ? PathToWindows(disc) : "";
    presenter.discRequests = 0;
    VRKArchive archive;
    InstallerStatus status = OpenUIDataArchives(archive, kUIArchivePreload, 0);
    EXPECT_EQ(status.level, c.level) << status.message;
    // The archive is open exactly when the status is a success, so a caller can go by either.
    EXPECT_EQ(archive.IsOpen(), c.level == InstallerStatus::kSuccess);
    EXPECT_EQ(presenter.discRequests, c.discRequests);
    // The error says why; a cancellation is shown to nobody.
    const bool error = c.level == InstallerStatus::kError;
    EXPECT_EQ(status.message, error ? "Missing ProductData value: MacOS_InstallerData" : "");
    EXPECT_EQ(status.action.kind, error ? InstallerStatus::kActionDefaultError : InstallerStatus::kActionNone);
  }
  // A cancelled extraction resolves to nothing and leaves the cancel with the caller.
  InstallerStatus status;
  // This relies on the last row of the table, whose settings are still in force after the loop. A
  // row added below it with another outcome would change what is tested here.
  EXPECT_EQ(InstallCDDataFiles().ResolveDataPath("Pages\\Main.xml", status, true), "");
  EXPECT_EQ(status.level, InstallerStatus::kCancel);
}

// The installer state's key of enciphered UI archives.
class FakeInstallerState : public InstallerStateService {
 public:
  // Public, so that a test can change the key between two openings while the same service stays
  // registered.
  std::string key;
  std::string GetUIArchiveKey() override { return key; }
};

// An archive enciphered as a whole with the key, holding one file.
void PackEnciphered(const std::string& path, const std::string& key, const std::string& name, const std::string& contents) {
  // The archive is written through a keyed handle, so its own tables are enciphered along with the
  // contents. A failed ASSERT leaves only this helper, and the calling test goes on.
  ArchiveFileHandle* file = nullptr;
  ASSERT_TRUE(System_Varko::OpenKeyedFileIO(path.c_str(), File::kModeCreate | File::kModeRead | File::kModeWrite,
                                            reinterpret_cast<const uint8_t*>(key.data()), int32_t(key.size()), &file));
  ArchiveHandle archive = 0;
  ASSERT_TRUE(SFileCreateArchive(file, path.c_str(), 0, 0, &archive));
  ArchiveFileHandle* entry = nullptr;
  ASSERT_TRUE(SFileCreateFile(archive, name.c_str(), uint32_t(contents.size()), 0, &entry));
  EXPECT_TRUE(SFileWriteFile(entry, contents.data(), uint32_t(contents.size())));
  EXPECT_TRUE(SFileCloseFile(entry));
  // Closed from the inside out: the entry before the archive, and the archive before the handle it
  // writes through, which has to outlive both.
  EXPECT_TRUE(SFileCloseArchive(archive));
  EXPECT_TRUE(System_Varko::ReleaseIOHandle(&file));
}

TEST_F(ExtractionTest, AVRKEArchiveIsOpenedWithTheInstallerStatesKey) {
  FakeInstallerState state;
  SetInstallerStateService(&state);
  const std::string key = "0123456789abcdef";
  // The two archives have the same key and contents, so the rows below differ only in the case of
  // the extension or in the key offered.
  PackEnciphered(startup.launch + "ui.VRKE", key, folder + "Pages\\Main.xml", "<page/>");
  PackEnciphered(startup.launch + "lower.vrke", key, folder + "Pages\\Main.xml", "<page/>");
  struct Case {
    const char* name;
    const char* archive;
    const char* key;
    int32_t level;
  } cases[] = {
      {"the key", "ui.VRKE", "0123456789abcdef", InstallerStatus::kSuccess},
      {"lower-case extension", "lower.vrke", "0123456789abcdef", InstallerStatus::kSuccess},
      {"another key", "ui.VRKE", "fedcba9876543210", InstallerStatus::kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsePreloadArchive(c.archive);
    // The key is set before the archive is opened, because opening is when the service is asked
    // for it.
    state.key = c.key;
    VRKArchive archive;
    EXPECT_EQ(OpenUIDataArchives(archive, kUIArchivePreload, 0).level, c.level);
    // The look-up has to agree with the level. After the wrong key it is made on the handle of an
    // archive that did not open, and must answer "not found".
    EXPECT_EQ(SFileHasFile(archive.GetHandle(), (folder + "Pages\\Main.xml").c_str(), 0, nullptr) != kLookupNotFound,
              c.level == InstallerStatus::kSuccess);
  }
}

}  // namespace
}  // namespace Corvanta::Installer::Test
