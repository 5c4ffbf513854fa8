// The chain of older versions behind a delta file: each found by opening the same name again in
// the archives below the one that holds the newer version. Handles only go down the list of open
// archives, so a chain ends after at most as many levels as there are archives.
#include <cstring>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "Delta/Delta.h"
#include "Files/Files.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {
using Corvanta::Varko::Record;
namespace E = Corvanta::Error;

bool ReadPatchBytes(void* argument, uint64_t offset, void* destination, size_t count) {
  return count <= ~uint32_t(0) &&
         ReadBeneathDelta(static_cast<IOHandle*>(argument), offset, destination, uint32_t(count));
}

// The source and target MD5 from the patch's "MD5_" chunk; a patch that turns a file into itself
// is no patch of a delta file.
bool LearnPatchMD5s(DeltaState* state) {
  Corvanta::Varko::PatchMd5Record md5s{};
  if (!Corvanta::Varko::ReadPatchMd5Record(ReadPatchBytes, state->owner, state->deltaSize, &md5s)) {
    Record(E::kArchiveCorrupt, "%s - no \"MD5_\" chunk in the patch - %s", "PrepareSourceChain",
           state->owner->name ? state->owner->name : "");
    return false;
  }
  if (std::memcmp(md5s.source, md5s.target, sizeof md5s.source) == 0) {
    Record(E::kArchiveCorrupt, "%s - the patch's source and target MD5 are equal - %s", "PrepareSourceChain",
           state->owner->name ? state->owner->name : "");
    return false;
  }
  std::memcpy(state->sourceMD5, md5s.source, sizeof state->sourceMD5);
  std::memcpy(state->targetMD5, md5s.target, sizeof state->targetMD5);
  return true;
}

// The older version: the same name in the archives below the one the file was found in. The
// version with the patch's source MD5 is looked for first, so that archives holding other versions
// are passed over; archives that keep no MD5s are then searched by name alone (the source's bytes
// are checked against that MD5 when they are read).
bool OpenSrcFile(DeltaState* state) {
  IOHandle* handle = state->owner;
  const ArchiveHandle from = handle->foundIn ? handle->foundIn : handle->archive ? handle->archive->handle : 0;
  ArchiveFileHandle* source = nullptr;
  uint32_t result = kFileResultFailed;
  if (from) {
    result = SFileOpenFileEx(from, handle->name, state->sourceMD5, kOpenBelow, &source, nullptr, -1);
    if (result == kFileResultFailed)
      result = SFileOpenFileEx(from, handle->name, nullptr, kOpenBelow, &source, nullptr, -1);
  }
  if (result != kFileResultFailed) {  // an entry, or a loose file of a directory archive below
    state->source = source;
    return true;
  }
  Record(E::kArchiveFileInvalid, "%s - fail to open ", "OpenSrcFile");
  handle->repairable = 0;
  return false;
}

}  // namespace

bool PrepareSourceChain(DeltaState* state, ChainMode mode) {
  IOHandle* handle = state->owner;
  if (IsZeroMD5(state->sourceMD5) && !LearnPatchMD5s(state)) return false;
  if (!state->source) (void)OpenSrcFile(state);  // clears repairable on failure, which is the answer
  if (mode == ChainMode::kRead) {
    for (DeltaState* level = state; level && level->source;) {
      IOHandle* older = level->source->io;
      if (!ReadAndInitializeMetadata(older)) {
        (void)SFileCloseFile(level->source);  // a reader left on the neutral stack: nothing to lose
        level->source = nullptr;
        handle->repairable = 0;
        break;
      }
      level = DeltaStateOf(older);  // none for the base file: the chain is complete
    }
  }
  return handle->repairable;
}

}  // namespace System_Varko
