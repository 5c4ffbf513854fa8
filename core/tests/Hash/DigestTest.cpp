// MD5 and SHA-1: the published vectors, and that the way input is fed (splits, empty updates,
// alignment, input ending at an inaccessible page) never changes the digest.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Crypto/Sha1Blocks.h"
#include "Hash/GuardPage.h"

namespace {

using namespace Corvanta::Crypto;

// Both digests behind one face, so every feeding test runs over each.
struct Digester {
  const char* name;
  // Digest length in bytes, 16 or 20; the helpers below reserve room for 20.
  size_t size;
  // The context is passed untyped so that one signature fits both digests. Each function casts it
  // back to its own type, so a context must go only to the Digester that initialised it.
  void (*init)(void* context);
  void (*update)(void* context, const void* bytes, size_t count);
  void (*finish)(void* context, uint8_t* digest);
  void (*oneShot)(uint8_t* digest, const void* bytes, size_t count);
};

// Large enough and aligned for either context, so a test can declare one without knowing which
// digest it runs.
union AnyContext {
  Md5Context md5;
  Sha1Context sha1;
};

// Lambdas without captures convert to plain function pointers. They are listed in the order of
// Digester's fields; Md5Digest already has the signature of `oneShot` and needs no wrapper.
const Digester kMd5 = {
    "md5", 16, [](void* c) { Md5Init(static_cast<Md5Context*>(c)); },
    [](void* c, const void* b, size_t n) { Md5Update(static_cast<Md5Context*>(c), b, n); },
    [](void* c, uint8_t* d) { Md5Final(static_cast<Md5Context*>(c), d); }, Md5Digest};
const Digester kSha1 = {
    "sha1", 20, [](void* c) { Sha1Init(static_cast<Sha1Context*>(c)); },
    [](void* c, const void* b, size_t n) { Sha1Update(static_cast<Sha1Context*>(c), b, n); },
    [](void* c, uint8_t* d) { Sha1Final(static_cast<Sha1Context*>(c), d); }, Sha1Digest};
const Digester* const kDigesters[] = {&kMd5, &kSha1};

std::string Hex(const uint8_t* digest, size_t size) {
  // Two digits for each of up to 20 bytes plus the terminator, 41 in all. A longer digest would
  // overrun it.
  char text[2 * 20 + 1];
  DigestToHex(digest, size, text);
  return text;
}

std::string OneShot(const Digester& d, const void* bytes, size_t count) {
  uint8_t digest[20];
  d.oneShot(digest, bytes, count);
  return Hex(digest, d.size);
}

// Feeds the pieces in order, in one context.
std::string Pieces(const Digester& d, const uint8_t* bytes, const std::vector<size_t>& pieces) {
  AnyContext context;
  d.init(&context);
  // Nothing checks the sizes against the input, so the pieces must add up to the message: a
  // smaller sum digests only a prefix, a larger one reads past the end.
  for (size_t n : pieces) {
    d.update(&context, bytes, n);
    bytes += n;
  }
  uint8_t digest[20];
  d.finish(&context, digest);
  return Hex(digest, d.size);
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. The standard
  // fixes this generator's sequence, and the cast keeps the low byte of each number.
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

struct Vector {
  const char* text;
  // How often `text` is repeated to form the message, which keeps long ones short in the table:
  // "1234567890" eight times is 80 bytes.
  size_t repeat;
  const char* md5;
  const char* sha1;
};

// RFC 1321's suite and FIPS 180-1's examples; each digest is checked for every text.
const Vector kVectors[] = {
    {"", 1, "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"a", 1, "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
    {"abc", 1, "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
    {"abcdefghijklmnopqrstuvwxyz", 1, "c3fcd3d76192e4007dfb496cca67e13b",
     "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 1, "d174ab98d277d9f5a5611c2c9f419d9f",
     "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
    {"1234567890", 8, "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1, "8215ef0796a20bcaaae116d3876c664a",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"a", 1000000, "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

TEST(HashDigest, PublishedVectors) {
  for (const auto& v : kVectors) {
    std::string message;
    for (size_t i = 0; i < v.repeat; ++i) message += v.text;
    // Cut to 80 characters so that a failure does not print the message of a million letters.
    SCOPED_TRACE(message.substr(0, 80));
    EXPECT_EQ(OneShot(kMd5, message.data(), message.size()), v.md5);
    EXPECT_EQ(OneShot(kSha1, message.data(), message.size()), v.sha1);
    // The same message one repetition at a time, as a caller streaming it would feed it.
    const std::vector<size_t> pieces(v.repeat, std::strlen(v.text));
    const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
    // For that longest message this means a million updates of one byte each; for the empty text
    // it means one update of zero bytes.
    EXPECT_EQ(Pieces(kMd5, bytes, pieces), v.md5);
    EXPECT_EQ(Pieces(kSha1, bytes, pieces), v.sha1);
  }
}

TEST(HashDigest, SplitFeedingMatchesOneShot) {
  const std::vector<uint8_t> data = RandomBytes(1000, 1);
  std::mt19937 random(2);
  // Padding adds a 0x80 byte and an 8-byte count, so 55 is the longest message that fits one
  // 64-byte block (55 + 1 + 8 = 64) and 56 needs a second. 119 and 120 are the same edge one block
  // later, and the others sit around the block ends at 64 and 128.
  const size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 200, 1000};
  for (const Digester* d : kDigesters) {
    for (size_t length : lengths) {
      SCOPED_TRACE(::testing::Message() << d->name << " length " << length);
      const std::string expected = OneShot(*d, data.data(), length);
      for (int round = 0; round < 40; ++round) {
        std::vector<size_t> pieces;
        for (size_t left = length; left != 0;) {
          // Mostly short pieces around block edges, some empty, some long.
          size_t n = random() % 4 == 0 ? random() % 200 : random() % 66;
          // Keeps the sum of the pieces exactly at `length`. A draw of 0 leaves `left` unchanged
          // and adds an empty update; length 0 itself gives no update at all.
          n = std::min(n, left);
          pieces.push_back(n);
          left -= n;
        }
        ASSERT_EQ(Pieces(*d, data.data(), pieces), expected);
      }
    }
    const std::string whole = OneShot(*d, data.data(), 128);
    // 63 bytes leave the buffer one short, the next byte completes the block, and the last 64
    // arrive with the buffer empty.
    EXPECT_EQ(Pieces(*d, data.data(), {63, 1, 64}), whole) << d->name;
    EXPECT_EQ(Pieces(*d, data.data(), {1, 63, 0, 64}), whole) << d->name;
    // 127 bytes are one block and 63 buffered bytes; the single byte after the empty update
    // completes the second block.
    EXPECT_EQ(Pieces(*d, data.data(), {0, 127, 0, 1, 0}), whole) << d->name;
  }
}

TEST(HashDigest, EmptyUpdateChangesNothing) {
  const std::vector<uint8_t> data = RandomBytes(70, 3);
  for (const Digester* d : kDigesters) {
    // The context is tried when fresh, with 5 bytes buffered, right after a whole block, and with
    // 6 bytes buffered after a block.
    for (size_t fed : {size_t(0), size_t(5), size_t(64), size_t(70)}) {
      AnyContext context, before;
      // The comparison covers the whole union, including bytes the digest in use may not write, so
      // they get a known value first.
      std::memset(&context, 0, sizeof context);
      d->init(&context);
      d->update(&context, data.data(), fed);
      std::memcpy(&before, &context, sizeof context);
      // A null pointer is allowed as long as the count is 0.
      d->update(&context, nullptr, 0);
      d->update(&context, data.data(), 0);
      EXPECT_EQ(std::memcmp(&before, &context, sizeof context), 0) << d->name << " after " << fed;
    }
  }
}

TEST(HashDigest, SameDigestForEveryAlignmentAndAtAGuardPage) {
  const std::vector<uint8_t> data = RandomBytes(300, 4);
  GuardPage guard;
  ASSERT_TRUE(guard.Ready());
  // Room for 300 bytes at the largest offset, 7. The fixed alignment makes `offset` the real
  // misalignment.
  alignas(16) uint8_t shifted[320];
  for (const Digester* d : kDigesters) {
    // Takes each length up to 140, past the first two block ends, then goes in steps of 23 up to
    // 278 to save time.
    for (size_t n = 0; n <= data.size(); n += (n < 140 ? 1 : 23)) {
      const std::string expected = OneShot(*d, data.data(), n);
      for (size_t offset = 0; offset < 8; ++offset) {
        std::memcpy(shifted + offset, data.data(), n);
        ASSERT_EQ(OneShot(*d, shifted + offset, n), expected) << d->name << " length " << n << " offset " << offset;
        ASSERT_EQ(Pieces(*d, shifted + offset, {n / 3, n - n / 3}), expected) << d->name << " length " << n;
      }
      // The copy ends right at the inaccessible page, so reading even one byte too many crashes
      // instead of passing unnoticed.
      ASSERT_EQ(OneShot(*d, guard.Place(data.data(), n), n), expected) << d->name << " length " << n;
      // The odd bytes go first, so the whole blocks arrive while the buffer is partly full: 278
      // splits into 22 and 256.
      ASSERT_EQ(Pieces(*d, guard.Place(data.data(), n), {n % 64, n - n % 64}), expected) << d->name << " length " << n;
    }
  }
}

// The padded one-block message "abc", as both standards lay it out (bit count 24 little- or big-endian).
std::vector<uint8_t> PaddedAbc(bool bigEndianCount) {
  std::vector<uint8_t> block(64, 0);
  std::memcpy(block.data(), "abc", 3);
  block[3] = 0x80;
  // The count fills bytes 56 to 63. Its value, 3 * 8 = 24, fits one byte, which is the first of
  // the field in MD5 and the last in SHA-1.
  block[bigEndianCount ? 63 : 56] = 24;
  return block;
}

TEST(HashDigest, TransformIsOneCompression) {
  Md5Context md5;
  Md5Init(&md5);
  // The block is padded by hand and no final step runs, so the state after this one call already
  // is the digest of "abc".
  Md5Transform(&md5, PaddedAbc(false).data());
  uint8_t digest[20];
  // MD5 writes its state words little-endian, SHA-1 big-endian; the wrong order would scramble
  // each group of four bytes.
  for (int i = 0; i < 4; ++i) Corvanta::ByteOrder::StoreLe32(digest + 4 * i, md5.state[i]);
  EXPECT_EQ(Hex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");

  Sha1Context sha1;
  Sha1Init(&sha1);
  Sha1Transform(sha1.state, PaddedAbc(true).data());
  for (int i = 0; i < 5; ++i) Corvanta::ByteOrder::StoreBe32(digest + 4 * i, sha1.state[i]);
  EXPECT_EQ(Hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// A bit count past 2^32 must carry into MD5's high word and reach the padding.
TEST(HashDigest, Md5BitCountCarriesIntoTheHighWord) {
  const std::vector<uint8_t> data = RandomBytes(64, 5);
  Md5Context context;
  Md5Init(&context);
  // Set by hand because reaching it honestly would take almost 512 MiB of input. The 64 bytes fed
  // next add 512 bits, so the low word wraps to 0 and carries 1.
  context.count[0] = 0xFFFFFE00u;  // 2^32 - 512 bits: a whole number of blocks, buffer empty
  Md5Update(&context, data.data(), 64);
  EXPECT_EQ(context.count[0], 0u);
  EXPECT_EQ(context.count[1], 1u);

  // Copied before Md5Final, which would otherwise have worked on the context already. With the
  // buffer empty, the padding is one block of its own, and running it through Md5Transform gives
  // the expected state.
  Md5Context expected = context;
  std::vector<uint8_t> padding(64, 0);
  padding[0] = 0x80;
  padding[60] = 1;  // little-endian 2^32 at bytes 56..63
  Md5Transform(&expected, padding.data());
  uint8_t digest[16];
  Md5Final(&context, digest);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Corvanta::ByteOrder::LoadLe32(digest + 4 * i), expected.state[i]);
}

TEST(HashDigest, Sha1HardwareAndPortableAgree) {
  if (!Sha1HardwareAvailable()) GTEST_SKIP() << "no SHA instructions on this processor";
  // The 8 spare bytes leave room for the shifted start: 39 blocks at offset 7 end at byte 2,503 of
  // 2,568.
  const std::vector<uint8_t> data = RandomBytes(64 * 40 + 8, 6);
  std::mt19937 random(7);
  for (size_t blocks = 0; blocks <= 40; ++blocks) {
    uint32_t portable[5], hardware[5];
    // Both versions start from the same random state, so they are compared on more than the
    // standard starting values.
    for (auto& w : portable) w = random();
    std::memcpy(hardware, portable, sizeof portable);
    const size_t offset = blocks % 8;  // unaligned blocks too
    Sha1BlocksPortable(portable, data.data() + offset, blocks);
    Sha1BlocksHardware(hardware, data.data() + offset, blocks);
    ASSERT_EQ(std::memcmp(portable, hardware, sizeof portable), 0) << blocks;
  }
}

TEST(HashDigest, DigestToHexIsLowerCaseAndTerminated) {
  const uint8_t digest[] = {0x00, 0x0F, 0xA0, 0xFF};
  char text[16];
  // Filled with 'x' so that a missing terminator shows up as extra characters.
  std::memset(text, 'x', sizeof text);
  DigestToHex(digest, 4, text);
  EXPECT_STREQ(text, "000fa0ff");
  // With no bytes to write, the terminator must still go to the front and hide the text of the
  // call before.
  DigestToHex(digest, 0, text);
  EXPECT_STREQ(text, "");
}

}  // namespace
