// The strong-signature check: archives written by the library, signed by Crypto++ with key pairs
// made at run time, then damaged, cut, extended or checked with unusable keys; archives that are
// not checked; the built-in key setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "Archive/Errors.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/Test/TestSigner.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Test/TempDir.h"
#include "Files/FileFixtures.h"
#include "Open/ArchiveFiles.h"
#include "Signature/VerificationKey.h"
#include "TestData.h"

namespace {

using ArchiveTest::Kind;
using SignatureTest::Bytes;
using SignatureTest::KeyPair;

constexpr const char* kNotAuthenticated = "SFileAuthenticateArchiveEx - SFILE_ERROR_NOT_AUTHENTICATED";

// An archive file as the library wrote it, and where its archive lies in it.
struct Image {
  // After Make the bytes stop exactly at `end`, so whatever is appended starts where the check
  // looks for the signature block.
  Bytes bytes;
  uint64_t headerOffset = 0;
  uint64_t end = 0;  // header offset + archive size
};

struct Outcome {
  bool ok = false;
  // 99 matches none of the expected results, so a check that leaves the result unwritten fails
  // every Expect function below.
  uint32_t result = 99;
  uint32_t lastError = 0;
  std::string record;  // the text of the record the check pushed, if it pushed one
  uint32_t recordCode = 0;
  uint32_t recordCategory = 0;
};

// Tests build an archive with Make, append a signature block with Signed, alter the bytes and pass
// them to Check, which writes them to a new file, opens it and returns everything the call
// reported. The Expect functions then compare the whole outcome, including that no error or record
// appears where none belongs. One 1024-bit key (a 128-byte modulus) serves the whole suite, as
// tests only read it.
class SignatureCheck : public Corvanta::Test::TempDirTest {
 protected:
  // Ownership passes to the raw static pointer; TearDownTestSuite deletes it.
  static void SetUpTestSuite() { key_ = SignatureTest::MakeKey(1024, 1).release(); }
  static void TearDownTestSuite() { delete key_; }
  // The verification key is a setting of the whole process, so a key set by one test would
  // otherwise still apply in the next, even when the test stopped at a failed assertion.
  void TearDown() override { Corvanta::Varko::ResetArchiveVerificationKey(); }

  static const KeyPair& Key() { return *key_; }

  // Three files, one of them stored as it is so that its bytes can be found in the image.
  Image Make(uint32_t userDataSize = 0, bool extendedHeader = false) {
    const std::string path = temp.Join("made" + std::to_string(++files_) + ".vrk");
    ArchiveFileHandle* file = nullptr;
    EXPECT_TRUE(System_Varko::OpenDiskFileIO(path.c_str(), System_Varko::kOpenFileRead, &file));
    SFileCreateParams params;
    SFileInitCreateParams(&params);
    params.forceExtendedHeader = extendedHeader;
    ArchiveHandle handle = 0;
    EXPECT_TRUE(SFileCreateArchive(file, path.c_str(), 0, userDataSize, &handle, &params));
    // The test drops its own handle at once; the writes below go through the archive handle.
    EXPECT_TRUE(System_Varko::ReleaseIOHandle(&file));
    // Flags of 0 store the bytes unchanged, which lets StoredAt find them in the image.
    EXPECT_TRUE(FilesTest::WriteWhole(handle, "Data\\stored.txt", stored_, 0));
    EXPECT_TRUE(FilesTest::WriteWhole(handle, "Data\\noise.bin", ArchiveTest::Make(Kind::Random, 9000, 2),
                                      kFileCompress));
    EXPECT_TRUE(FilesTest::WriteWhole(handle, "top.txt", ArchiveTest::Make(Kind::Text, 300, 3), kFileCompress));
    // Changes count as unwritten until the archive is closed. The positions are then taken from a
    // fresh open, so they describe the file on disk.
    EXPECT_TRUE(SFileCloseArchive(handle));

    Image image;
    EXPECT_TRUE(SFileOpenArchive(path.c_str(), 0, 0, &handle));
    // If the open fails, offset and end stay 0 and the image is cut to nothing, so the tests fail
    // later instead of using a wrong position.
    if (handle) {
      const Corvanta::Varko::Archive* archive = ArchiveFiles::ArchiveOf(handle);
      image.headerOffset = archive->headerOffset;
      image.end = archive->headerOffset + archive->header.archiveSize64;
      EXPECT_TRUE(SFileCloseArchive(handle));
    }
    image.bytes = ArchiveFiles::Read(path);
    EXPECT_LE(image.end, image.bytes.size());
    // Anything in the file beyond the archive's end would push the signature block away from the
    // place where it is looked for. The check above matters because resize would fill a file that
    // is too short with zeros.
    image.bytes.resize(image.end);
    return image;
  }

