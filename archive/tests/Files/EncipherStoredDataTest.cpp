// Enciphering stored data for a raw writer: what it makes is what the sector reader deciphers.
#include <gtest/gtest.h>

#include "Files/FileFixtures.h"
#include "Format/TableCipher.h"
#include "Handlers/IOHandler.h"

namespace {

using namespace FilesTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;

// Stored data is laid out in plain form, enciphered in place by SFileEncipherStoredData and
// checked in two ways: against the bytes BuildSectored enciphers itself, and by reading the file
// back through an archive. The entry ties the steps together, since its position, sizes and flags
// serve the enciphering, the expected key and the reader alike. A second test hands over data that
// does not fit its entry and expects a refusal that changes nothing.
constexpr uint32_t kSector = 4096;
constexpr uint32_t kSectored = kFileExists | kFileCompress;

TEST(EncipherStoredData, GivesWhatTheReaderDeciphers) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool checksums;
  } cases[] = {
      {"sectors", kSectored | kFileEncrypted, false},
      {"sectors with checksums", kSectored | kFileEncrypted, true},
      {"key fixed by position and size", kSectored | kFileFixKey, false},
      {"single unit", kSectored | kFileSingleUnit | kFileEncrypted, false},
  };
  // 12843 bytes make four sectors, the last of 555 bytes. The offset table then takes 20 bytes, or
  // 24 when a checksum table adds another end.
  const Bytes content = Make(Kind::Text, 3 * kSector + 555, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive archive({.headerOffset = 0x200});
    FileEntry entry{};
    // Filled in before enciphering, because the key is worked out from the entry and the header
    // offset. With usedEnd and the header offset both 512, the bytes land at 1024 on the device.
    entry.position = archive.object->usedEnd;
    entry.fileSize = content.size();
    entry.flags = c.flags;
    Bytes stored;
    if (c.flags & kFileSingleUnit) {
      stored.resize(content.size());
      // Holds the room available going in and the compressed length coming out, to which the
      // buffer is then cut.
      size_t size = stored.size();
      uint8_t wanted = 0;
      const System_SComp::Step zlib{System_SComp::kMaskZlib, 0};
      ASSERT_TRUE(System_SComp::Compress(stored.data(), &size, &wanted, content.data(), content.size(), 1, &zlib));
      stored.resize(size);
    } else {
      stored = BuildSectored(content, {.checksums = c.checksums}).stored;
    }
    entry.storedSize = stored.size();
    ASSERT_TRUE(SFileEncipherStoredData("folder\\Secret.dat", &entry, archive.object->headerOffset, kSector,
                                        stored.data(), stored.size()));
    // A single unit has no offset table, so BuildSectored has no counterpart for it and the read
    // below is its only check.
    if (!(c.flags & kFileSingleUnit)) {
      const uint32_t key = System_Varko::SectorFileKey("folder\\Secret.dat", entry, archive.object->headerOffset);
      EXPECT_EQ(stored, BuildSectored(content, {.checksums = c.checksums, .encrypt = true, .key = key}).stored);
    }
    archive.AddEntryAt("folder\\Secret.dat", stored, entry);
    EXPECT_EQ(ReadWhole(archive.handle, "folder\\Secret.dat"), content);
  }
}

TEST(EncipherStoredData, RefusesWhatItCannotEncipher) {
  const Bytes content = Make(Kind::Text, 2 * kSector, 5);
  // Two sectors, so the table has three offsets and the first one is 12.
  const Bytes sectored = BuildSectored(content, {}).stored;
  struct Case {
    const char* name;
    uint32_t flags;
    size_t size;     // the data handed over
    size_t stored;   // the entry's stored size
    uint32_t table;  // replaces the first offset when not 0
  } cases[] = {
      {"no encryption bit", kSectored, sectored.size(), sectored.size(), 0},
      {"no compression, so read as stored", kFileExists | kFileEncrypted, sectored.size(), sectored.size(), 0},
      {"a size other than the stored size", kSectored | kFileEncrypted, sectored.size() - 1, sectored.size(), 0},
      {"an offset table too short", kSectored | kFileEncrypted, sectored.size(), sectored.size(), 4},
      {"a sector beyond the data", kSectored | kFileEncrypted, 16, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data(sectored.begin(), sectored.begin() + long(c.size));
    if (c.table) SetTableEntry(&data, 0, c.table);
    // Taken after the table edit, so the comparison sees only what the call itself changed.
    const Bytes before = data;
    FileEntry entry{};
    entry.fileSize = content.size();
    entry.storedSize = c.stored;
    entry.flags = c.flags;
    EXPECT_FALSE(SFileEncipherStoredData("Secret.dat", &entry, 0, kSector, data.data(), data.size()));
    // The work is done in place, so a refusal halfway through would leave the caller with partly
    // enciphered data.
    EXPECT_EQ(data, before);
  }
}

}  // namespace
