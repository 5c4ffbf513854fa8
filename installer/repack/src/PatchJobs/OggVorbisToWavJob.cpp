#include <cstdint>

#include "Corvanta/Installer/Foundation/Ogg.h"
#include "Corvanta/Installer/Repack/PatchJobs.h"
#include "DataJobs/JobFailure.h"

namespace Corvanta::Installer {

bool OggVorbisToWavJob::Execute() {
  auto* input = dynamic_cast<ManagedBuffer*>(GetInput(0));
  // The converter takes 32-bit lengths; a longer stream is no Ogg file an entry could come from.
  if (input && input->size <= UINT32_MAX) {
    Lock::RefPtr<ManagedBuffer> output(new ManagedBuffer(input->GetCapacity()));
    if (ConvertOggToWav(input->data(), uint32_t(input->size), output.get())) {
      SetOutput(output.get());
      return true;
    }
  }
  ReportError(MakeMediaError("Couldn't decompress Ogg data. {ContactTechSupport} (InstallerDecompressOgg)"));
  return false;
}

}  // namespace Corvanta::Installer
