#include "DataJobs/DataCheck.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "DataJobs/JobFailure.h"

namespace Corvanta::Installer {
namespace {

// What a check decodes at a time when the data themselves are not kept: whole sectors of any
// archive's sector size, so every read takes the decoder's direct path.
constexpr uint32_t kScratchSize = 1u << 20;

bool HasDigest(const uint8_t md5[16]) {
  for (int i = 0; i < 16; ++i)
    if (md5[i]) return true;
  return false;
}

}  // namespace

DataCheck::DataCheck(ArchiveFileHandle* handle) {
  FileEntry entry{};
  // A file on disk has an entry of its own making, with no sums; a decoder detached from its
  // archive keeps the archive's. The data of a delta or metadata entry are made by the archive
  // library's patching on the way, which checks its own sources.
  if (SFileGetOpenFileEntry(handle, &entry) && !(entry.flags & kFileMetadataMask)) {
    crc_ = entry.crc32 != 0;
    recordedCrc_ = entry.crc32;
    md5_ = HasDigest(entry.md5);
    std::memcpy(recordedMd5_, entry.md5, sizeof recordedMd5_);
  }
  Restart();
}

void DataCheck::Restart() {
  crc32_ = uint32_t(crc32(0, nullptr, 0));
  Crypto::Md5Init(&md5Context_);
}

void DataCheck::Feed(const void* bytes, size_t length) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  if (crc_) {
    // zlib counts in unsigned ints.
    for (size_t done = 0; done < length;) {
      const uInt piece = uInt(std::min<size_t>(length - done, 1u << 30));
      crc32_ = uint32_t(crc32(crc32_, data + done, piece));
      done += piece;
    }
  }
  if (md5_) Crypto::Md5Update(&md5Context_, data, length);
}

bool DataCheck::Matches() {
  bool same = !crc_ || crc32_ == recordedCrc_;
  if (md5_) {
    Crypto::Md5Context finished = md5Context_;
    uint8_t digest[16];
    Crypto::Md5Final(&finished, digest);
    same = same && std::memcmp(digest, recordedMd5_, sizeof digest) == 0;
  }
  if (!same) Error::SetLastError(Error::kArchiveFileInvalid);
  return same;
}

bool DataCheck::MatchesWhole(const void* bytes, size_t length) {
  Restart();
  Feed(bytes, length);
  return Matches();
}

bool StoredBytesAreData(ArchiveFileHandle* handle) {
  FileEntry entry{};
  return handle && SFileGetOpenFileEntry(handle, &entry) &&
         (entry.flags & (kFileCompressMask | kFileEncryptMask | kFileMetadataMask)) == 0;
}

InstallerStatus DamagedDataError(const std::string& fileName, const std::string& archivePath, const char* operation) {
  const std::string archive = archivePath.empty() ? "<unknown>" : PathToPosix(archivePath);
  return MakeMediaError("{File%sIsCorrupt} {MediaError%dReading%sin%sonDisk%s} {ContactTechSupport} (%s)",
                        fileName.c_str(), int(Error::kArchiveFileInvalid), fileName.c_str(), archive.c_str(),
                        JobPathParent(archive).c_str(), operation);
}

bool ReadStoredBytesAgain(ArchiveFileHandle* raw, Lock::RefPtr<ManagedBuffer>* stored) {
  const uint64_t size = SFileGetFileCompressedSize(raw);
  if (!raw || size > UINT32_MAX) return false;
  Lock::RefPtr<ManagedBuffer> buffer(new ManagedBuffer(size_t(size)));
  if (buffer->GetCapacity() != size) return false;
  (void)SFileSetFilePointer(raw, 0, 0);  // from the start, wherever the last read ended
  if (size != 0 && !SFileReadFile(raw, buffer->data(), uint32_t(size), nullptr)) return false;
  *stored = std::move(buffer);
  return true;
}

bool AttachStoredBytes(ArchiveFileHandle* decoder, ManagedBuffer* stored) {
  ArchiveFileHandle* memory = nullptr;
  bool ok = decoder && stored && System_Varko::OpenMemoryIO(&memory, stored);
  ok = ok && System_Varko::IOHandleSetSource(decoder, memory, 0);
  (void)System_Varko::ReleaseIOHandle(&memory);  // the decoder holds its own reference
  return ok;
}

Lock::RefPtr<HSFileJobData> OpenDecoder(const std::string& name, const uint8_t* md5, ArchiveHandle archive,
                                        ManagedBuffer* stored) {
  Lock::RefPtr<HSFileJobData> decoder(new HSFileJobData);
  if (VRKFile::OpenDetached(name.c_str(), md5, archive, 0, &decoder->handle).level >= InstallerStatus::kWarning ||
      !AttachStoredBytes(decoder->handle, stored))
    return nullptr;
  return decoder;
}

bool Decode(ArchiveFileHandle* decoder, DataCheck& check, Lock::RefPtr<ManagedBuffer>* out) {
  const uint64_t size = System_Varko::IOHandleGetSize(decoder);
  // A failed size query (all ones) must not become the size of a buffer.
  if (!decoder || size > UINT32_MAX) return false;
  check.Restart();
  if (out) {
    Lock::RefPtr<ManagedBuffer> data(new ManagedBuffer(size_t(size)));
    if (data->GetCapacity() != size || (size != 0 && !SFileReadFile(decoder, data->data(), uint32_t(size), nullptr)))
      return false;
    check.Feed(data->data(), data->size);
    *out = std::move(data);
    return true;
  }
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[kScratchSize]);
  if (!scratch) return false;
  for (uint64_t done = 0; done < size;) {
    const uint32_t piece = uint32_t(std::min<uint64_t>(kScratchSize, size - done));
    if (!SFileReadFile(decoder, scratch.get(), piece, nullptr)) return false;
    check.Feed(scratch.get(), piece);
    done += piece;
  }
  return true;
}

}  // namespace Corvanta::Installer
