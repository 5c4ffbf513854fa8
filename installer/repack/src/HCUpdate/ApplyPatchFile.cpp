#include <algorithm>
#include <cstring>
#include <memory>

#include "Corvanta/Archive/Patch.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Installer/Repack/HCUpdate.h"
#include "HCUpdateInternal.h"

namespace Corvanta::Installer::HCUpdate {
namespace {

bool HasDigest(const uint8_t* digest) {
  return digest && std::any_of(digest, digest + 16, [](uint8_t b) { return b != 0; });
}

InstallerStatus OutOfMemory(const char* entryName, size_t size) {
  return PatchError(entryName, FormatString("(Out of memory for %zu bytes.) ", size) +
                                   FormatLocalizedString("{ContactTechSupport} (HCUpdate::ApplyPatchFile)"));
}

// Data that are no patch stand for the new file. Listed with a digest, they must be that file: a
// patch damaged in its header would otherwise be installed in place of the file it should make.
InstallerStatus TakeAsNewFile(const char* entryName, const uint8_t* data, size_t length, Util::Buffer* output,
                              const uint8_t* digest) {
  if (HasDigest(digest)) {
    uint8_t actual[16];
    Crypto::Md5Digest(actual, data, length);
    if (std::memcmp(actual, digest, 16) != 0) {
      char expectedHex[33], actualHex[33];
      Crypto::DigestToHex(digest, 16, expectedHex);
      Crypto::DigestToHex(actual, 16, actualHex);
      return PatchError(entryName, FormatString("(No patch, and MD5 mismatch: expected 0x%s, actual 0x%s.) ",
                                                expectedHex, actualHex) +
                                       FormatLocalizedString("{ContactTechSupport} (HCUpdate::ApplyPatchFile)"));
    }
  }
  if (!output->Resize(length)) return OutOfMemory(entryName, length);
  if (length) std::memcpy(output->bytes, data, length);
  return InstallerStatus::OK;
}

}  // namespace

InstallerStatus ApplyPatchFile(const char* entryName, const uint8_t* patchData, size_t patchLength,
                               Util::Buffer* output, const uint8_t* sourceData, size_t sourceLength,
                               const uint8_t* digest) {
  std::unique_ptr<Patch::Patch> patch(Patch::OpenFromMemory(patchData, patchLength));
  if (!patch) return TakeAsNewFile(entryName, patchData, patchLength, output, digest);
  uint32_t targetSize = patch->GetTargetSize();
  if (targetSize == 0) return InstallerStatus::OK;
  // The old content is of no use; dropping it first keeps one copy in memory, not two.
  (void)output->Resize(0);
  if (!output->Resize(targetSize)) return OutOfMemory(entryName, targetSize);
  return PTCApply(entryName, *patch, output, sourceData, sourceLength);
}

}  // namespace Corvanta::Installer::HCUpdate
