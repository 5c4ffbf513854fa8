// Applying one patch held in memory: the patch jobs hand over the old data and the patch's bytes
// and get the new file's bytes back. The patch file is parsed by the archive library and dispatched
// on its transform type; data that are no patch at all stand for the complete new file.
//
// The functions keep no state and take no lock; any number run at once on different buffers. The
// entry name serves only in messages. A digest is the 16-byte MD5 the input was listed with; null
// or all zero means the input carries none.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Patch {
class Patch;
}

namespace Corvanta::Installer::HCUpdate {

// ApplyPatchFile with the arguments in the patch job's order.
InstallerStatus ApplyPatch(const char* entryName, const uint8_t* oldData, size_t oldLength, const uint8_t* patchData,
                           size_t patchLength, Util::Buffer* output, const uint8_t* digest = nullptr);

// The patched file into *output. Data that do not parse as a patch are the new file themselves,
// and with a digest only when they match it: a damaged patch must never be installed as the file.
// A patch whose target size is 0 leaves *output as it was.
InstallerStatus ApplyPatchFile(const char* entryName, const uint8_t* patchData, size_t patchLength,
                               Util::Buffer* output, const uint8_t* sourceData, size_t sourceLength,
                               const uint8_t* digest = nullptr);

// *output already has the patch's target size; fills it by the patch's transform type.
InstallerStatus PTCApply(const char* entryName, Patch::Patch& patch, Util::Buffer* output, const uint8_t* sourceData,
                         size_t sourceLength);
// The difference transforms: the source is checked against the patch before it is applied.
InstallerStatus PTCApply_BSDiff(const char* entryName, Patch::Patch& patch, Util::Buffer* output,
                                const uint8_t* sourceData, size_t sourceLength);

// False when the patch carries the whole result ("COPY", "CPOG", or data that are no patch), so the
// old file need not be read.
bool PatchNeedsSource(const uint8_t* patchData, size_t patchLength);

}  // namespace Corvanta::Installer::HCUpdate
