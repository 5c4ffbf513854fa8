// Archive and user-data headers: every version written and read back, the size rules, the header
// MD5, and the fields older versions lack.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Format/HeaderCodec.h"

using namespace Corvanta::Varko;

namespace {

// Fills the fields with mostly distinct values, so that two swapped fields show up. The header
// size and the header MD5 stay zero, because the serializer works them out itself.
ArchiveHeader Sample(uint16_t version) {
  ArchiveHeader h{};
  h.formatVersion = version;
  h.archiveSize32 = 0x12345;
  h.sectorShift = 3;
  h.hashTablePos = 0x1000;
  h.blockTablePos = 0x2000;
  h.hashTableCount = 256;
  h.blockTableCount = 200;
  h.hiBlockTablePos = 0x10000C80;
  h.hashTablePosHi = 1;
  h.blockTablePosHi = 1;
  h.archiveSize64 = 0x1234567890ull;
  h.betTablePos = 0x500;
  h.hetTablePos = 0x600;
  // The sizes agree with the counts: 256 and 200 entries of 16 bytes give 4096 and 3200, and 200
  // hi-block entries of 2 bytes give 400.
  h.hashTableSize = 4096;
  h.blockTableSize = 3200;
  h.hiBlockTableSize = 400;
  h.hetTableSize = 77;
  h.betTableSize = 88;
  h.rawChunkSize = 4096;
  // Each digest continues the count of the one before, so its first byte, 0, 16, 32, 48 or 64,
  // tells which table it belongs to.
  for (int i = 0; i < 16; ++i) {
    h.md5BlockTable[i] = uint8_t(i);
    h.md5HashTable[i] = uint8_t(16 + i);
    h.md5HiBlockTable[i] = uint8_t(32 + i);
    h.md5BetTable[i] = uint8_t(48 + i);
    h.md5HetTable[i] = uint8_t(64 + i);
  }
  return h;
}

// The buffer has room for the largest header, and the size is what the serializer returned, which
// differs by version.
struct Written {
  uint8_t bytes[kHeaderSizeV3];
  uint32_t size;
};

Written Write(const ArchiveHeader& h) {
  Written w;
  w.size = SerializeArchiveHeader(h, w.bytes);
  return w;
}

void SetLe32(uint8_t* bytes, size_t at, uint32_t value) { Corvanta::ByteOrder::StoreLe32(bytes + at, value); }

TEST(FormatHeader, Version3RoundTripsEveryField) {
  for (uint16_t version : {3, 7}) {  // a later version with 208 bytes is read like version 3
    SCOPED_TRACE(version);
    ArchiveHeader in = Sample(version);
    Written w = Write(in);
    ASSERT_EQ(w.size, kHeaderSizeV3);
    EXPECT_TRUE(HeaderMd5Matches(w.bytes));
    // The fields lie where the format puts them.
    using Corvanta::ByteOrder::LoadLe32;
    using Corvanta::ByteOrder::LoadLe64;
    // Reading at fixed offsets, without the parser, catches a mistake that the writer and the
    // reader share and that a round trip alone would hide.
    EXPECT_EQ(LoadLe32(w.bytes), kArchiveSignature);
    EXPECT_EQ(LoadLe32(w.bytes + 24), 256u);
    EXPECT_EQ(LoadLe64(w.bytes + 32), 0x10000C80u);
    EXPECT_EQ(LoadLe64(w.bytes + 44), 0x1234567890u);
    EXPECT_EQ(LoadLe64(w.bytes + 52), 0x500u);  // BET before HET
    EXPECT_EQ(LoadLe64(w.bytes + 60), 0x600u);
    EXPECT_EQ(LoadLe64(w.bytes + 92), 77u);     // HET size before BET size
    EXPECT_EQ(LoadLe32(w.bytes + 108), 4096u);
    EXPECT_EQ(w.bytes[112], 0);                 // block table MD5 first
    EXPECT_EQ(w.bytes[128], 16);
    EXPECT_EQ(w.bytes[176], 64);                // HET MD5 last
    ArchiveHeader out;
    ASSERT_EQ(ParseArchiveHeader(w.bytes, w.size, &out), kHeaderAccepted);
    EXPECT_EQ(out.headerSize, kHeaderSizeV3);
    EXPECT_EQ(out.hetTableSize, 77u);
    EXPECT_EQ(out.hashTablePosHi, 1u);
    EXPECT_EQ(std::memcmp(out.md5Header, w.bytes + 192, 16), 0);
    // Writing the parsed header again and comparing all 208 bytes covers the fields that are not
    // checked one by one above.
    Written again = Write(out);
    EXPECT_EQ(std::memcmp(again.bytes, w.bytes, kHeaderSizeV3), 0);
    EXPECT_EQ(out.formatVersion, version);
  }
}

TEST(FormatHeader, OldVersionsWriteTheirOwnSizeAndDeriveTheRest) {
  // Version 0 keeps no hi-block table and no position extensions; version 1 does.
  for (uint16_t version : {0, 1}) {
    SCOPED_TRACE(version);
    ArchiveHeader in = Sample(version);
    // Without a hi-block table the block table's size has to come from its entry count, 200 * 16,
    // and not from the distance to a following table.
    in.hiBlockTablePos = 0;
    Written w = Write(in);
    ASSERT_EQ(w.size, version == 0 ? kHeaderSizeV0 : kHeaderSizeV1);
    ArchiveHeader out;
    ASSERT_EQ(ParseArchiveHeader(w.bytes, w.size, &out), kHeaderAccepted);
    EXPECT_EQ(out.headerSize, w.size);
    EXPECT_EQ(out.formatVersion, version);
    EXPECT_EQ(out.hashTableCount, 256u);
    EXPECT_EQ(out.blockTableCount, 200u);
    // The high part counts in units of 2^32, so 1 and 0x1000 give 0x100001000. Version 0 has no
    // room for it, and the sample's 1 must not reappear.
    EXPECT_EQ(HashTablePosition(out), version == 0 ? 0x1000u : 0x100001000u);
    EXPECT_EQ(BlockTablePosition(out), version == 0 ? 0x2000u : 0x100002000u);
    // This is the distance from the hash table to the block table, with the high parts being
    // equal; it happens to match 256 entries of 16 bytes.
    EXPECT_EQ(out.hashTableSize, 0x1000u);
    EXPECT_EQ(out.blockTableSize, 200u * 16);
    // The sample sets nonzero values for these later fields, so the zeros show that they are
    // cleared rather than carried through. Joining the four with OR is zero only if each of them
    // is.
    EXPECT_EQ(out.rawChunkSize, 0u);
    EXPECT_EQ(out.betTablePos | out.hetTablePos | out.hetTableSize | out.betTableSize, 0u);
    const uint8_t zeros[16] = {};
    EXPECT_EQ(std::memcmp(out.md5HashTable, zeros, 16), 0);
  }
}

TEST(FormatHeader, TablesOutOfOrderGiveNoWrappedSizes) {
  // The open refuses such headers; until then no size derived from them may be near 2^64.
  ArchiveHeader in = Sample(1);
  in.hashTablePos = 0x3000;      // behind the block table at 0x2000
  in.hiBlockTablePos = 0x1000;   // in front of it
  // With the high parts at zero, the low halves alone decide the order of the tables.
  in.hashTablePosHi = in.blockTablePosHi = 0;
  Written w = Write(in);
  ArchiveHeader out;
  ASSERT_EQ(ParseArchiveHeader(w.bytes, w.size, &out), kHeaderAccepted);
  // Plain unsigned subtraction would give 2^64 - 0x1000 for both sizes. A table that starts behind
  // its successor gets size zero instead.
  EXPECT_EQ(out.hashTableSize, 0u);
  EXPECT_EQ(out.blockTableSize, 0u);
}

TEST(FormatHeader, ArchiveSizeOfOldVersions) {
  struct Case {
    const char* name;
    uint32_t archiveSize32;
    uint64_t hiBlockPos;
    // The derived archive size is the smaller of the stored size and the end of the last table.
    // With a hi-block table at 0x3000 that end is 0x3000 + 200 * 2, and the block table's size
    // becomes the distance 0x3000 - 0x2000 instead of 3200.
    uint64_t archiveSize64, blockTableSize, hiBlockTableSize;
  } cases[] = {
      // block table at 0x2000 with 200 entries ends at 0x2C80
      {"the stored size when the block table ends later (compressed)", 0x2900, 0, 0x2900, 3200, 0},
      {"the block table's end when that is smaller", 0x9000, 0, 0x2C80, 3200, 0},
      {"the hi-block table's end", 0x9000, 0x3000, 0x3000 + 400, 0x1000, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveHeader in = Sample(1);
    in.hashTablePosHi = in.blockTablePosHi = 0;
    in.archiveSize32 = c.archiveSize32;
    in.hiBlockTablePos = c.hiBlockPos;
    Written w = Write(in);
    ArchiveHeader out;
    ASSERT_EQ(ParseArchiveHeader(w.bytes, w.size, &out), kHeaderAccepted);
    EXPECT_EQ(out.archiveSize64, c.archiveSize64);
    EXPECT_EQ(out.blockTableSize, c.blockTableSize);
    EXPECT_EQ(out.hiBlockTableSize, c.hiBlockTableSize);
  }
}

TEST(FormatHeader, Version2IsReadAndWrittenAsVersion1) {
  for (uint32_t size : {kHeaderSizeV1, kHeaderSizeV2}) {
    SCOPED_TRACE(size);
    Written w = Write(Sample(3));  // carries HET and BET positions at 44-67
    SetLe32(w.bytes, 4, size);
    // Only the low byte of the 16-bit version needs changing, since the high byte of 3 is already
    // zero. The header MD5 no longer fits after these edits, which does not matter because the
    // parser accepts this version without it.
    w.bytes[12] = 2;
    ArchiveHeader out;
    ASSERT_EQ(ParseArchiveHeader(w.bytes, size, &out), kHeaderAccepted);
    EXPECT_EQ(out.formatVersion, 1);
    EXPECT_EQ(out.headerSize, kHeaderSizeV1);
    EXPECT_EQ(out.betTablePos, 0u);
    EXPECT_EQ(out.hetTablePos, 0u);
    EXPECT_EQ(out.hiBlockTablePos, 0x10000C80u);
    EXPECT_EQ(out.archiveSize64, out.hiBlockTablePos + 400);  // derived, not the stored 64-bit size
    // The parsed header now counts as version 1, so writing it gives the 44-byte form whichever
    // size was read.
    EXPECT_EQ(Write(out).size, kHeaderSizeV1);
  }
}

// Versions 0 and 1 allow exactly one size and version 2 allows two, while from version 3 on 208 is
// a minimum, so 4096 passes when 208 bytes are available. Fewer than four bytes cannot hold a
// signature and are reported as having none, not as too short.
TEST(FormatHeader, SizeRulesAndTheHeaderMd5) {
  struct Case {
    const char* name;
    uint16_t version;
    uint32_t size;       // written into the header-size field
    size_t available;
    int damagedByte;     // -1: none
    HeaderStatus status;
  } cases[] = {
      {"version 0 of 32 bytes", 0, 32, 32, -1, kHeaderAccepted},
      {"version 0 of 44 bytes", 0, 44, 44, -1, kHeaderBadSize},
      {"version 1 of 32 bytes", 1, 32, 44, -1, kHeaderBadSize},
      {"version 1 of 68 bytes", 1, 68, 68, -1, kHeaderBadSize},
      {"version 1 cut short", 1, 44, 40, -1, kHeaderTooShort},
      {"version 2 of 50 bytes", 2, 50, 68, -1, kHeaderBadSize},
      {"version 3 of 207 bytes", 3, 207, 208, -1, kHeaderBadSize},
      {"version 3 of 4096 bytes", 3, 4096, 208, -1, kHeaderAccepted},
      {"version 3 cut short", 3, 208, 200, -1, kHeaderTooShort},
      {"version 3 with a damaged field", 3, 208, 208, 30, kHeaderBadMd5},
      {"version 3 with a damaged digest", 3, 208, 208, 200, kHeaderBadMd5},
      {"version 9 of 100 bytes", 9, 100, 208, -1, kHeaderBadSize},
      {"no signature", 1, 44, 44, 1, kHeaderNoSignature},
      {"three bytes", 1, 44, 3, -1, kHeaderNoSignature},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Written w = Write(Sample(c.version));
    SetLe32(w.bytes, 4, c.size);
    // The size field lies inside the 192 bytes that the digest covers, so the digest is renewed
    // after the edit. Otherwise the accepted 4096-byte case would fail on its MD5.
    if (c.version >= 3) Corvanta::Crypto::Md5Digest(w.bytes + 192, w.bytes, 192);
    // The damage must follow the digest, or it would be hashed in. Byte 30 lies in the covered
    // range, byte 200 in the digest itself and byte 1 in the signature.
    if (c.damagedByte >= 0) w.bytes[c.damagedByte] ^= 0x40;
    ArchiveHeader out{};
    // 77 differs from the 256 in the written bytes, so a parser that fills its output before
    // refusing is caught.
    out.hashTableCount = 77;
    EXPECT_EQ(ParseArchiveHeader(w.bytes, c.available, &out), c.status);
    if (c.status != kHeaderAccepted) {
      EXPECT_EQ(out.hashTableCount, 77u) << "a refused header changes nothing";
    }
  }
}

TEST(FormatHeader, UserDataHeaderRoundTrips) {
  UserDataHeader in{kUserDataSignature, 1000, 1012};
  uint8_t bytes[kUserDataHeaderSize];
  SerializeUserDataHeader(in, bytes);
  UserDataHeader out{};
  ASSERT_TRUE(ParseUserDataHeader(bytes, sizeof bytes, &out));
  EXPECT_EQ(out.userDataSize, 1000u);
  EXPECT_EQ(out.headerDistance, 1012u);
  // One byte short of the three 32-bit fields, which is refused although the signature is
  // complete.
  EXPECT_FALSE(ParseUserDataHeader(bytes, 11, &out));
  bytes[3] = 0x1A;  // an archive header's signature
  EXPECT_FALSE(ParseUserDataHeader(bytes, sizeof bytes, &out));
}

}  // namespace
