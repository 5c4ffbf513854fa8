#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Installer/State/Jobs.h"

namespace Corvanta::Installer {

ManagedBuffer::ManagedBuffer(size_t capacity) { (void)Resize(capacity); }

ManagedBuffer::ManagedBuffer(size_t capacity, ArchiveFileHandle* handle) : ManagedBuffer(capacity) {
  if (handle) System_Varko::IOHandleCopyRef(&ioHandle_, handle);
}

void ManagedBuffer::SetIOHandle(ArchiveFileHandle* handle) {
  (void)System_Varko::ReleaseIOHandle(&ioHandle_);
  if (handle) System_Varko::IOHandleCopyRef(&ioHandle_, handle);
}

ManagedBuffer::~ManagedBuffer() {
  // Only a reference: the compressor's owner closes the file and sees its result.
  (void)System_Varko::ReleaseIOHandle(&ioHandle_);
}

}  // namespace Corvanta::Installer
