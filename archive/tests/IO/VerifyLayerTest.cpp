// The sums of the verification layer: recorded after whole reads and writes, checked on reads,
// never left describing a file that has changed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Error.h"
#include "IO/IOStack.h"
#include "IO/IOTestLayers.h"

namespace V = System_Varko;
using Corvanta::Util::ByteBuffer;
using namespace IOTest;

namespace {

constexpr uint32_t kBoth = kChecksumCrc32 | kChecksumMd5;

// The two sums of one file, compared together; a sum that was not recorded is left as zeros.
struct Sums {
  uint32_t crc;
  Bytes md5;
  bool operator==(const Sums&) const = default;
};

Sums SumsOf(const Bytes& bytes) {
  Sums sums{uint32_t(crc32(0, bytes.data(), uInt(bytes.size()))), Bytes(16)};
  Corvanta::Crypto::Md5Digest(sums.md5.data(), bytes.data(), bytes.size());
  return sums;
}

const Sums kNone{0, Bytes(16, 0)};

Sums SumsOf(const FileEntry& entry) { return {entry.crc32, Bytes(entry.md5, entry.md5 + 16)}; }

// An archived file's verification over a memory file, block 0 of its own archive.
class VerifyLayer : public ::testing::Test {
 protected:
  // Builds by hand a handle over the fixture's archive and buffer, with a one-entry block table
  // holding the given sums. It returns with one reference held. The archive and buffer are shared
  // by successive calls, so release the previous handle before opening another.
  IOHandle* Open(const Bytes& content, uint32_t checksumFlags, uint64_t fileSize, const Sums& recorded = kNone,
                 uint32_t blockIndex = 0) {
    if (!data.Resize(content.size())) {
      ADD_FAILURE() << "no memory for the file's bytes";
      return nullptr;
    }
    if (!content.empty()) std::memcpy(data.bytes, content.data(), content.size());
    archive.checksumFlags = checksumFlags;
    FileEntry entry{};
    entry.fileSize = fileSize;
    entry.crc32 = recorded.crc;
    std::memcpy(entry.md5, recorded.md5.data(), 16);
    // Replaces the whole table, so sums recorded by an earlier case do not carry over.
    archive.blockTable.assign(1, entry);
    IOHandle* handle = V::NewIOHandle();
    handle->archive = &archive;
    handle->blockIndex = blockIndex;
    handle->entry = entry;  // as the read layer copies it
    handle->stack = V::GetIOStack(V::kLayerMemory | V::kLayerVerify);
    IORequest open = V::MakeIORequest(V::kIOOpen, handle);
    open.entry = &entry;
    // The memory file works directly on the fixture's buffer, which lets a test change or inspect
    // the stored bytes without going through the layers.
    open.buffer = &data;
    EXPECT_TRUE(V::SendIORequest(handle, &open));
    V::AddIOHandleRef(handle);
    return handle;
  }

  // Reads the archive's block table, not the copy of the entry kept in the handle.
  Sums Recorded() const { return SumsOf(archive.blockTable[0]); }

