// Putting a raw-MD5 handle between an archived file's IO handler and the archive's own handle.
#include <new>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Files/Files.h"
#include "Handlers/ErrorHandler.h"
#include "Handlers/IOHandler.h"
#include "RawMD5/RawMD5Internal.h"

namespace Corvanta::Varko {

bool AttachRawMD5Validation(System_Varko::IOHandle* file, uint32_t chunkSize, uint32_t flags,
                            System_Varko::IOHandle** madeHandler) {
  if (madeHandler) *madeHandler = nullptr;
  if (chunkSize == 0) return true;
  ArchiveFileHandle* raw = nullptr;
  if (!System_Varko::OpenRawMD5IO(file, chunkSize, flags, &raw)) return false;
  System_Varko::IOHandle* checks = raw->io;
  bool made = false;
  if (!file->handler) {
    // A file without a handler yet reads the archive at its entry through a base one.
    System_Varko::IOHandle* archiveFile = file->archive && file->archive->io ? file->archive->io->io : nullptr;
    file->handler = new (std::nothrow) System_Varko::IOHandler(file, archiveFile, file->entry.position);
    made = file->handler != nullptr;
  }
  System_Varko::IOHandle* source = file->handler ? file->handler->Source() : nullptr;
  if (file->handler)
    checks->handler = new (std::nothrow) System_Varko::IOHandler(checks, source, file->entry.position);
  if (checks->handler) checks->errorHandler = NewRawMD5ErrorHandler();
  if (!checks->errorHandler) {
    if (made) {
      delete file->handler;
      file->handler = nullptr;
    }
    (void)System_Varko::ReleaseIOHandle(&raw);  // nothing was written through it
    return Fail(Error::kArchiveNotEnoughMemory, "%s - out of memory - %s", "AttachRawMD5Validation",
                file->name ? file->name : "");
  }
  checks->coreFile = source ? source->coreFile : nullptr;
  static_cast<System_Varko::RawMD5State*>(checks->rawMD5State)->filePosition = file->entry.position;
  file->handler->SetSource(checks, file->handler->BasePosition());
  if (made && madeHandler) *madeHandler = file;
  // The file's handler holds the handle from now on; its last release closes it.
  (void)System_Varko::ReleaseIOHandle(&raw);
  return true;
}

}  // namespace Corvanta::Varko