  // The signed message runs from the archive header to the archive's end, followed by the extra
  // text without its terminating zero. User data in front of the header is not part of it, and a
  // null extra text gives the same message as an empty one.
  static Bytes Message(const Image& image, const char* extra) {
    Bytes message(image.bytes.begin() + image.headerOffset, image.bytes.begin() + image.end);
    if (extra) message.insert(message.end(), extra, extra + std::strlen(extra));
    return message;
  }

  // The image followed by its signature block.
  static Bytes Signed(const Image& image, const KeyPair& key, const char* extra = nullptr) {
    Bytes file = image.bytes;
    const Bytes block = SignatureTest::SignatureBlock(key, Message(image, extra));
    file.insert(file.end(), block.begin(), block.end());
    return file;
  }

  // Where the stored file's bytes lie in the image.
  size_t StoredAt(const Bytes& file) const {
    // 5000 random bytes will not occur twice by chance, so the first match is the stored file.
    // Without a match the expectation fails and the file's size is returned, which is no valid
    // index.
    auto found = std::search(file.begin(), file.end(), stored_.begin(), stored_.end());
    EXPECT_NE(found, file.end());
    return size_t(found - file.begin());
  }

  // Calls the check on an open handle and gathers all it reports. An empty modulus or exponent is
  // passed as null with length 0; when both are empty, the key set for the process is used.
  Outcome CheckHandle(ArchiveHandle handle, const Bytes& modulus, const Bytes& exponent, const char* extra) {
    Outcome outcome;
    // Cleared first, so that an error left by opening the archive is not taken for one from the
    // check.
    Corvanta::Varko::SetLastError(0);
    const int32_t before = ArchiveTest::NewestIndex();
    outcome.ok = SFileAuthenticateArchiveEx(handle, &outcome.result, modulus.empty() ? nullptr : modulus.data(),
                                            uint32_t(modulus.size()), exponent.empty() ? nullptr : exponent.data(),
                                            uint32_t(exponent.size()), extra);
    // Read straight after the call, before anything else can change it.
    outcome.lastError = SFileGetLastError();
    // The record is copied only if the newest index moved; otherwise an older record would look
    // like this check's own.
    if (ArchiveTest::NewestIndex() != before) {
      const ArchiveTest::LastRecord record = ArchiveTest::Newest();
      outcome.record = record.text;
      outcome.recordCode = record.code;
      outcome.recordCategory = record.category;
    }
    return outcome;
  }

  // Opens the file as an archive and checks it.
  Outcome Check(const Bytes& file, const Bytes& modulus, const Bytes& exponent, const char* extra = nullptr) {
    const std::string path = ArchiveFiles::Write(temp, "checked" + std::to_string(++files_) + ".vrk", file);
    ArchiveHandle handle = 0;
    EXPECT_TRUE(SFileOpenArchive(path.c_str(), 0, 0, &handle)) << "the changed archive no longer opens";
    // The default outcome, with result 99, satisfies none of the Expect functions.
    if (!handle) return {};
    Outcome outcome = CheckHandle(handle, modulus, exponent, extra);
    EXPECT_TRUE(SFileCloseArchive(handle));
    return outcome;
  }
  // Checks with the suite's key; the other overload is for tests that bring their own.
  Outcome Check(const Bytes& file, const char* extra = nullptr) {
    return Check(file, Key().modulus, Key().exponent, extra);
  }