  Corvanta::Varko::Archive archive;
  ByteBuffer data;
};

TEST_F(VerifyLayer, WholeReadsInAnyPiecesRecordTheSums) {
  const Bytes content = Pattern(10000);
  for (uint32_t piece : {1u, 999u, 4096u, 10000u}) {
    SCOPED_TRACE(piece);
    IOHandle* handle = Open(content, kBoth, content.size());
    // The last piece may come back short: steps of 999 end with a read of 10 bytes at 9990.
    for (uint64_t at = 0; at < content.size(); at += piece) ASSERT_FALSE(ReadAll(handle, at, piece).empty());
    EXPECT_EQ(Recorded(), SumsOf(content));
    EXPECT_EQ(SumsOf(handle->entry), SumsOf(content));
    EXPECT_TRUE(Release(handle));
  }
  IOHandle* crcOnly = Open(content, kChecksumCrc32, content.size());
  ASSERT_EQ(ReadAll(crcOnly, 0, 10000).size(), 10000u);
  // Only the CRC was asked for, so the MD5 stays zero.
  EXPECT_EQ(Recorded(), (Sums{SumsOf(content).crc, Bytes(16, 0)}));
  EXPECT_TRUE(Release(crcOnly));
}

TEST_F(VerifyLayer, SkippedBytesAreReadForTheSumsUnlessTheGapIsLarge) {
  // Either limit is enough for the gap to be read. 1024 bytes is accepted although it exceeds a
  // tenth of 10000; 1025 is refused because it also exceeds a tenth of 8000; 5000 is accepted
  // because it is within a tenth of 100000. Skipping the first 5000 of 10000 breaks both limits.
  struct Case {
    const char* name;
    size_t size;
    uint64_t skipFrom, skipTo;  // the reads are [0, skipFrom) and [skipTo, size)
    bool recorded;
  } cases[] = {
      {"second half only", 10000, 0, 5000, false},
      {"skip of 1024", 10000, 100, 1124, true},
      {"skip of 1025 over a tenth", 8000, 100, 1125, false},
      {"large skip within a tenth", 100000, 100, 5100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes content = Pattern(c.size, 7);
    IOHandle* handle = Open(content, kBoth, c.size);
    if (c.skipFrom) {
      ASSERT_EQ(ReadAll(handle, 0, uint32_t(c.skipFrom)).size(), c.skipFrom);
    }
    const Bytes tail = ReadAll(handle, c.skipTo, uint32_t(c.size - c.skipTo));
    // Whether or not the gap was read for the sums, the caller gets just the bytes it asked for.
    EXPECT_EQ(tail, Bytes(content.begin() + c.skipTo, content.end()));
    EXPECT_EQ(Recorded(), c.recorded ? SumsOf(content) : kNone);
    EXPECT_TRUE(Release(handle));
  }
}

TEST_F(VerifyLayer, ReadOfDataThatDiffersFromTheRecordedSumsFails) {
  const Bytes content = Pattern(3000);
  Bytes damaged = content;
  damaged[2500] ^= 0x10;
  const Sums good = SumsOf(content);
  // Each sum is tried alone, so neither can hide a failure of the other to notice the damage.
  for (uint32_t sums : {uint32_t(kChecksumCrc32), uint32_t(kChecksumMd5)}) {
    SCOPED_TRACE(sums);
    IOHandle* handle = Open(damaged, sums, content.size(), good);
    Bytes buffer(3000);
    // The first part succeeds because a sum over the whole file can be compared only once its last
    // byte has been read.
    ASSERT_TRUE(Read(handle, 0, buffer.data(), 1000));
    Corvanta::Varko::SetLastError(0);
    EXPECT_FALSE(Read(handle, 1000, buffer.data(), 2000));
    EXPECT_EQ(Corvanta::Varko::GetLastError(), Corvanta::Error::kArchiveFileInvalid);
    EXPECT_EQ(Recorded(), good);  // the damaged data leaves nothing of its own
    // Once the data is repaired, reading it whole again checks it again, and it passes.
    data.bytes[2500] = content[2500];
    EXPECT_TRUE(Read(handle, 0, buffer.data(), 3000));
    EXPECT_EQ(buffer, content);
    EXPECT_TRUE(Release(handle));
  }
  // Sums the layer does not keep are not checked.
  Sums wrongMd5 = good;
  // The CRC still matches and is the only sum enabled, so the wrong MD5 must not fail the read.
  wrongMd5.md5[0] ^= 1;
  IOHandle* handle = Open(content, kChecksumCrc32, content.size(), wrongMd5);
  EXPECT_EQ(ReadAll(handle, 0, 3000), content);
  EXPECT_TRUE(Release(handle));
}

TEST_F(VerifyLayer, WritesRecordSumsOfTheFileAsItEndsUp) {
  const Bytes content = Pattern(4000, 3);
  const Bytes half(content.begin(), content.begin() + 2000);
  struct Case {
    const char* name;
    // The size the entry claims when opened. A SetSize in the steps changes what counts as the
    // whole file.
    uint64_t declaredSize;
    // A plain function pointer, so the steps cannot capture and get the content as an argument.
    void (*steps)(IOHandle* handle, const Bytes& content);
    Bytes file;     // what the file holds afterwards
    bool recorded;  // its sums are recorded (else none)
  } cases[] = {
      {"written in pieces", 4000,
       [](IOHandle* h, const Bytes& c) {
         // Five writes of 700 bytes and a last one of 500.
         for (size_t at = 0; at < c.size(); at += 700)
           EXPECT_TRUE(Write(h, at, c.data() + at, uint32_t(std::min<size_t>(700, c.size() - at))));
       },
       content, true},
      {"cut after writing", 4000,
       [](IOHandle* h, const Bytes& c) {
         EXPECT_TRUE(Write(h, 0, c));
         // The full write had completed the sums; after the cut they describe bytes that are gone,
         // so none may remain.
         EXPECT_TRUE(SetSize(h, 2000));
       },
       half, false},
      {"cut and grown again", 4000,
       [](IOHandle* h, const Bytes& c) {
         EXPECT_TRUE(Write(h, 0, c));
         EXPECT_TRUE(SetSize(h, 2000));
         // The size is 4000 again, but the second half is now zeros, so a matching size must not
         // bring the old sums back.
         EXPECT_TRUE(SetSize(h, 4000));
       },
       [&] {
         Bytes zeroTail = half;
         zeroTail.resize(4000, 0);
         return zeroTail;
       }(),
       false},
      {"grown to what was written", 2000,
       [](IOHandle* h, const Bytes& c) {
         EXPECT_TRUE(Write(h, 0, c));
         // The write already went past the declared 2000 bytes; raising the size to 4000 makes
         // what was written the whole file.
         EXPECT_TRUE(SetSize(h, 4000));
       },
       content, true},
      {"cut to what was written", 4000,
       [](IOHandle* h, const Bytes& c) {
         EXPECT_TRUE(Write(h, 0, c.data(), 2000));
         // Half of the declared file was written, and lowering the size to 2000 makes that half
         // complete.
         EXPECT_TRUE(SetSize(h, 2000));
       },
       half, true},
      {"overwritten after the sums", 4000,
       [](IOHandle* h, const Bytes& c) {
         EXPECT_TRUE(Write(h, 0, c));
         // Changes bytes 10 to 19 of a finished file, so its sums no longer hold.
         EXPECT_TRUE(Write(h, 10, Bytes(10, 0xEE)));
       },
       [&] {
         Bytes changed = content;
         std::fill(changed.begin() + 10, changed.begin() + 20, 0xEE);
         return changed;
       }(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened with the sums of unrelated bytes already recorded, so finding none afterwards proves
    // that they were cleared and not just never set.
    IOHandle* handle = Open({}, kBoth, c.declaredSize, SumsOf(Bytes{1, 2, 3}));
    c.steps(handle, content);
    EXPECT_EQ(Bytes(data.bytes, data.bytes + data.size), c.file);
    EXPECT_EQ(Recorded(), c.recorded ? SumsOf(c.file) : kNone);
    EXPECT_TRUE(Release(handle));
  }
}

TEST_F(VerifyLayer, AFileWithoutABlockOfItsOwnRecordsOnlyInItsHandle) {
  const Bytes content = Pattern(500);
  // The block index points at no table entry, so the sums can go only into the handle's own entry
  // and the archive's table must stay untouched.
  IOHandle* handle = Open(content, kBoth, content.size(), kNone, ~0u);
  EXPECT_EQ(ReadAll(handle, 0, 500), content);
  EXPECT_EQ(SumsOf(handle->entry), SumsOf(content));
  EXPECT_EQ(Recorded(), kNone);
  EXPECT_TRUE(Release(handle));
}

}  // namespace
