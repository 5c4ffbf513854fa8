/*
 * Adds entries to an archive through a VRKTarget, releases the target and reads the archive file
 * again to see what was kept. The target opens the archive when it is first needed and holds that
 * one handle until ReleaseTarget, which keeps the changes and counts the file's growth as consumed
 * disk space. After a stop, or when the archive file's handle cannot be had, the release must
 * leave the file and the count as they were. Tests therefore compare the file's bytes and
 * Consumed() only after the release.
 */
#include "Corvanta/Installer/Repack/VRKTarget.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Repack/Test/TargetsTesting.h"
#include "Targets/TargetFixture.h"

namespace Corvanta::Installer {
namespace {

class VRKTargetTest : public TargetTest {
 protected:
  // Uses the archive path as it is at the time of the call. The fixture does not release the
  // target, so each test has to do that itself.
  VRKTarget* Make(int32_t version = 0) {
    return VRKTarget::Create(PathToWindows(archive).c_str(), version, resolution, &uninstall, "");
  }
  // Adds one entry through the target as the write job does.
  InstallerStatus AddEntry(VRKTarget* target, const char* name, const std::string& data, const char* options = "") {
    RepackTarget::OpenResult opened = target->Open(name, nullptr, uint32_t(data.size()), options, 0);
    if (opened.status.level >= InstallerStatus::kError) return opened.status;
    // Close runs even when the write failed, and the returned status covers both.
    InstallerStatus status = target->Write(opened.handle, data.data(), uint32_t(data.size()), 0);
    status.Merge(target->Close(opened.handle));
    return status;
  }
  // The entry's bytes in the archive file as a later run reads it; "<missing>" when absent.
  std::string ReadEntry(const char* name) {
    // Opens the archive separately from any target, so call this after ReleaseTarget, when added
    // entries have been kept or dropped.
    ArchiveHandle handle = 0;
    if (!SFileOpenArchive(archive.c_str(), 0, 0, &handle)) return "<no archive>";
    void* buffer = nullptr;
    uint64_t size = 0;
    std::string result = "<missing>";
    // The bytes are copied out before the buffer is freed, and the explicit size keeps zero bytes
    // among them.
    if (SFileLoadWholeFile(handle, name, &buffer, &size, 0, 0)) result.assign(static_cast<char*>(buffer), size);
    SFileFreeBuffer(buffer);
    EXPECT_TRUE(SFileCloseArchive(handle));
    return result;
  }

