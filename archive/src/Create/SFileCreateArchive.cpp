// Creating an empty writable archive in an open file.
#include <cstring>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Format/HeaderCodec.h"
#include "IO/IOHandle.h"
#include "Registry/Registry.h"
#include "Space/Space.h"
#include "Tables/NamePool.h"
#include "Tables/Tables.h"
#include "Write/ArchiveIO.h"
#include "Write/WriteArchive.h"
#include "WriteCache/WriteCache.h"

namespace Corvanta::Varko {
namespace {

constexpr size_t kPathLimit = 1023;
constexpr uint32_t kDefaultSectorSize = 4096;
constexpr uint64_t kAlignment = 512;

bool IsSectorSize(uint32_t size) { return size >= 512 && size % 512 == 0 && ((size / 512) & (size / 512 - 1)) == 0; }

uint64_t AlignUp(uint64_t value) { return (value + kAlignment - 1) / kAlignment * kAlignment; }

// Writes the user-data header at file offset 0 and answers the header's file offset: the user
// data plus its header rounded up to 512, moved on by the digests its raw chunks would need.
bool CreateUserDataHeader(Archive* archive, uint32_t userDataSize, uint64_t* headerOffset) {
  const uint32_t chunk = archive->header.rawChunkSize;
  uint64_t stored = userDataSize;
  uint64_t position = AlignUp(stored + kUserDataHeaderSize);
  if (chunk > 0 && position > chunk) {
    stored = uint64_t(userDataSize) + 16 + 16 * ((position - 1) / chunk);
    position = AlignUp(stored + kUserDataHeaderSize);
  }
  if (stored > UINT32_MAX || position > UINT32_MAX) return false;
  uint8_t bytes[kUserDataHeaderSize];
  SerializeUserDataHeader({kUserDataSignature, uint32_t(stored), uint32_t(position)}, bytes);
  if (!WriteArchiveBytes(archive->io, bytes, 0, sizeof bytes)) return false;
  archive->userDataStart = kUserDataHeaderSize;
  archive->userDataSize = uint32_t(stored);
  *headerOffset = position;
  return true;
}

bool InvalidParameter(const char* why, const char* name) {
  return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileCreateArchive - %s - %s", why, name);
}

}  // namespace
}  // namespace Corvanta::Varko

using namespace Corvanta;
using namespace Corvanta::Varko;

bool SFileCreateArchive(ArchiveFileHandle* file, const char* name, uint32_t priority, uint32_t userDataSize,
                        ArchiveHandle* out, const SFileCreateParams* params) {
  if (out) *out = 0;
  if (!name) name = "";
  if (!file || !file->io || !out) return InvalidParameter("SFILE_ERROR_INVALID_PARAMETER", name);
  const uint32_t sectorSize = params ? params->sectorSize : kDefaultSectorSize;
  const uint32_t rawChunkSize = params ? params->rawChunkSize : 0;
  // The header keeps the sector size as a shift of 512: any other size would be written as
  // another one than the files were laid out with.
  if (!IsSectorSize(sectorSize)) return InvalidParameter("sector size is not 512 << k", name);
  if (userDataSize > 0 && rawChunkSize > 0 && rawChunkSize < 512)
    return InvalidParameter("raw chunk size below 512 with user data", name);

  auto* archive = new Archive;
  archive->priority = priority;
  archive->flags = kArchiveWritable;
  archive->path.assign(name, strnlen(name, kPathLimit));
  System_Varko::IOHandleCopyRef(&archive->io, file);
  if (!archive->io) {
    delete archive;
    return Fail(Error::kArchiveIoFailed, "SFileCreateArchive - out of memory - %s", name);
  }
  if (params) archive->createParams = *params;
  archive->sectorSize = sectorSize;
  archive->compressTablesParam = params ? params->compressTables : 0;
  archive->forceExtendedHeader = params ? params->forceExtendedHeader : 0;
  archive->rawChunkSizeParam = rawChunkSize;
  if (archive->compressTablesParam) archive->tableFlags |= kTablesCompress;
  ArchiveHeader& h = archive->header;
  h.formatVersion = (archive->forceExtendedHeader || rawChunkSize > 0) ? 3 : 1;
  h.headerSize = h.formatVersion == 3 ? kHeaderSizeV3 : kHeaderSizeV1;
  h.rawChunkSize = rawChunkSize;
  archive->checksumFlags = kChecksumCrc32 | kChecksumMd5;
  archive->compressionList.assign(1, System_SComp::Step{0x02, 0});

  if (!ClaimArchiveSlot(GetRegistry(), archive, nullptr, "SFileCreateArchive", name)) {
    delete archive;
    return false;
  }
  uint64_t headerOffset = 0;
  if (userDataSize > 0 && !CreateUserDataHeader(archive, userDataSize, &headerOffset)) {
    (void)ReleaseArchivePtr(archive);
    return Fail(Error::kArchiveIoFailed, "SFileCreateArchive - writing the user-data header failed - %s", name);
  }
  archive->headerOffset = headerOffset;
  archive->io->io->baseOffset = headerOffset;
  archive->archiveEnd = headerOffset + h.headerSize;
  // Positions count from the header: the tables of the empty archive follow it.
  h.archiveSize64 = h.headerSize;
  h.hashTablePos = h.blockTablePos = h.headerSize;
  h.hashTablePosHi = h.blockTablePosHi = 0;
  h.hiBlockTablePos = 0;
  if (!WriteArchiveHeader(archive)) {
    (void)ReleaseArchivePtr(archive);
    return Fail(Error::kArchiveIoFailed, "SFileCreateArchive - writing the archive header failed - %s", name);
  }
  // Without a backup a crash before the write-back would leave a half-written archive behind.
  if (!WriteCache::Write(archive)) {
    (void)ReleaseArchivePtr(archive);
    return false;
  }
  archive->writeBack = WriteArchiveChanges;
  ResetTables(archive, kCreatedHashTableSize);
  archive->namePool = std::make_unique<NamePool>();
  archive->namesComplete = 1;
  archive->listfileAcquireCount = 1;
  InitArchiveLayout(archive, h.headerSize);
  archive->openCount.fetch_add(1, std::memory_order_acq_rel);
  *out = archive->handle;
  return true;
}
