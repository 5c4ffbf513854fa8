// The product of the whole-install tests: what it installs, the source archives that carry it
// (data on channel 0, the update's patches on channel 1) and the file list that installs it into
// a plain-file, a fork and an archive target with every converter.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Crypto.h"
#include "Corvanta/Installer/Foundation/Ogg.h"
#include "Corvanta/Installer/Foundation/Test/OggFixture.h"
#include "Corvanta/Installer/Repack/ForkTarget.h"
#include "Corvanta/Test/TempDir.h"
#include "GoldenInstall/SourceArchives.h"
#include "PatchFixtures.h"

namespace Corvanta::Installer::GoldenTest {

using RepackTest::ChunkedPatch;
using RepackTest::CopyPatch;
using RepackTest::DifferencePatch;
using RepackTest::PackedDifferencePatch;
using RepackTest::Text;

// 110 MiB is 27.5 strides of the 4 MiB pattern, so the entry holds the pattern text 28 times, last
// at 108 MiB, and ends half a stride after that.
inline constexpr uint64_t kLargeSize = 110u << 20;  // above the 100 MiB a patch job holds in memory
// The odd 4321 bytes keep the size off a sector boundary: with 16384-byte sectors it makes 1344
// full ones and a short last one.
inline constexpr size_t kBigSize = (21u << 20) + 4321;  // above the 20 MiB a read job holds in memory
// SourceArchivesTest looks for this bit in the flags of a stored entry and expects it exactly on
// those with Packing::Enciphered.
inline constexpr uint32_t kEnciphered = 0x00010000;

// Gives the expected WAV by running the installer's own Ogg decoder, so sizes in the file list and
// digests in the CPOG patch agree with what that decoder makes. The bytes are copied out because
// the buffer ends with the call.
inline Bytes Wav(const Bytes& ogg) {
  Util::Buffer image;
  // EXPECT and not ASSERT: gtest's fatal checks need a function that returns void.
  EXPECT_EQ(InstallerDecompressOgg(ogg.data(), uint32_t(ogg.size()), &image).level, InstallerStatus::kSuccess);
  return Bytes(image.bytes, image.bytes + image.size);
}

// Works on its own copy: puts mark on every stride-th byte from 0, then appends grow more marks.
// Edited(level1, 37, '@', 333) marks offsets 0, 37, ... 19980 of 20000 bytes and returns 20333.
// The stride must not be 0, or the loop would not advance.
inline Bytes Edited(Bytes bytes, size_t stride, uint8_t mark, size_t grow) {
  for (size_t i = 0; i < bytes.size(); i += stride) bytes[i] = mark;
  bytes.insert(bytes.end(), grow, mark);
  return bytes;
}

inline std::string Hex(const Bytes& bytes) {
  // 16 digest bytes make 32 hex digits; the 33rd character is for the terminator that the
  // conversion to std::string relies on.
  uint8_t digest[16];
  Crypto::Md5Digest(digest, bytes.data(), bytes.size());
  char hex[33];
  Crypto::DigestToHex(digest, 16, hex);
  return hex;
}

// A data fork that ends in the trailer setting type, creator and Finder flags, and is installed
// without it.
inline Bytes WithTrailer(const Bytes& data) {
  Bytes fork = data;
  // Layout from the trailer's start: signature at 0, four bytes left zero, flags at 8, type at 12,
  // creator at 16.
  Bytes trailer(ForkTarget::kTrailerSize, 0);
  std::memcpy(trailer.data(), ":VER", 4);
  // The low half says which settings the trailer carries; the Finder flags themselves, 0x2400,
  // travel in the high half.
  const uint32_t flags = ForkTarget::kTrailerNotWritten | ForkTarget::kTrailerTypeAndCreator |
                         ForkTarget::kTrailerFinderFlags | (0x2400u << 16);
  // Written byte by byte, lowest first, so the layout does not depend on the host's byte order.
  for (int i = 0; i < 4; ++i) trailer[8 + i] = uint8_t(flags >> (8 * i));
  std::memcpy(trailer.data() + 12, "LPPA", 4);  // stored little-endian: 'APPL'
  std::memcpy(trailer.data() + 16, "2VRG", 4);  // 'GRV2'
  fork.insert(fork.end(), trailer.begin(), trailer.end());
  return fork;
}

// What the product installs, and the source archives that carry it.
struct Product {
  // Members are initialised in the order they are declared, and later ones are computed from
  // earlier ones (level2 from level1, the WAVs from the Ogg streams, the patches from both), so a
  // member must stay below those it uses.
  Bytes stored = Text(30000, 1);
  Bytes zlib = Text(50000, 2);
  // Text repeats every 26 bytes; the marks at a stride that shares no factor with 26 break up that
  // plain repetition.
  Bytes bzip2 = Edited(Text(40000, 3), 97, '#', 0);
  Bytes lzma = Edited(Text(45000, 4), 89, '%', 0);
  Bytes secret = Edited(Text(60000, 5), 61, '!', 0);
  Bytes big = Edited(Text(kBigSize, 6), 4099, '*', 0);
  Bytes theme = Test::EncodeSine(22050, 1, 30000);
  Bytes jingle = Test::EncodeSine(11025, 2, 8000, 660.0, 0.25, 7);
  Bytes readme = Text(7000, 9);
  // The three levels form a chain of 20000, 20333 and 20404 bytes. Each step changes letters and
  // also grows the file, so a patch has to handle both.
  Bytes level1 = Text(20000, 10);
  Bytes level2 = Edited(level1, 37, '@', 333);
  Bytes level3 = Edited(level2, 53, '&', 71);
  Bytes oldMovie = Text(5000, 11);
  Bytes dataFork = Text(9000, 12);
  // Zeroes each seventh byte, which gives the fork embedded NULs without changing its 3000 bytes.
  Bytes resourceFork = Edited(Text(3000, 13), 7, 0, 0);

