// The table cipher, table compression and the name hashes.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "Format/StoreTables.h"
#include "Format/TableCipher.h"
#include "Format/TableCompression.h"
#include "Format/VRKHashString.h"
#include "Format/WordTable.h"
#include "HetBet/HetBet.h"

using namespace Corvanta::Varko;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Random(size_t size, uint32_t seed) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = uint8_t(random());
  return bytes;
}

// Entries of a mostly empty hash table: compressible, as stored tables are.
Bytes TableLike(size_t entries, uint32_t seed) {
  Bytes bytes(entries * 16, 0xFF);
  std::mt19937 random(seed);
  // Every third entry gets eight random bytes, the low byte of its index at byte 12 and zeros
  // elsewhere; the entries between stay 0xFF. The long equal runs are what makes the table shrink.
  for (size_t i = 0; i < entries; i += 3)
    for (size_t k = 0; k < 16; ++k) bytes[i * 16 + k] = k < 8 ? uint8_t(random()) : uint8_t(k == 12 ? i : 0);
  return bytes;
}

TEST(FormatCipher, RoundTripsAndLeavesTheTail) {
  // Sizes 0 to 8 cover blocks without a whole word and each tail length; those around 4096 repeat
  // the tails behind many words.
  for (size_t size : {0, 1, 2, 3, 4, 5, 6, 7, 8, 4093, 4094, 4095, 4096}) {
    SCOPED_TRACE(size);
    const Bytes plain = Random(size, uint32_t(size));
    Bytes data = plain;
    EncipherBlock(data.data(), data.size(), kHashTableKey);
    // The cipher works on whole 32-bit words. Size 4095, for example, has 4092 enciphered bytes
    // and a tail of 3 that must stay plain.
    const size_t words = size / 4 * 4;
    for (size_t i = words; i < size; ++i) EXPECT_EQ(data[i], plain[i]) << "tail byte " << i;
    // Below four bytes there is no word to encipher, and comparing two empty ranges for inequality
    // would fail.
    if (words) {
      EXPECT_NE(Bytes(data.begin(), data.begin() + words), Bytes(plain.begin(), plain.begin() + words));
    }
    DecipherBlock(data.data(), data.size(), kHashTableKey);
    EXPECT_EQ(data, plain);
  }
}

TEST(FormatCipher, KeysAndPositionsChangeTheOutput) {
  // The same word repeated must not encipher to a repeated word, nor alike under both keys.
  Bytes a(64, 0), b(64, 0);
  EncipherBlock(a.data(), a.size(), kHashTableKey);
  EncipherBlock(b.data(), b.size(), kBlockTableKey);
  EXPECT_NE(a, b);
  // The 64 bytes hold 16 words, and a set drops duplicates, so a size of 16 means that no two
  // enciphered words are equal.
  std::set<Bytes> words;
  for (size_t i = 0; i < 64; i += 4) words.insert(Bytes(a.begin() + i, a.begin() + i + 4));
  EXPECT_EQ(words.size(), 16u);
}

TEST(FormatCipher, CompressedTablesRoundTripWithEveryTail) {
  // Compressed sizes are rarely whole words: look for stored tables with tails of 1, 2 and 3 bytes.
  std::set<size_t> tails;
  // The loop ends once all four tail lengths have been seen. If the seeds run out first, the
  // comparison of the tails after the loop fails, so a missing length cannot go unnoticed.
  for (uint32_t seed = 1; seed < 400 && tails.size() < 4; ++seed) {
    const Bytes plain = TableLike(16 + seed % 61, seed);
    Bytes stored;
    ASSERT_TRUE(StoreClassicTable(plain.data(), plain.size(), true, kBlockTableKey, &stored));
    // A result as large as the table would be stored uncompressed and carry no method byte, so the
    // steps below would not apply to it.
    ASSERT_LT(stored.size(), plain.size());
    tails.insert(stored.size() % 4);
    // The table was compressed first and enciphered second, so it is undone in reverse, over the
    // compressed size: using the plain size would run past the buffer.
    DecipherBlock(stored.data(), stored.size(), kBlockTableKey);
    EXPECT_EQ(stored[0], 0x02) << "one zlib step";
    Bytes back(plain.size());
    ASSERT_TRUE(DecompressTable(stored.data(), stored.size(), back.data(), back.size()));
    EXPECT_EQ(back, plain);
  }
  EXPECT_EQ(tails, (std::set<size_t>{0, 1, 2, 3}));
}

