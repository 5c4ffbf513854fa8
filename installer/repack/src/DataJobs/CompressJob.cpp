/*
 * Encodes a whole file in memory: input 0 supplies the compressor handle, input 1 the plain data,
 * and the encoded bytes become the job's output. Each step runs only if the ones before it
 * succeeded, and every failure ends in the shared report at the bottom.
 */
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "DataJobs/JobFailure.h"

namespace Corvanta::Installer {

bool CompressJob::Execute() {
  auto* input = static_cast<HSFileJobData*>(GetInput(0));
  auto* data = static_cast<ManagedBuffer*>(GetInput(1));
  ArchiveFileHandle* compressor = input ? input->handle : nullptr;
  // The plain size has to be set before the handle is asked how much room the encoded file may
  // take.
  bool ok = compressor && data && SFileSetFileSize(compressor, data->GetCapacity());
  if (ok) {
    const uint64_t room = System_Varko::IOHandleGetSize(compressor);
    ok = room <= UINT32_MAX;
    if (ok) {
      Lock::RefPtr<ManagedBuffer> output(new ManagedBuffer(size_t(room), compressor));
      ArchiveFileHandle* memory = nullptr;
      // A capacity other than the one asked for means the allocation failed.
      ok = output->GetCapacity() == room && System_Varko::OpenMemoryIO(&memory, output.get());
      // Redirects the compressor into the output buffer; this must precede the write.
      ok = ok && System_Varko::IOHandleSetSource(compressor, memory, 0);
      (void)System_Varko::ReleaseIOHandle(&memory);
      ok = ok && SFileWriteFile(compressor, data->data(), uint32_t(data->GetCapacity()));
      if (ok) {
        // Trimmed once, after the whole file is encoded.
        const uint64_t compressed = SFileGetFileCompressedSize(compressor);
        // With room for 1000 bytes and 400 used, the buffer shrinks to 400; a count above the
        // capacity is a failure.
        ok = compressed <= output->GetCapacity() && output->Resize(size_t(compressed));
      }
      if (ok) {
        SetOutput(output.get());
        return true;
      }
    }
  }
  // Taken first, before building the name and message can change it.
  const uint32_t error = Error::GetLastError();
  const std::string name = JobFileName(compressor);
  if (IsNonfatalTarget()) {
    SetError(FormatWarning("WARNING: error %d compressing %s ", int(error), name.c_str()).c_str());
    return false;
  }
  ReportError(MakeMediaError("{MediaError%dReading%sonDisk%s} : CompressJob::Execute", int(error), name.c_str(),
                             JobPathParent(name).c_str()));
  return false;
}

}  // namespace Corvanta::Installer