  Bytes themeWav = Wav(theme);
  Bytes jingleWav = Wav(jingle);
  Bytes readmePatch = CopyPatch(readme);
  // The payload is the Ogg stream, while the target size and digest are those of the decoded WAV.
  // The source is empty, as the patch needs no old file.
  Bytes jinglePatch = ChunkedPatch("CPOG", jingle, {}, jingleWav, uint32_t(jingleWav.size()));
  Bytes levelBsdp = DifferencePatch(level1, level2);
  // Starts from level2, not level1, so it fits only after levelBsdp has been applied.
  Bytes levelBsd0 = PackedDifferencePatch(level2, level3);

  // Channel 0: the product's data.
  std::vector<SourceEntry> Data() const {
    // The jingle is not listed as an Ogg entry: it travels only inside its CPOG patch. The data
    // fork goes in with its trailer, so that entry is longer than the installed fork.
    return {{"Files\\stored.txt", stored, Packing::Stored},
            {"Files\\zlib.txt", zlib, Packing::Zlib},
            {"Files\\bzip2.txt", bzip2, Packing::Bzip2},
            {"Files\\lzma.txt", lzma, Packing::Lzma},
            {"Files\\secret.txt", secret, Packing::Enciphered},
            {"Files\\big.bin", big, Packing::Zlib},
            {"Audio\\theme.ogg", theme, Packing::Zlib},
            {"Patches\\readme.copy", readmePatch, Packing::Zlib},
            {"Patches\\jingle.cpog", jinglePatch, Packing::Bzip2},
            {"Files\\level.dat", level1, Packing::Zlib},
            {"Movie\\intro.bin", oldMovie, Packing::Zlib},
            {"Mac\\DF.Game", WithTrailer(dataFork), Packing::Zlib},
            {"Mac\\RF.Game", resourceFork, Packing::Stored}};
  }
  // Channel 1: the update's patches, and the new movie under the old one's name.
  std::vector<SourceEntry> Patches() const {
    // The new movie is not in this list, because it would have to be held in memory; SetUp passes
    // it to WriteSourceArchive as a large entry.
    return {{"Files\\level.bsdp", levelBsdp, Packing::Zlib}, {"Files\\level.bsd0", levelBsd0, Packing::Lzma}};
  }