// Random bytes do not shrink, so compression is requested but its result is not used. Equal sizes
// are the only sign of this, as no flag is stored beside the table.
TEST(FormatCipher, IncompressibleTablesAreStoredWhole) {
  const Bytes plain = Random(256, 9);
  Bytes stored;
  ASSERT_TRUE(StoreClassicTable(plain.data(), plain.size(), true, kHashTableKey, &stored));
  ASSERT_EQ(stored.size(), plain.size());  // the reader takes it as uncompressed
  DecipherBlock(stored.data(), stored.size(), kHashTableKey);
  EXPECT_EQ(stored, plain);
}

TEST(FormatCipher, DecompressRefusesBlocksOfTheWrongSize) {
  const Bytes plain = TableLike(64, 3);
  Bytes compressed;
  ASSERT_TRUE(CompressTable(plain.data(), plain.size(), &compressed));
  // The case of the expected size being 16 bytes too large relies on a block that expands
  // properly; a block of full size would be taken by another path.
  ASSERT_LT(compressed.size(), plain.size());
  Bytes out(plain.size());
  struct Case {
    const char* name;
    Bytes stored;
    size_t fullSize;
  } cases[] = {
      {"larger than the table", Bytes(plain.size() + 1, 0), plain.size()},
      {"cut short", Bytes(compressed.begin(), compressed.begin() + compressed.size() / 2), plain.size()},
      {"expanding to less than the table", compressed, plain.size() + 16},
      {"an unknown method byte", [&] { Bytes b = compressed; b[0] = 0x40; return b; }(), plain.size()},
      {"empty", Bytes(), plain.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The output is sized per case, because one case expects 16 bytes more than the real table
    // holds.
    out.assign(c.fullSize, 0);
    EXPECT_FALSE(DecompressTable(c.stored.data(), c.stored.size(), out.data(), c.fullSize));
  }
}

TEST(FormatNameHash, IgnoresCaseAndSeparators) {
  for (NameHashType type : {kHashSlot, kHashName1, kHashName2, kHashFileKey}) {
    SCOPED_TRACE(type);
    // Both letter case and slash direction differ between the two spellings, so either rule
    // failing breaks the match.
    EXPECT_EQ(VRKHashString("Data\\Sub\\File.txt", type), VRKHashString("data/sub/FILE.TXT", type));
    EXPECT_NE(VRKHashString("Data\\Sub\\File.txt", type), VRKHashString("Data\\Sub\\File.txu", type));
    // A null name must hash like the empty one, so it is accepted and not dereferenced.
    EXPECT_EQ(VRKHashString("", type), VRKHashString(nullptr, type));
  }
  std::set<uint32_t> types;
  for (NameHashType type : {kHashSlot, kHashName1, kHashName2, kHashFileKey})
    types.insert(VRKHashString("(listfile)", type));
  EXPECT_EQ(types.size(), 4u) << "each type uses its own group of the table";
  EXPECT_EQ(HETNameHash("Data\\Sub\\File.txt"), HETNameHash("DATA/sub/file.TXT"));
  EXPECT_NE(HETNameHash("Data\\Sub\\File.txt"), HETNameHash("Data\\Sub\\File.tx"));
}

TEST(FormatNameHash, HETHashesTheFirst258Characters) {
  const std::string long300(300, 'x');
  // The two checks fix the limit from both sides: reading a 259th character would break the first,
  // and stopping at 257 would break the second.
  EXPECT_EQ(HETNameHash(long300.c_str()), HETNameHash(long300.substr(0, 258).c_str()));
  EXPECT_NE(HETNameHash(long300.substr(0, 258).c_str()), HETNameHash(long300.substr(0, 257).c_str()));
}

// Stored archives depend on these values: a change of the table, the seeds or the step constants
// makes every archive written before it unreadable.
TEST(FormatConstants, StayAsArchivesWereWritten) {
  EXPECT_EQ(kWordTable[0], 0x8E40BD87u);
  EXPECT_EQ(kWordTable[kWordTableSize - 1], 0x55323697u);
  EXPECT_EQ(VRKHashString("(listfile)", kHashSlot), 0x02CD8270u);
  EXPECT_EQ(VRKHashString("(listfile)", kHashName1), 0x3ACF6853u);
  EXPECT_EQ(VRKHashString("(listfile)", kHashName2), 0x0F2452BFu);
  EXPECT_EQ(VRKHashString("(listfile)", kHashFileKey), 0xF1F89B35u);
  // Two equal zero words are enciphered so that the expected bytes depend on the key and also on
  // how the cipher's state advances from one word to the next.
  Bytes words(8, 0);
  EncipherBlock(words.data(), words.size(), kHashTableKey);
  EXPECT_EQ(words, (Bytes{0x56, 0xBE, 0xB3, 0x9E, 0xE3, 0xF3, 0x37, 0x43}));
  EXPECT_EQ(HETNameHash("(listfile)"), 0x3BC43BB0B2F3866Aull);
}

}  // namespace
