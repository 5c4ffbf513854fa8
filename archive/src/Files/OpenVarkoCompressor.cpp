// A writer through an archive's writer layers whose entry is not entered into the archive.
#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Files/Files.h"
#include "Handlers/ErrorHandler.h"
#include "Handlers/IOHandler.h"
#include "IO/IOStack.h"
#include "Registry/Registry.h"

using namespace Corvanta::Varko;

// The flags are checked before any handle is allocated. From then on success is judged by *out
// alone, so a failed allocation, open or detach must each leave it null.
bool SFileOpenVarkoCompressor(ArchiveHandle handle, uint32_t size, uint32_t flags, ArchiveFileHandle** out) {
  if (!out) return FailQuiet(SFILE_ERROR_INVALID_PARAMETER);
  *out = nullptr;
  ArchiveRef archive;
  if (!archive.AcquireLocked(handle)) return false;
  FileEntry entry{};
  entry.position = ~uint64_t(0);
  entry.fileSize = size;
  // The open and create options share the word with the file flags, so they are masked off before
  // the rest is kept in the entry.
  entry.flags = flags & ~uint32_t(kOpenLooseWholeName | kOpenLooseFileName | kCreateIOFlags);
  const uint32_t compression = entry.flags & kFileCompressMask;
  // Encryption is refused, and compression must be absent or exactly kFileCompress; another
  // method, or that one combined with a second, fails here.
  if ((entry.flags & kFileEncryptMask) || (compression && compression != kFileCompress))
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileOpenVarkoCompressor - flags 0x%x cannot be written", flags);
  // Of the caller's options only lock and raw reach the layers; read-write access is added
  // whatever was asked.
  const uint32_t ioFlags = (flags & (kOpenLock | kOpenRaw)) | kOpenReadWrite;
  uint32_t layers = System_Varko::kLayerArchivedFile;
  if (entry.flags & kFileDelta) layers |= System_Varko::kLayerDelta;
  if (flags & kOpenLock) layers |= System_Varko::kLayerLock;
  if (archive->checksumFlags & (kChecksumCrc32 | kChecksumMd5)) layers |= System_Varko::kLayerVerify;
  const System_Varko::HandlerKind kind =
      System_Varko::ChooseHandlerKind(&entry, ioFlags, archive->flags & kArchiveWritable);
  System_Varko::IOHandle* file = System_Varko::AllocArchivedFileIOHandle(
      "", archive.get(), &entry, ioFlags, System_Varko::HandlerSize(kind), ErrorHandlerSize(ioFlags));
  if (file) {
    file->archive = archive.get();
    System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIOOpen, file);
    request.name = "";
    request.flags = ioFlags;
    request.entry = &entry;
    // An index of all ones lies outside the block table, and StoreFileEntry ignores such an index,
    // so this entry does not overwrite a real one.
    request.blockIndex = ~0u;
    if (System_Varko::OpenIOHandle(file, layers, &request, out) && !System_Varko::IOHandleDetachArchive((*out)->io)) {
      (void)System_Varko::ReleaseIOHandle(out);  // nothing was written through it
    }
  }
  if (*out) return true;
  return Fail(SFILE_ERROR_FILE_INVALID, "SFileOpenVarkoCompressor - SFILE_ERROR_FILE_INVALID");
}
