/*
 * Applies a patch to one shipped file entirely in memory and lets the result reach the target
 * folder only after its MD5 matches the one the patch carries. ApplyUpdate reads both inputs,
 * checks that the patch belongs to this source, applies it, compares digests, then writes a staged
 * file and moves it into place. The order matters: each check guards the next step, and nothing is
 * written before the digest comparison passes. Failures go through Fail, which reports them and
 * supplies the return code.
 */
#include "DemoPatch.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Log.h"
#include "Corvanta/Installer/Progress.h"
#include "Corvanta/Patch.h"
#include "PackJobs.h"
#include "WholeFile.h"

namespace Demo {
namespace {
constexpr const char* kLog = "Logs/Demo.log";
constexpr const char* kFile = "Data/Levels.txt";

// Reports to stderr and the log, and returns 1 so that a caller can write `return Fail(...)`.
int Fail(const std::string& what) {
  std::fprintf(stderr, "demo: update of %s: %s\n", kFile, what.c_str());
  Corvanta::Log::Printf(0, kLog, "update of %s failed: %s\n", kFile, what.c_str());
  return 1;
}

std::string Hex(const uint8_t digest[16]) {
  // 16 bytes give 32 hex digits, plus the terminator.
  char hex[33];
  Corvanta::Crypto::DigestToHex(digest, 16, hex);
  return hex;
}

// Reads the code from its lowest byte up, with '?' for unprintable bytes: 0x00434241 becomes
// "ABC?".
std::string FourCCText(uint32_t fourCC) {
  std::string text;
  for (int shift = 0; shift < 32; shift += 8) {
    char c = char(fourCC >> shift);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}
}  // namespace

int ApplyUpdate(const std::string& source, const std::string& target, const std::string& patchPath) {
  Corvanta::Installer::ProgressStack& progress = Corvanta::Installer::GetProgressStack();
  EnterStep(kPatchStep, "Applying the update");
  // Pops the progress range on every return below, the failing ones included.
  struct Close {
    ~Close() { Corvanta::Installer::GetProgressStack().PopRange(); }
  } close;
  Corvanta::Util::ByteBuffer original, patchData;
  if (!ReadWhole(source + "/" + kFile, &original)) return Fail("cannot read the shipped file: " + LastErrorText());
  if (!ReadWhole(patchPath, &patchData)) return Fail("cannot read the patch \"" + patchPath + "\": " + LastErrorText());

  std::string why;
  std::unique_ptr<Corvanta::Patch::Patch> patch(Corvanta::Patch::OpenFromMemory(patchData.bytes, patchData.size, &why));
  if (!patch) return Fail("\"" + patchPath + "\" is no patch: " + why);
  // Only a chunked patch names the target's MD5, which is what makes the result checkable.
  uint64_t md5Offset = 0;
  Corvanta::Patch::ChunkHeader md5Header{};
  // The tests run in this order because the subtraction needs the offset that FindChunk fills in.
  if (std::strcmp(patch->GetTypeName(), "v2patch") != 0 ||
      !Corvanta::Patch::FindChunk(patchData.bytes, patchData.size, Corvanta::Patch::kFourCCMd5, &md5Offset, &md5Header) ||
      patchData.size - md5Offset < Corvanta::Patch::kMd5ChunkSize)
    return Fail("the patch carries no target MD5");
  // Points into patchData, which must stay alive and unresized until the digest comparison.
  const uint8_t* expected = patchData.bytes + md5Offset + 24;

  if (patch->GetSourceSize() != original.size)
    return Fail("the patch is for a file of " + std::to_string(patch->GetSourceSize()) + " bytes, the shipped one has " +
                std::to_string(original.size));
  if (!patch->VerifySource(original.bytes, original.size, &why)) return Fail("the patch is for another file " + why);

  size_t targetSize = patch->GetTargetSize();
  Corvanta::Util::ByteBuffer updated;
  // An empty target skips the allocation and still goes through the digest check.
  if (targetSize && !updated.Resize(targetSize)) return Fail("out of memory for " + std::to_string(targetSize) + " bytes");
  if (!patch->Apply(original.bytes, original.size, updated.bytes, targetSize))
    return Fail("the " + FourCCText(patch->GetTransformType()) + " patch does not apply");
  uint8_t actual[16];
  Corvanta::Crypto::Md5Digest(actual, updated.bytes, targetSize);
  if (std::memcmp(actual, expected, 16) != 0)
    return Fail("the result's MD5 " + Hex(actual) + " is not the expected " + Hex(expected));

  std::string final = target + "/" + kFile;
  // Staged in the destination's own folder, with the process id keeping two running demos apart.
  std::string staged = final + ".temp-" + std::to_string(getpid());
  if (!Corvanta::File::EnsureParentDirectory(final.c_str())) return Fail("cannot create its folder: " + LastErrorText());
  if (!WriteWhole(staged, updated.bytes, targetSize)) {
    // The error text is taken before DiscardStaged runs, so that the cleanup's own file work
    // cannot replace it.
    std::string problem = "cannot write: " + LastErrorText();
    return Fail(problem + DiscardStaged(staged));
  }
  if (!Corvanta::File::Move(staged.c_str(), final.c_str())) {
    std::string problem = "cannot commit: " + LastErrorText();
    return Fail(problem + DiscardStaged(staged));
  }

  progress.SetFraction(1.0f);
  PrintLine("patched  %s %zu -> %zu bytes (%s patch of %zu bytes), md5 ok", kFile, original.size, targetSize,
            FourCCText(patch->GetTransformType()).c_str(), patchData.size);
  Corvanta::Log::Printf(0, kLog, "patched %s: %zu -> %zu bytes, md5 %s\n", kFile, original.size, targetSize,
                        Hex(actual).c_str());
  return 0;
}

}  // namespace Demo