  std::string FileList() const {
    // Starts with the quote that closes the attribute before it, so the literals in front leave
    // theirs open: "from='Files\\stored.txt" followed by size(stored) reads
    // from='Files\stored.txt' size='30000'.
    auto size = [](const Bytes& bytes) { return "' size='" + std::to_string(bytes.size()) + "'"; };
    // Each size is that of the result, not of the source entry. Files\level.dat is 20404 bytes in
    // the plain-file target, after both patches, but 20333 in the archive target, where only the
    // BSDP patch is applied; the data fork counts 9000 bytes, without its trailer.
    return "<install>"
           "<target location='user'>"
           "<archive origin='installer' path='Data.vrk' channel='0'>"
           "<archive origin='installer' path='Patch.vrk' channel='1'>"
           "<repack_into type='file'>"
           "<repack from='Files\\stored.txt" + size(stored) + "/>"
           "<repack from='Files\\zlib.txt" + size(zlib) + "/>"
           "<repack from='Files\\bzip2.txt" + size(bzip2) + "/>"
           "<repack from='Files\\lzma.txt" + size(lzma) + "/>"
           "<repack type='raw' from='Files\\secret.txt" + size(secret) + "/>"
           "<repack from='Files\\big.bin" + size(big) + "/>"
           "<repack type='vrkcopy' from='Files\\zlib.txt' to='Files\\copied.txt" + size(zlib) + "/>"
           "<repack type='ogg' from='Audio\\theme.ogg' to='Audio\\theme.wav" + size(themeWav) + "/>"
           "<repack type='copypatch' from='Patches\\readme.copy' to='ReadMe.txt" + size(readme) + "/>"
           "<repack type='copypatch' from='Patches\\jingle.cpog' to='Audio\\jingle.wav" + size(jingleWav) + "/>"
           "<repack type='patch' from='Files\\level.dat' input1='Files\\level.bsdp' input2_channel1='Files\\level.bsd0'"
           " md5_input1='" + Hex(levelBsdp) + size(level3) + "/>"
           "<repack type='patch' from='Movie\\intro.bin' input1='Movie\\intro.bin' size='" +
           std::to_string(kLargeSize) + "'/>"
           "<repack type='emptyfile' to='Saves\\empty.sav' size='0'/>"
           "</repack_into>"
           "<repack_into type='fork'>"
           "<repack from='Mac\\DF.Game' to='Game" + size(dataFork) + "/>"
           "<repack from='Mac\\RF.Game' to='Game" + size(resourceFork) + "/>"
           "</repack_into>"
           "<repack_into type='vrk' container='Data\\Game.vrk'>"
           "<repack type='vrkcopy' from='Files\\zlib.txt' to='Text\\zlib.txt" + size(zlib) + "/>"
           "<repack type='vrkcopy' from='Files\\secret.txt' to='Text\\secret.txt" + size(secret) + "/>"
           "<repack from='Files\\stored.txt' to='Text\\stored.txt" + size(stored) + "/>"
           "<repack from='Files\\bzip2.txt' to='Text\\bzip2.txt" + size(bzip2) + "/>"
           "<repack from='Audio\\theme.ogg" + size(theme) + "/>"
           "<repack type='ogg' from='Audio\\theme.ogg' to='Audio\\theme.wav" + size(themeWav) + "/>"
           "<repack type='copypatch' from='Patches\\readme.copy' to='ReadMe.txt" + size(readme) + "/>"
           "<repack type='patch' from='Files\\level.dat' input1='Files\\level.bsdp" + size(level2) + "/>"
           "<repack type='emptyfile' to='Empty.txt' size='0'/>"
           "<repack type='deletemarker' to='Gone.txt' size='0'/>"
           "</repack_into>"
           "</archive>"
           "</archive>"
           "</target>"
           "</install>";
  }
};

// The source archives of the product in the installer's folder of a fresh test folder.
class GoldenInstallTest : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    // The product member is already built when SetUp runs. Scratch files go to the test folder
    // itself, so they never lie beside the archives in the installer folder.
    installer = temp.MakeFolder("installer");
    game = temp.MakeFolder("game");
    WriteSourceArchive(installer + "/Data.vrk", temp.Path(), product.Data());
    WriteSourceArchive(installer + "/Patch.vrk", temp.Path(), product.Patches(), {{"Movie\\intro.bin", kLargeSize}});
  }

  Product product;
  std::string installer;
  // Created empty by SetUp, apart from the source archives.
  std::string game;
};

}  // namespace Corvanta::Installer::GoldenTest
