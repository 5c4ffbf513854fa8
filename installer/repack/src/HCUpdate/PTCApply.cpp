/*
 * Produces the new file's content from an opened patch, choosing the method by the patch's
 * transform type. The output must already have the target size, as ApplyPatchFile arranges,
 * because the bsdiff and copy branches fill exactly output->size bytes. Only the bsdiff branch
 * uses the source data; the other two work from the data inside the patch.
 */
#include <cstring>

#include "Corvanta/Archive/Patch.h"
#include "Corvanta/Installer/Foundation/Ogg.h"
#include "Corvanta/Installer/Repack/HCUpdate.h"
#include "HCUpdateInternal.h"

namespace Corvanta::Installer::HCUpdate {

InstallerStatus PTCApply(const char* entryName, Patch::Patch& patch, Util::Buffer* output, const uint8_t* sourceData,
                         size_t sourceLength) {
  uint32_t type = patch.GetTransformType();
  switch (type) {
    case Patch::kTransformPackedBsdiff:
    case Patch::kTransformBsdiff:
    case Patch::kTransformCoup:
      return PTCApply_BSDiff(entryName, patch, output, sourceData, sourceLength);
    case Patch::kTransformCpog: {
      size_t length = 0;
      const uint8_t* data = patch.GetTransformData(&length);
      // The decoder takes a 32-bit length, so a longer one is refused before the cast: 4294967296
      // bytes would otherwise be passed on as 0.
      if (length > UINT32_MAX) {
        return PatchError(entryName, FormatString("(Ogg data of %zu bytes.) ", length) +
                                         FormatLocalizedString("{ContactTechSupport} (HCUpdate::PTCApply)"));
      }
      return InstallerDecompressOgg(data, uint32_t(length), output);
    }
    case Patch::kTransformCopy: {
      size_t length = 0;
      const uint8_t* data = patch.GetTransformData(&length);
      // Copying the target size from shorter data would read past the patch and install whatever
      // follows it in memory.
      if (length < output->size) {
        return PatchError(entryName, FormatString("(COPY data of %zu bytes for a file of %zu bytes.) ", length,
                                                  output->size) +
                                         FormatLocalizedString("{ContactTechSupport} (HCUpdate::PTCApply)"));
      }
      // Longer data are accepted and only their start is used: 120 bytes for a file of 100 yield
      // the first 100.
      std::memcpy(output->bytes, data, output->size);
      return InstallerStatus::OK;
    }
    // A type not listed above fails here, so the output buffer, sized but not yet filled, is not
    // reported as a finished file.
    default:
      return PatchError(entryName, FormatString("(Unknown patch type: %d.) ", int32_t(type)) +
                                       FormatLocalizedString("{ContactTechSupport} (HCUpdate::PTCApply)"));
  }
}

}  // namespace Corvanta::Installer::HCUpdate