  // The base class is built first, so temp is ready here. A test may assign another path before it
  // calls Make.
  std::string archive = temp.Join("Data.vrk");
};

TEST_F(VRKTargetTest, PackedFormatsAreStoredAndTheRestCompressed) {
  VRKTarget* target = Make();
  struct Case {
    const char* name;
    bool compressed;
  };
  // Case is ignored, and only the last extension of the last path part counts: "Old.vrk.bak" is a
  // bak file and "Folder.ogg\\File" has no extension. The flag 0x10 passes through unchanged, and
  // compression adds 0x200, giving 0x210.
  for (const Case& c : {Case{"Movies\\Intro.BIK", false}, Case{"Sound.WAV", false}, Case{"a.wav_", false},
                        Case{"b.qrx", false}, Case{"Readme.txt", true}, Case{"Data\\NoExtension", true},
                        Case{"Old.vrk.bak", true}, Case{"Folder.ogg\\File", true}})
    EXPECT_EQ(target->AdjustFileFlags(c.name, 0x10), c.compressed ? 0x210u : 0x10u) << c.name;
  EXPECT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
}

TEST_F(VRKTargetTest, AnEmptyFileBecomesAnArchiveAndAnExistingOneIsExtended) {
  temp.WriteFile("Data.vrk", "");
  VRKTarget* first = Make();
  const std::string big(100000, 'b');
  ASSERT_EQ(AddEntry(first, "Data\\Big.txt", big).level, InstallerStatus::kSuccess);
  ASSERT_EQ(first->ReleaseTarget().level, InstallerStatus::kSuccess);
  const uint64_t created = Corvanta::Test::TempDir::ReadFile(archive).size();
  // The file started at zero bytes, so its whole size counts as growth. The second release adds
  // only the new size minus `created`, which makes the total equal the new file size; adding the
  // full size again would overshoot.
  EXPECT_EQ(Consumed(), created);
  EXPECT_EQ(ReadEntry("Data\\Big.txt"), big);

  VRKTarget* second = Make();
  ASSERT_EQ(AddEntry(second, "Data\\Small.txt", "small").level, InstallerStatus::kSuccess);
  ASSERT_EQ(second->ReleaseTarget().level, InstallerStatus::kSuccess);
  // Only the growth is counted.
  EXPECT_EQ(Consumed(), Corvanta::Test::TempDir::ReadFile(archive).size());
  EXPECT_EQ(ReadEntry("Data\\Big.txt"), big);
  EXPECT_EQ(ReadEntry("Data\\Small.txt"), "small");
}

TEST_F(VRKTargetTest, TheArchiveOpensOnceAndAFailedOpenIsTriedAgain) {
  // The folder "Later" does not exist yet, so the first open has to fail.
  archive = temp.Join("Later/Data.vrk");
  VRKTarget* target = Make(3);
  ArchiveHandle handle = 0;
  const InstallerStatus missing = target->GetVRKArchive(&handle);
  EXPECT_EQ(missing.level, InstallerStatus::kError);
  EXPECT_EQ(missing.action.kind, InstallerStatus::kActionOpen);
  EXPECT_NE(missing.message.find("VRKTarget::Open/IOUnit"), std::string::npos) << missing.message;
  EXPECT_EQ(handle, 0u);

  ::mkdir(temp.Join("Later").c_str(), 0755);
  temp.WriteFile("Later/Data.vrk", "");
  // The same target is asked again: a failed open is not remembered, but a successful one is, and
  // the next call returns the same handle.
  ASSERT_EQ(target->GetVRKArchive(&handle).level, InstallerStatus::kSuccess);
  ArchiveHandle again = 0;
  ASSERT_EQ(target->GetVRKArchive(&again).level, InstallerStatus::kSuccess);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(again, handle);
  EXPECT_EQ(SFileGetRawChunkSize(handle), 16384u);  // version 3
  EXPECT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
}

TEST_F(VRKTargetTest, OtherVersionsGetNoRawChunkDigests) {
  temp.WriteFile("Data.vrk", "");
  VRKTarget* target = Make(2);
  ArchiveHandle handle = 0;
  ASSERT_EQ(target->GetVRKArchive(&handle).level, InstallerStatus::kSuccess);
  // Zero means no raw chunk digests; the version 3 archive in the test above has chunks of 16384
  // bytes.
  EXPECT_EQ(SFileGetRawChunkSize(handle), 0u);
  EXPECT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
}

TEST_F(VRKTargetTest, OpenReplacesAnEntryAndNamesAMissingName) {
  temp.WriteFile("Data.vrk", "");
  VRKTarget* target = Make();
  ASSERT_EQ(AddEntry(target, "File.txt", "first").level, InstallerStatus::kSuccess);
  // Opening a name that is already in the archive must not fail, and the later data wins.
  ASSERT_EQ(AddEntry(target, "File.txt", "second", "delete_marker/1").level, InstallerStatus::kSuccess);
  // The refused open must not harm the archive: the release below still succeeds and File.txt is
  // kept.
  const RepackTarget::OpenResult unnamed = target->Open("", nullptr, 0, "", 0);
  EXPECT_EQ(unnamed.status.level, InstallerStatus::kError);
  EXPECT_NE(unnamed.status.message.find("<unknown>"), std::string::npos) << unnamed.status.message;
  ASSERT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
  EXPECT_EQ(ReadEntry("File.txt"), "second");
}

TEST_F(VRKTargetTest, DiscardRemovesTheEntryAndReportsAFailedRemoval) {
  temp.WriteFile("Data.vrk", "");
  VRKTarget* target = Make();
  RepackTarget::OpenResult opened = target->Open("Half.txt", nullptr, 10, "", 0);
  ASSERT_EQ(opened.status.level, InstallerStatus::kSuccess);
  // Only 4 of the 10 declared bytes are written, so the entry is incomplete when it is discarded.
  EXPECT_EQ(target->Write(opened.handle, "half", 4, 0).level, InstallerStatus::kSuccess);
  EXPECT_EQ(target->Discard(opened.handle).level, InstallerStatus::kSuccess);

  // A compressor's entry is in no table: there is nothing to remove, and that is said.
  ArchiveFileHandle* compressor = nullptr;
  ASSERT_EQ(target->OpenCompressor(4, 0x200, &compressor).level, InstallerStatus::kSuccess);
  const InstallerStatus failed = target->Discard(compressor);
  EXPECT_EQ(failed.level, InstallerStatus::kError);
  EXPECT_NE(failed.message.find("VRKTarget::Discard"), std::string::npos) << failed.message;
  // The failed discard above is reported by that call alone and does not make the release fail.
  ASSERT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
  EXPECT_EQ(ReadEntry("Half.txt"), "<missing>");
}

TEST_F(VRKTargetTest, AStopLeavesTheArchiveAsItWas) {
  temp.WriteFile("Data.vrk", "");
  VRKTarget* first = Make();
  ASSERT_EQ(AddEntry(first, "Kept.txt", "kept").level, InstallerStatus::kSuccess);
  ASSERT_EQ(first->ReleaseTarget().level, InstallerStatus::kSuccess);
  const std::string before = Corvanta::Test::TempDir::ReadFile(archive);
  const uint64_t counted = Consumed();

  VRKTarget* second = Make();
  ASSERT_EQ(AddEntry(second, "Dropped.txt", std::string(50000, 'x')).level, InstallerStatus::kSuccess);
  // The stop comes after the entry is complete and before the release, so it is the release that
  // has to drop the entry.
  GetInstallerEngine().Stop();
  // A stopped release need not return kSuccess, but it must not count as an error.
  EXPECT_LT(second->ReleaseTarget().level, InstallerStatus::kError);
  // Comparing the whole file also catches changes outside the entry's own data.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(archive), before);
  EXPECT_EQ(Consumed(), counted);
}

// Without the archive file's handle the growth cannot be counted: the release says so and aborts
// the archive, so that its changes are not kept unverified and it does not stay open.
TEST_F(VRKTargetTest, AnArchiveWhoseFileCannotBeHadIsAbortedAndReported) {
  temp.WriteFile("Data.vrk", "");
  VRKTarget* first = Make();
  ASSERT_EQ(AddEntry(first, "Kept.txt", "kept").level, InstallerStatus::kSuccess);
  ASSERT_EQ(first->ReleaseTarget().level, InstallerStatus::kSuccess);
  const std::string before = Corvanta::Test::TempDir::ReadFile(archive);
  const uint64_t counted = Consumed();

  VRKTarget* second = Make();
  ASSERT_EQ(AddEntry(second, "Dropped.txt", std::string(50000, 'x')).level, InstallerStatus::kSuccess);
  ArchiveHandle handle = 0;
  // AddEntry has already opened the archive, so this returns the handle in use. It is kept to
  // check after the release that the archive was closed.
  ASSERT_EQ(second->GetVRKArchive(&handle).level, InstallerStatus::kSuccess);
  // Makes the lookup of the archive file's handle fail, but only from here on, so that the entry
  // above is added normally.
  Testing::SetGetArchiveIOHandle([](ArchiveHandle, ArchiveFileHandle** out) {
    *out = nullptr;
    return false;
  });
  const InstallerStatus released = second->ReleaseTarget();
  // Removed right after the release, so that nothing later runs with the failing lookup.
  Testing::SetGetArchiveIOHandle(nullptr);
  EXPECT_EQ(released.level, InstallerStatus::kError);
  EXPECT_EQ(released.action.kind, InstallerStatus::kActionOpen);
  EXPECT_NE(released.message.find("Unable to retrieve the IOUnit for \"" + archive + "\""), std::string::npos)
      << released.message;
  ArchiveFileHandle* io = nullptr;
  EXPECT_FALSE(SFileGetArchiveIOHandle(handle, &io));  // closed
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(archive), before);
  // An abort must not leave its backup file beside the archive.
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(archive + ".writeCacheBackup"));
  EXPECT_EQ(Consumed(), counted);
  EXPECT_EQ(ReadEntry("Dropped.txt"), "<missing>");
}

TEST_F(VRKTargetTest, ATargetNeverOpenedTouchesNothing) {
  VRKTarget* target = Make();
  EXPECT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
  // No test code created the archive file here, so any content would have come from the target
  // itself.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(archive), "");
  EXPECT_EQ(Consumed(), 0u);
}

}  // namespace
}  // namespace Corvanta::Installer
