// Applying one patch in memory: every transform type, data that are no patch, and the failures.
#include <gtest/gtest.h>

#include <cstring>

#include "Corvanta/Installer/Foundation/Ogg.h"
#include "Corvanta/Installer/Foundation/Test/OggFixture.h"
#include "Corvanta/Installer/Repack/HCUpdate.h"
#include "PatchFixtures.h"

namespace Corvanta::Installer {
namespace {

using RepackTest::Bytes;
using namespace RepackTest;

// kOld and kNew differ in length (3000 and 3300 bytes), in seed, and by a '#' at each 50th byte of
// kNew, so a difference patch between them has both changes and growth to carry.
const Bytes kOld = Text(3000, 1);
const Bytes kNew = [] {
  Bytes t = Text(3300, 2);
  for (size_t i = 0; i < t.size(); i += 50) t[i] = '#';
  return t;
}();

struct Applied {
  InstallerStatus status;
  Bytes output;
};

// Runs ApplyPatch under a fixed file name, which the failure test looks for in the messages. The
// bytes in before are put into the output first, so a test can tell an untouched output from a
// replaced one.
Applied Apply(const Bytes& patch, const Bytes& old, const uint8_t* digest = nullptr, Bytes before = {}) {
  Util::Buffer output;
  if (!before.empty()) {
    EXPECT_TRUE(output.Resize(before.size()));
    std::memcpy(output.bytes, before.data(), before.size());
  }
  Applied applied;
  applied.status = HCUpdate::ApplyPatch("Data\\File.bin", old.data(), old.size(), patch.data(), patch.size(), &output,
                                        digest);
  // Copied out whatever the status, so that tests can also check the output after a refusal.
  applied.output.assign(output.bytes, output.bytes + output.size);
  return applied;
}

TEST(HCUpdate, EveryTransformMakesTheNewFile) {
  // The expected WAV comes from the installer's own decoder, run on a stream encoded with the same
  // arguments as the patch payload below.
  Bytes wav = [] {
    Bytes ogg = Installer::Test::EncodeSine(22050, 1, 4000);
    Util::Buffer image;
    EXPECT_EQ(InstallerDecompressOgg(ogg.data(), uint32_t(ogg.size()), &image).level, InstallerStatus::kSuccess);
    return Bytes(image.bytes, image.bytes + image.size);
  }();
  Bytes ogg = Installer::Test::EncodeSine(22050, 1, 4000);
  // In the case of COPY with more data, 3000 bytes are carried for a target size of 1000 and just
  // the first 1000 are expected. Its MD5 chunk holds the digest of kNew, which those bytes do not
  // match, so success there also shows that this digest does not decide a COPY.
  struct Case {
    const char* name;
    Bytes patch;
    Bytes expected;
    bool needsSource;
  } cases[] = {
      {"BSDP", DifferencePatch(kOld, kNew), kNew, true},
      {"BSD0", PackedDifferencePatch(kOld, kNew), kNew, true},
      {"COPY", CopyPatch(kNew), kNew, false},
      {"COPY with more data than the file", ChunkedPatch("COPY", kOld, {}, kNew, 1000), Bytes(kOld.begin(), kOld.begin() + 1000), false},
      {"CPOG", ChunkedPatch("CPOG", ogg, {}, wav, uint32_t(wav.size())), wav, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // DifferencePatch returns nothing when the patch writer fails; stopping here keeps that from
    // looking like a fault of ApplyPatch.
    ASSERT_FALSE(c.patch.empty());
    EXPECT_EQ(HCUpdate::PatchNeedsSource(c.patch.data(), c.patch.size()), c.needsSource);
    // Types that need no source get an empty old file, which shows that they do not depend on it.
    Applied applied = Apply(c.patch, c.needsSource ? kOld : Bytes{});
    EXPECT_EQ(applied.status.level, InstallerStatus::kSuccess) << applied.status.message;
    EXPECT_EQ(applied.output, c.expected);
  }
}

TEST(HCUpdate, DataThatAreNoPatchAreTheNewFileWhenTheirDigestAllowsIt) {
  // Plain letters without the "PTCH" signature, so the data cannot be taken for a patch.
  Bytes plain = Text(500, 3);
  EXPECT_FALSE(HCUpdate::PatchNeedsSource(plain.data(), plain.size()));
  Bytes right = Md5(plain);
  Bytes wrong = Md5(kOld);
  // Sixteen zero bytes stand for "no digest given": the case is accepted although they are not the
  // MD5 of the data.
  Bytes zero(16, 0);
  struct Case {
    const char* name;
    const uint8_t* digest;
    bool accepted;
  } cases[] = {
      {"no digest", nullptr, true},
      {"zero digest", zero.data(), true},
      {"matching digest", right.data(), true},
      {"other digest", wrong.data(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 'x' already in the output must be replaced by the data on success and must survive a
    // refusal.
    Applied applied = Apply(plain, kOld, c.digest, Bytes{'x'});
    if (c.accepted) {
      EXPECT_EQ(applied.status.level, InstallerStatus::kSuccess) << applied.status.message;
      EXPECT_EQ(applied.output, plain);
    } else {
      EXPECT_EQ(applied.status.level, InstallerStatus::kError);
      EXPECT_EQ(applied.status.action.kind, InstallerStatus::kActionOpen);
      EXPECT_NE(applied.status.message.find("MD5 mismatch"), std::string::npos) << applied.status.message;
      EXPECT_EQ(applied.output, Bytes{'x'}) << "nothing taken for the file";
    }
  }
}

TEST(HCUpdate, APatchOfAnEmptyFileLeavesTheOutputAlone) {
  // The target size is 0 and the XFRM chunk carries no data, while the source size and digest do
  // match kOld. The result is success with the four earlier bytes still there, not an emptied
  // output.
  Applied applied = Apply(ChunkedPatch("BSDP", {}, kOld, {}, 0), kOld, nullptr, Bytes{'k', 'e', 'p', 't'});
  EXPECT_EQ(applied.status.level, InstallerStatus::kSuccess);
  EXPECT_EQ(applied.output, (Bytes{'k', 'e', 'p', 't'}));
}

TEST(HCUpdate, FailuresNameThePatchAndTheCause) {
  Bytes ogg = Installer::Test::EncodeSine(22050, 1, 4000);
  // 60 bytes are too few for a whole Ogg stream, so the decoder has to fail.
  Bytes brokenOgg(ogg.begin(), ogg.begin() + 60);
  // The wrong file has the same 3000 bytes of length as kOld, so the digest must tell them apart.
  // The unknown type is reported as a little-endian number: "ABCD" is 0x44434241, or 1145258561.
  // The short COPY carries 100 bytes for the 3300 of kNew.
  struct Case {
    const char* name;
    Bytes patch;
    Bytes old;
    std::vector<const char*> parts;  // in this order in the message
  } cases[] = {
      {"difference on the wrong file", DifferencePatch(kOld, kNew), Text(3000, 9),
       {"Data\\File.bin", "(MD5 mismatch: expected 0x", "(PTCApply_BSDiff failed.)", "(HCUpdate::PTCApply)"}},
      {"unknown type ABCD", ChunkedPatch("ABCD", kNew, {}, kNew, uint32_t(kNew.size())), {},
       {"Data\\File.bin", "(Unknown patch type: 1145258561.)", "(HCUpdate::PTCApply)"}},
      {"COPY shorter than the file", ChunkedPatch("COPY", Text(100, 1), {}, kNew, uint32_t(kNew.size())), {},
       {"Data\\File.bin", "(COPY data of 100 bytes for a file of 3300 bytes.)", "(HCUpdate::PTCApply)"}},
      {"CPOG that is no Ogg stream", ChunkedPatch("CPOG", brokenOgg, {}, kNew, 44), {},
       {"Couldn't decompress Ogg data: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Applied applied = Apply(c.patch, c.old);
    EXPECT_EQ(applied.status.level, InstallerStatus::kError);
    EXPECT_EQ(applied.status.action.kind, InstallerStatus::kActionOpen);
    size_t at = 0;
    for (const char* part : c.parts) {
      // Each search starts where the previous part was found, so a part that appears only earlier
      // in the message fails the test.
      at = applied.status.message.find(part, at);
      ASSERT_NE(at, std::string::npos) << part << " in " << applied.status.message;
    }
  }
}

}  // namespace
}  // namespace Corvanta::Installer