  static void ExpectAuthenticated(const Outcome& outcome) {
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.result, kAuthenticateAuthenticated);
    EXPECT_EQ(outcome.lastError, 0u);
    EXPECT_EQ(outcome.record, "");
  }
  // A signature that does not match sets the last error and pushes one record carrying the same
  // code, so both are compared.
  static void ExpectNotAuthenticated(const Outcome& outcome) {
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.result, kAuthenticateFailed);
    EXPECT_EQ(outcome.lastError, SFILE_ERROR_NOT_AUTHENTICATED);
    EXPECT_EQ(outcome.record, kNotAuthenticated);
    EXPECT_EQ(outcome.recordCode, SFILE_ERROR_NOT_AUTHENTICATED);
    EXPECT_EQ(outcome.recordCategory, uint32_t(Corvanta::Error::kCategoryArchive));
  }
  // The result is the same as for a wrong signature; only the last error and the record's text
  // tell that the key was refused. The text is searched, not compared whole, because it says more
  // than this phrase.
  static void ExpectUnusableKey(const Outcome& outcome) {
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.result, kAuthenticateFailed);
    EXPECT_EQ(outcome.lastError, SFILE_ERROR_INVALID_PARAMETER);
    EXPECT_NE(outcome.record.find("unusable public key"), std::string::npos) << outcome.record;
  }
  // An archive that cannot be checked also returns false but leaves no error and no record, so
  // callers have to read the result to tell it from a failed check.
  static void ExpectNotChecked(const Outcome& outcome) {
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.result, kAuthenticateNotChecked);
    EXPECT_EQ(outcome.lastError, 0u);
    EXPECT_EQ(outcome.record, "");
  }

  // A fixed seed gives the same content in every test, so the bytes written by Make are the ones
  // StoredAt searches for.
  const Bytes stored_ = ArchiveTest::Make(Kind::Random, 5000, 1);

 private:
  static KeyPair* key_;
  // Make and Check share this counter, so no file in the temporary folder is written twice within
  // a test.
  int files_ = 0;
};

KeyPair* SignatureCheck::key_ = nullptr;

