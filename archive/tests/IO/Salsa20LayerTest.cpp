// Enciphered files against a Salsa20 written here from the cipher's published description
// (quarter-round, 20 rounds, little-endian words), checked first against published values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Test/TempDir.h"
#include "IO/IOStack.h"
#include "IO/IOTestLayers.h"

namespace V = System_Varko;
using Corvanta::Test::TempDir;
using namespace IOTest;

namespace {

// ---- the reference cipher

uint32_t Rotate(uint32_t a, int b) { return (a << b) | (a >> (32 - b)); }

// Works in place, and each step uses the word changed just before it, so the order matters. From
// (1, 0, 0, 0), y1 becomes 1 rotated by 7 = 0x80, y2 becomes 0x81 rotated by 9 = 0x10200, y3
// becomes 0x10280 rotated by 13 = 0x20500000, and y0 is changed last.
void QuarterRound(uint32_t& y0, uint32_t& y1, uint32_t& y2, uint32_t& y3) {
  y1 ^= Rotate(y0 + y3, 7);
  y2 ^= Rotate(y1 + y0, 9);
  y3 ^= Rotate(y2 + y1, 13);
  y0 ^= Rotate(y3 + y2, 18);
}

// The top byte is widened first, because as a promoted int a value of 0x80 or more would be
// shifted into the sign bit.
uint32_t Little(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Block `counter` of the keystream for a 16- or 32-byte key and an 8-byte nonce.
void KeystreamBlock(const Bytes& key, const uint8_t nonce[8], uint64_t counter, uint8_t out[64]) {
  const char* constant = key.size() == 32 ? "expand 32-byte k" : "expand 16-byte k";
  const uint8_t* k1 = key.data();
  // A 16-byte key fills both key positions; a 32-byte key supplies a different half to each. Any
  // size other than 32 takes the 16-byte path, so the key must hold at least 16 bytes.
  const uint8_t* k2 = key.size() == 32 ? key.data() + 16 : key.data();
  auto c = reinterpret_cast<const uint8_t*>(constant);
  // The constant sits on the diagonal (words 0, 5, 10, 15), the key in words 1 to 4 and 11 to 14,
  // the nonce in 6 and 7, and the block counter in 8 and 9, low half first.
  const uint32_t input[16] = {Little(c),          Little(k1),          Little(k1 + 4),     Little(k1 + 8),
                              Little(k1 + 12),    Little(c + 4),       Little(nonce),      Little(nonce + 4),
                              uint32_t(counter),  uint32_t(counter >> 32), Little(c + 8),  Little(k2),
                              Little(k2 + 4),     Little(k2 + 8),      Little(k2 + 12),    Little(c + 12)};
  uint32_t x[16];
  std::memcpy(x, input, sizeof x);
  // One pass is a column round followed by a row round, so ten passes make the 20 rounds.
  for (int round = 0; round < 20; round += 2) {
    QuarterRound(x[0], x[4], x[8], x[12]);  // columns
    QuarterRound(x[5], x[9], x[13], x[1]);
    QuarterRound(x[10], x[14], x[2], x[6]);
    QuarterRound(x[15], x[3], x[7], x[11]);
    QuarterRound(x[0], x[1], x[2], x[3]);  // rows
    QuarterRound(x[5], x[6], x[7], x[4]);
    QuarterRound(x[10], x[11], x[8], x[9]);
    QuarterRound(x[15], x[12], x[13], x[14]);
  }
  for (int i = 0; i < 16; ++i) {
    // The untouched input is added back, which is why the mixing runs on a copy. Without this
    // addition the rounds could be undone from the output.
    const uint32_t word = x[i] + input[i];
    for (int b = 0; b < 4; ++b) out[4 * i + b] = uint8_t(word >> (8 * b));
  }
}

// The bytes XORed with the keystream from stream position `position` on.
Bytes Encipher(const Bytes& key, const uint8_t nonce[8], const Bytes& bytes, uint64_t position = 0) {
  // XOR is its own inverse, so the same call also deciphers.
  Bytes out(bytes.size());
  uint8_t block[64];
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint64_t at = position + i;
    // A new block is needed at the first byte and at each multiple of 64. Starting at position 63
    // for 70 bytes uses the last byte of block 0, the whole of block 1 and the first 5 bytes of
    // block 2.
    if (i == 0 || at % 64 == 0) KeystreamBlock(key, nonce, at / 64, block);
    out[i] = bytes[i] ^ block[at % 64];
  }
  return out;
}

Bytes FromHex(const char* hex) {
  Bytes bytes;
  // Stops at the end of the string; an odd last digit is dropped.
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) bytes.push_back(uint8_t(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return bytes;
}

TEST(Salsa20Reference, MatchesPublishedValues) {
  struct Round {
    uint32_t in[4], out[4];
  } rounds[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{1, 0, 0, 0}, {0x08008145, 0x00000080, 0x00010200, 0x20500000}},
      {{0, 1, 0, 0}, {0x88000100, 0x00000001, 0x00000200, 0x00402000}},
  };
  for (const Round& r : rounds) {
    uint32_t y[4] = {r.in[0], r.in[1], r.in[2], r.in[3]};
    QuarterRound(y[0], y[1], y[2], y[3]);
    // Compared as byte vectors, since comparing the arrays themselves would compare addresses.
    EXPECT_EQ(Bytes(reinterpret_cast<uint8_t*>(y), reinterpret_cast<uint8_t*>(y) + 16),
              Bytes(reinterpret_cast<const uint8_t*>(r.out), reinterpret_cast<const uint8_t*>(r.out) + 16));
  }
  // The first keystream bytes for the key 0x80 0x00 ... and a zero nonce.
  const uint8_t zeroNonce[8] = {};
  Bytes key16(16, 0), key32(32, 0);
  key16[0] = key32[0] = 0x80;
  // Enciphering zeros yields the keystream itself.
  EXPECT_EQ(Encipher(key16, zeroNonce, Bytes(16)), FromHex("4DFA5E481DA23EA09A31022050859936"));
  EXPECT_EQ(Encipher(key32, zeroNonce, Bytes(16)), FromHex("E3BE8FDD8BECA2E3EA8EF9475B29A6E7"));
}

// ---- the layer

const uint8_t kNonce[8] = {'7', 'b', '3', 'e', '9', 'c', '1', '5'};
constexpr uint32_t kReadMode = Corvanta::File::kModeReadExisting | Corvanta::File::kModeReadNoLock;
constexpr uint32_t kCreateMode = Corvanta::File::kModeCreate | Corvanta::File::kModeRead | Corvanta::File::kModeWrite;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes FileBytes(const std::string& path) {
  const std::string text = TempDir::ReadFile(path);
  return Bytes(text.begin(), text.end());
}
Bytes Slice(const Bytes& bytes, size_t from, size_t count) { return Bytes(bytes.begin() + from, bytes.begin() + from + count); }

class Salsa20Layer : public ::testing::TestWithParam<size_t> {
 protected:
  // The fixed seed gives the same key at each call, so the reference cipher and the opened file
  // agree on it.
  Bytes Key() const { return Pattern(GetParam(), 99); }
  ArchiveFileHandle* OpenKeyed(const std::string& path, uint32_t mode) {
    ArchiveFileHandle* cell = nullptr;
    const Bytes key = Key();
    // A failed open is recorded here without leaving the function, because a fatal assertion
    // cannot be used where a value is returned. Callers check the result for null before using it.
    EXPECT_TRUE(V::OpenKeyedFileIO(path.c_str(), mode, key.data(), int32_t(key.size()), &cell));
    return cell;
  }
  TempDir temp;
};

TEST_P(Salsa20Layer, ReadsDecipherInAnyOrder) {
  const Bytes plain = Pattern(10000, 5);
  // The stored file comes from the reference cipher, so a read matches only if the layer uses the
  // same key, nonce and block numbering.
  const std::string path = temp.WriteFile("archive", Text(Encipher(Key(), kNonce, plain)));
  ArchiveFileHandle* cell = OpenKeyed(path, kReadMode);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(ReadAll(cell->io, 100, 100), Slice(plain, 100, 100));
  // Going back to the start after reading at 100 shows that the keystream is found from the offset
  // and not carried on from the previous read.
  EXPECT_EQ(ReadAll(cell->io, 0, 100), Slice(plain, 0, 100));
  EXPECT_EQ(ReadAll(cell->io, 63, 70), Slice(plain, 63, 70));  // across keystream blocks
  EXPECT_EQ(ReadAll(cell->io, 0, 10000), plain);               // more than fits the scratch on the stack
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
}

TEST_P(Salsa20Layer, WritesEncipherByFilePosition) {
  const Bytes plain = Pattern(9000, 6);
  const Bytes stored = Encipher(Key(), kNonce, plain);
  struct Case {
    const char* name;
    // In each case the pieces cover bytes 0 to 8999 exactly once, so the finished file must be the
    // same whatever the split or order.
    std::vector<std::pair<size_t, size_t>> pieces;  // offset, length
  } cases[] = {
      {"at once", {{0, 9000}}},
      {"in pieces from the start", {{0, 1}, {1, 4999}, {5000, 4000}}},
      {"out of order", {{5000, 4000}, {0, 100}, {100, 4900}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp.Join(c.name);
    ArchiveFileHandle* cell = OpenKeyed(path, kCreateMode);
    ASSERT_NE(cell, nullptr);
    for (auto [offset, length] : c.pieces) EXPECT_TRUE(Write(cell->io, offset, plain.data() + offset, uint32_t(length)));
    // This round trip alone would also pass with a wrong but consistent keystream; the comparison
    // of the raw file after the release rules that out.
    EXPECT_EQ(ReadAll(cell->io, 0, 9000), plain);
    EXPECT_TRUE(V::ReleaseIOHandle(&cell));
    EXPECT_EQ(FileBytes(path), stored);
  }
}

TEST_P(Salsa20Layer, KeystreamFollowsTheFilePositionAfterABaseOffset) {
  // A user-data area before the archive: the file is enciphered as a whole from its first byte.
  const Bytes plain = Pattern(2048, 8);
  const std::string path = temp.WriteFile("archive", Text(Encipher(Key(), kNonce, plain)));
  ArchiveFileHandle* cell = OpenKeyed(path, kReadMode | Corvanta::File::kModeWrite);
  ASSERT_NE(cell, nullptr);
  cell->io->baseOffset = 512;
  // Offset 0 of the handle is now byte 512 of the file, which is the first byte of keystream block
  // 8.
  EXPECT_EQ(ReadAll(cell->io, 0, 100), Slice(plain, 512, 100));
  // Offset 1000 lands on file byte 1512, which is byte 40 of keystream block 23. Were the
  // keystream taken from position 1000 instead, the stored bytes would change and the last
  // comparison would fail.
  EXPECT_TRUE(Write(cell->io, 1000, Slice(plain, 1512, 200)));  // rewrites the same bytes
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
  EXPECT_EQ(FileBytes(path), Encipher(Key(), kNonce, plain));
}

INSTANTIATE_TEST_SUITE_P(Keys, Salsa20Layer, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // Names the two runs Key16 and Key32.
                           return "Key" + std::to_string(info.param);
                         });

TEST(Salsa20Keys, EmptyKeyReadsStoredBytesAndARefusedKeyFailsTheOpen) {
  TempDir temp;
  const Bytes stored = Pattern(300, 4);
  const std::string path = temp.WriteFile("plain", Text(stored));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(V::OpenKeyedFileIO(path.c_str(), kReadMode, nullptr, 0, &cell));
  // With no key the cipher layer is still part of the stack, so the bytes pass through it
  // unchanged.
  EXPECT_EQ(cell->io->stack, V::GetIOStack(V::kLayerDisk | V::kLayerSalsa20 | V::kLayerLock));
  EXPECT_EQ(ReadAll(cell->io, 0, 300), stored);
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));

  const Bytes key24 = Pattern(24);
  // Cleared first so that an error left by earlier code cannot satisfy the check below.
  Corvanta::Error::SetLastError(0);
  // 24 bytes is neither of the two key sizes used above, and the open must fail without handing
  // out a handle.
  EXPECT_FALSE(V::OpenKeyedFileIO(path.c_str(), kReadMode, key24.data(), 24, &cell));
  EXPECT_EQ(cell, nullptr);
  EXPECT_EQ(Corvanta::Error::GetLastError(), Corvanta::Error::kArchiveCipherKey);
  // Fatal if null, because the following checks dereference the record.
  ASSERT_NE(Corvanta::Error::GetRecords(), nullptr);
  EXPECT_STREQ(Corvanta::Error::GetRecords()->text, "Salsa20 SetKeyWithIV exception");
  EXPECT_EQ(Corvanta::Error::GetRecords()->category, uint32_t(Corvanta::Error::kCategoryFile));
}

}  // namespace
