#include "Corvanta/Error.h"
#include "Corvanta/Installer/DataJobs.h"
#include "Corvanta/VarkoIO.h"
#include "DataJobs/JobFailure.h"

namespace Corvanta::Installer {

bool DecompressJob::Execute() {
  auto* input = static_cast<HSFileJobData*>(GetInput(0));
  auto* stored = static_cast<ManagedBuffer*>(GetInput(1));
  ArchiveFileHandle* handle = input ? input->handle : nullptr;
  bool ok = false;
  if (handle && stored) {
    // The handle decodes the stored bytes the read job brought, in place of its archive's.
    ArchiveFileHandle* memory = nullptr;
    ok = System_Varko::OpenMemoryIO(&memory, stored);
    ok = ok && System_Varko::IOHandleSetSource(handle, memory, 0);
    (void)System_Varko::ReleaseIOHandle(&memory);
  }
  if (ok) {
    const uint64_t size = System_Varko::IOHandleGetSize(handle);
    // A failed size query (all ones) must not become the size of the buffer.
    ok = size <= UINT32_MAX;
    if (ok) {
      Lock::RefPtr<ManagedBuffer> output(new ManagedBuffer(size_t(size)));
      ok = output->GetCapacity() == size &&
           (size == 0 || SFileReadFile(handle, output->data(), uint32_t(size), nullptr));
      if (ok) {
        SetOutput(output.get());
        return true;
      }
    }
  }
  const uint32_t error = Error::GetLastError();
  const std::string name = JobFileName(handle);
  if (IsNonfatalTarget()) {
    SetError(FormatWarning("WARNING: error %d decompressing %s from disk ", int(error), name.c_str()).c_str());
    return false;
  }
  ReportError(MakeMediaError("{MediaError%dReading%sonDisk%s} : DecompressJob::Execute()", int(error), name.c_str(),
                             JobPathParent(name).c_str()));
  return false;
}

}  // namespace Corvanta::Installer