TEST_F(SignatureCheck, ValidSignaturesAuthenticate) {
  struct Case {
    const char* name;
    uint32_t userDataSize;
    bool extendedHeader;
    const char* extra;
    size_t bytesAfter;      // appended after the signature block
    bool changedUserData;   // a byte in front of the header changed after signing
  } cases[] = {
      {"plain", 0, false, nullptr, 0, false},
      {"extended header", 0, true, nullptr, 0, false},
      {"extra text", 0, false, "Corvanta demo 1.0", 0, false},
      {"empty extra text", 0, false, "", 0, false},
      {"user data in front", 700, false, nullptr, 0, false},
      {"changed user data", 700, true, nullptr, 0, true},
      {"bytes after the block", 0, false, nullptr, 333, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = Make(c.userDataSize, c.extendedHeader);
    // Makes sure the layout is the one the case describes: user data moves the header away from
    // the start of the file, and without it the header lies at 0.
    ASSERT_EQ(image.headerOffset > 0, c.userDataSize > 0);
    Bytes file = Signed(image, Key(), c.extra);
    // The block is read at the archive's end with a length given by the modulus, so bytes behind
    // it do not matter.
    file.insert(file.end(), c.bytesAfter, 0x5A);
    // Changes a byte of the user data behind its own header. It lies in front of the archive
    // header, outside the signed message, so the signature still holds.
    if (c.changedUserData) file[Corvanta::Varko::kUserDataHeaderSize + 5] ^= 0xFF;
    ExpectAuthenticated(Check(file, c.extra));
  }
}

TEST_F(SignatureCheck, AnyChangedSignedByteFails) {
  const Image image = Make();
  const Bytes good = Signed(image, Key(), "v1");
  // After the archive come the 4-byte tag and the signature, so `end` is the tag's first byte and
  // end + 4 + 17 is byte 17 of the signature, counted from 0. The last two cases leave the file
  // alone and change only the extra text.
  struct Case {
    const char* name;
    size_t flipped;     // the byte changed; SIZE_MAX: none
    const char* extra;  // checked with this extra text
  } cases[] = {
      {"header", size_t(image.headerOffset + 14), "v1"},  // the sector shift: the archive still opens
      {"file data", StoredAt(good) + 1234, "v1"},
      {"last archive byte", size_t(image.end - 1), "v1"},
      {"tag", size_t(image.end), "v1"},
      {"signature", size_t(image.end + 4 + 17), "v1"},
      {"other extra text", SIZE_MAX, "v2"},
      {"no extra text", SIZE_MAX, nullptr},
  };
  // The untouched file has to pass first; only then does each failure below come from its one
  // change.
  ExpectAuthenticated(Check(good, "v1"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = good;
    // A single flipped bit must be enough.
    if (c.flipped != SIZE_MAX) file[c.flipped] ^= 0x01;
    ExpectNotAuthenticated(Check(file, c.extra));
  }
}

TEST_F(SignatureCheck, AMissingOrMisplacedBlockFails) {
  const Image image = Make();
  const Bytes good = Signed(image, Key());
  const auto other = SignatureTest::MakeKey(1280, 2);  // a block 32 bytes longer
  Bytes late = image.bytes;
  late.push_back(0);
  // The tag and the signature together: 4 + 128 = 132 bytes for the suite's key. Checking the same
  // file with the 1280-bit key calls for 4 + 160 = 164, more than the file has left.
  const Bytes block(good.begin() + image.end, good.end());
  late.insert(late.end(), block.begin(), block.end());
  struct Case {
    const char* name;
    Bytes file;
    // A reference, so the key must outlive the table: Key() is static and `other` lives until the
    // test ends.
    const KeyPair& key;
  } cases[] = {
      {"nothing after the end", image.bytes, Key()},
      {"a cut block", Bytes(good.begin(), good.end() - 1), Key()},
      {"a block one byte late", late, Key()},
      {"a block for a shorter modulus", good, *other},
      {"a block for a longer modulus", Signed(image, *other), Key()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNotAuthenticated(Check(c.file, c.key.modulus, c.key.exponent));
  }
}

// Archives whose bytes cannot be the signed ones: an end beyond the file (the header claims more
// than is there, by a little or by far), a file that cannot be read.
TEST_F(SignatureCheck, AnArchiveThatIsNotAllThereFails) {
  // The content need not be a real archive: the check runs on an archive object held in memory,
  // and the signature covers just these 512 bytes.
  const Bytes content = IOTest::Pattern(512, 5);
  const Bytes block = SignatureTest::SignatureBlock(Key(), content);
  struct Case {
    const char* name;
    uint64_t archiveSize;
    bool failReads;
  } cases[] = {
      {"signed as it is", 512, false},
      {"end past the block", 512 + 600, false},
      {"end far past the file", uint64_t(1) << 62, false},
      {"unreadable", 512, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesTest::TestArchive archive({.writable = false, .headerOffset = 64});
    // Lays the file out by hand: 64 bytes in front, the content up to 576, then the 132-byte
    // block, 708 bytes in all. A claimed size of 512 + 600 puts the end at 1176, beyond the file,
    // and 2^62 puts it far out of reach.
    archive.device.bytes.resize(64);
    archive.device.bytes.insert(archive.device.bytes.end(), content.begin(), content.end());
    archive.device.bytes.insert(archive.device.bytes.end(), block.begin(), block.end());
    archive.device.failReads = c.failReads;
    archive.object->header.archiveSize64 = c.archiveSize;
    const Outcome outcome = CheckHandle(archive.handle, Key().modulus, Key().exponent, nullptr);
    // The first case is the control: it shows that the hand-made layout is right, so the others
    // fail only for their size or their reads.
    if (c.archiveSize == 512 && !c.failReads)
      ExpectAuthenticated(outcome);
    else
      ExpectNotAuthenticated(outcome);
  }
}

TEST_F(SignatureCheck, ArchivesThatCannotBeCheckedAnswerZero) {
  const std::string path = temp.Join("changing.vrk");
  ArchiveFileHandle* file = nullptr;
  ASSERT_TRUE(System_Varko::OpenDiskFileIO(path.c_str(), System_Varko::kOpenFileRead, &file));
  ArchiveHandle changing = 0;
  ASSERT_TRUE(SFileCreateArchive(file, path.c_str(), 0, 0, &changing));
  ASSERT_TRUE(System_Varko::ReleaseIOHandle(&file));
  // The archive stays open after this write, so its changes are not yet in the file when it is
  // checked.
  ASSERT_TRUE(FilesTest::WriteWhole(changing, "Data\\a.txt", stored_, 0));
  ArchiveHandle view = 0;
  // A view has a handle of its own but stands for the same archive, so the unwritten changes rule
  // it out too.
  ASSERT_TRUE(SFileOpenArchiveView(changing, "Data", 0, &view));
  ArchiveHandle directory = 0;
  ASSERT_TRUE(SFileOpenArchive(temp.MakeFolder("folder").c_str(), 0, 0, &directory));
  ArchiveHandle closed = 0;
  ASSERT_TRUE(SFileOpenArchive(temp.MakeFolder("gone").c_str(), 0, 0, &closed));
  // Closed after all the others were opened, and nothing is opened from here on, so its handle
  // cannot have been given to another archive.
  ASSERT_TRUE(SFileCloseArchive(closed));

  struct Case {
    const char* name;
    ArchiveHandle handle;
  } cases[] = {
      {"unwritten changes", changing},
      {"a view of an archive with unwritten changes", view},
      {"a directory archive", directory},
      {"no handle", 0},
      {"the handle of a closed archive", closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNotChecked(CheckHandle(c.handle, Key().modulus, Key().exponent, nullptr));
  }
  // The view is closed before the archive it looks into.
  EXPECT_TRUE(SFileCloseArchive(view));
  EXPECT_TRUE(SFileCloseArchive(directory));
  EXPECT_TRUE(SFileCloseArchive(changing));
}

// The view covers only the Data folder, yet the signature is made over the whole archive, so
// passing shows that the check goes to the archive behind the view.
TEST_F(SignatureCheck, AViewIsCheckedAsItsArchive) {
  const Bytes file = Signed(Make(), Key());
  const std::string path = ArchiveFiles::Write(temp, "viewed.vrk", file);
  ArchiveHandle archive = 0, view = 0;
  ASSERT_TRUE(SFileOpenArchive(path.c_str(), 0, 0, &archive));
  ASSERT_TRUE(SFileOpenArchiveView(archive, "Data", 0, &view));
  ExpectAuthenticated(CheckHandle(view, Key().modulus, Key().exponent, nullptr));
  EXPECT_TRUE(SFileCloseArchive(view));
  EXPECT_TRUE(SFileCloseArchive(archive));
}

// Keys for which s^e mod n is predictable or anyone can sign: refused before any byte is read,
// even where the signature beside them is right for their arithmetic.
TEST_F(SignatureCheck, UnusableKeysNeverAuthenticate) {
  const Image image = Make();
  const Bytes message = Message(image, nullptr);
  // 496 bits are 62 bytes, under the minimum of 64. The signature is correct for this key, so only
  // the key's size can be the reason for the refusal.
  const auto small = SignatureTest::MakeKey(496, 3);  // 62 bytes, signed correctly
  // Puts any chosen value where the signature belongs, with the right tag in front, so that a case
  // can supply a value made to fit its key.
  auto withBlock = [&](const Bytes& value) {
    Bytes file = image.bytes;
    file.insert(file.end(), kSignatureBlockTag, kSignatureBlockTag + 4);
    file.insert(file.end(), value.begin(), value.end());
    return file;
  };
  const size_t length = Key().modulus.size();
  Bytes even = Key().modulus;
  // Numbers are stored lowest byte first, so clearing bit 0 of byte 0 makes the modulus even.
  even[0] &= 0xFE;
  Bytes one(length, 0);
  one[0] = 1;
  Bytes padded = Key().modulus;
  // Zeros at the high end leave the number as it was; only the length given goes over the limit.
  padded.resize(kSignatureMaxModulusBytes + 1, 0);
  // 129 bytes against a modulus of 128, one byte too long.
  Bytes longExponent(length + 1, 0x33);
  // The first three cases have arithmetic that ignores the signer: s^1 is s itself, s^0 is 1 for
  // every s, and modulo 1 everything is 0. The last case shows that an exponent without a modulus
  // does not fall back to the built-in key.
  struct Case {
    const char* name;
    Bytes modulus;
    Bytes exponent;
    Bytes file;
  } cases[] = {
      // s = the expected block itself: s^1 = s.
      {"exponent 1", Key().modulus, {1, 0, 0, 0}, withBlock(SignatureTest::ExpectedBlock(message, length))},
      {"exponent 0", Key().modulus, {0, 0, 0, 0}, withBlock(Bytes(length, 1))},
      {"modulus 1 in full length", one, Key().exponent, withBlock(Bytes(length, 0))},
      {"modulus below 64 bytes", small->modulus, small->exponent, Signed(image, *small)},
      {"even modulus", even, Key().exponent, Signed(image, Key())},
      {"modulus given in too many bytes", padded, Key().exponent, Signed(image, Key())},
      {"exponent longer than the modulus", Key().modulus, longExponent, Signed(image, Key())},
      {"no modulus", {}, Key().exponent, Signed(image, Key())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectUnusableKey(Check(c.file, c.modulus, c.exponent));
  }
}

TEST_F(SignatureCheck, TheBuiltInKeyIsASetting) {
  // 2048 bits give a 256-byte modulus, as long as the built-in one, so the two keys differ in
  // value and not in length.
  const auto key = SignatureTest::MakeKey(2048, 4);
  const Bytes file = Signed(Make(), *key);
  // Passing this for both parts asks for the key in force.
  const Bytes none;
  // The default: the product's key, usable, which did not sign this archive.
  const Corvanta::Varko::VerificationKey builtIn = Corvanta::Varko::BuiltInVerificationKey();
  EXPECT_EQ(builtIn.modulus.size(), 256u);
  // 65537 with the lowest byte first.
  EXPECT_EQ(builtIn.exponent, (Bytes{0x01, 0x00, 0x01, 0x00}));
  // Null means that no fault was found in the key.
  EXPECT_EQ(Corvanta::Varko::VerificationKeyFault(builtIn.modulus.data(), 256, builtIn.exponent.data(), 4), nullptr);
  ExpectNotAuthenticated(Check(file, none, none));
  // The same file passes with its own key, so the failure just before comes from the key and not
  // from the file.
  ExpectAuthenticated(Check(file, key->modulus, key->exponent));

  ASSERT_TRUE(Corvanta::Varko::SetArchiveVerificationKey(key->modulus.data(), uint32_t(key->modulus.size()),
                                                         key->exponent.data(), uint32_t(key->exponent.size())));
  // The same call that failed above now passes, as the key in force has changed.
  ExpectAuthenticated(Check(file, none, none));
  // Half a key is used as given: the built-in exponent (the same value) is not borrowed.
  ExpectUnusableKey(Check(file, key->modulus, none));
  // The other half missing: the modulus that was just set is not filled in either.
  ExpectUnusableKey(Check(file, none, key->exponent));

  // A refused key leaves the one in force.
  const uint8_t exponentOne[4] = {1, 0, 0, 0};
  Corvanta::Varko::SetLastError(0);
  EXPECT_FALSE(Corvanta::Varko::SetArchiveVerificationKey(key->modulus.data(), uint32_t(key->modulus.size()),
                                                          exponentOne, 4));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_PARAMETER);
  // This could not pass if the refused call had stored exponent 1 or dropped the earlier key.
  ExpectAuthenticated(Check(file, none, none));

  Corvanta::Varko::ResetArchiveVerificationKey();
  // Failing again shows that the reset brought the built-in key back.
  ExpectNotAuthenticated(Check(file, none, none));
}

}  // namespace
