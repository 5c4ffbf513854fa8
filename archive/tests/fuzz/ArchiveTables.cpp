// Archive headers and tables from outside: the header of any version, the table load over an
// archive image in memory (classic tables, or HET and BET when asked), lookups and entries; and
// HET and BET data images on their own, saved back after loading. Input: a selector byte (bit 0
// asks for the new tables, bit 1 for the BET's per-file arrays, bit 2 takes the rest as a HET or
// BET data image instead of an archive), then the bytes.
#include <cstring>

#include "Archive/Archive.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteBuffer.h"
#include "Format/HeaderCodec.h"
#include "FuzzInput.h"
#include "HetBet/HetBet.h"
#include "Tables/Tables.h"

using namespace CorvantaFuzz;
using namespace Corvanta::Varko;

namespace {

constexpr uint32_t kPerFileArrays = kArchiveBetMd5 | kArchiveBetCrc32 | kArchiveBetFileTime | kArchiveBetExtraBit |
                                    kArchiveBetDelta;

void LoadImages(const uint8_t* bytes, size_t size, uint32_t flags) {
  std::unique_ptr<uint8_t[]> image = Exact(size, bytes);
  auto het = LoadHETTable(image.get(), size);
  auto bet = LoadBETTable(image.get(), size, flags);
  if (bet) {
    FileEntry entry;
    for (uint32_t i = 0; i < bet->entryCount && i < 64; ++i) (void)BETGetEntry(*bet, i, &entry);
    std::unique_ptr<uint8_t[]> saved = Exact(BETImageSize(*bet));
    if (!SaveBlockTableToBuffer(*bet, saved.get(), BETImageSize(*bet))) Broken("a loaded BET does not save");
    if (het) (void)HETFind(*het, HETNameHash("(listfile)"), *bet);
  }
  if (het) {
    std::unique_ptr<uint8_t[]> saved = Exact(HETImageSize(*het));
    if (!SaveHashEntryTableToBuffer(*het, saved.get(), HETImageSize(*het))) Broken("a loaded HET does not save");
  }
}

void LoadArchive(const uint8_t* bytes, size_t size, uint32_t flags) {
  ArchiveHeader header;
  if (ParseArchiveHeader(bytes, size, &header) != kHeaderAccepted) return;
  Corvanta::Util::ByteBuffer buffer(size);
  if (size) std::memcpy(buffer.bytes, bytes, size);
  Corvanta::Varko::Archive archive;
  if (!System_Varko::OpenMemoryIO(&archive.io, &buffer)) Broken("a memory file does not open");
  archive.header = header;
  archive.flags = flags;
  archive.path = "fuzz.vrk";
  (void)InitializeTables(&archive);
  const uint32_t blocks = BlockCount(&archive);
  FileEntry entry;
  for (uint32_t i = 0; i < blocks && i < 64; ++i) (void)GetFileEntry(&entry, &archive, i);
  if (GetFileEntry(&entry, &archive, blocks)) Broken("an entry past the block count");
  for (const char* name : {"(listfile)", "(attributes)", "Data\\File0.bin"}) {
    int64_t block = FindBlockIndex(&archive, name);
    if (block >= int64_t{blocks}) Broken("a lookup found a block past the block count");
    (void)GetFilePositionByName(&archive, name);
  }
  SetEntryExtraBit(&archive, 0, 1);
  BuildMD5Index(&archive);
  (void)System_Varko::ReleaseIOHandle(&archive.io);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  const uint32_t selector = input.Number(1);
  const uint32_t flags = ((selector & 1) ? kArchiveNewTables : 0) | ((selector & 2) ? kPerFileArrays : 0);
  size_t rest = input.Left();
  const uint8_t* bytes = input.Take(&rest);
  if (selector & 4)
    LoadImages(bytes, rest, flags);
  else
    LoadArchive(bytes, rest, flags);
  return 0;
}
