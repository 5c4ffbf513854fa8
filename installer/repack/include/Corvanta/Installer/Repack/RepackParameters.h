// What a repack element hands its converter, and the lookup that finds the archive holding an
// input.
//
// RepackParams is passed as its three parts, always in the order inputs, output, job. They live
// in the repack operation for the duration of one conversion and refer to its own fields without
// copying them: a job that runs later copies what it keeps.
//
// Threads: ResolveInput runs on the install thread (converters, graph builders, the patch set-up
// job) and holds the installer state's lock while it reads the base path and walks the archives.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

constexpr int32_t kRepackInputCount = 8;
// A lookup hint that gives the archive library none.
constexpr uint32_t kNoLookupHint = 0xFFFFFFFF;

// Input i of a repack: entry i of each array of the inputs part.
struct RepackInput {
  std::string name;  // symbol-expanded; empty: the input is absent
  int32_t channel = 0;
  Md5Digest digest{};  // all zero: no digest
  uint32_t lookupHint = kNoLookupHint;
};

struct RepackParams {
  struct Inputs {
    const std::array<std::string, kRepackInputCount>& names;
    const std::array<int32_t, kRepackInputCount>& channels;
    const std::array<Md5Digest, kRepackInputCount>& digests;
    const std::array<uint32_t, kRepackInputCount>& lookupHints;

    RepackInput Get(int32_t index) const {
      return RepackInput{names[index], channels[index], digests[index], lookupHints[index]};
    }
  };

  struct Output {
    // The size the write job compares with what it wrote; -1: no comparison (a repack's own).
    int64_t expectedSize = -1;
    // Zero bytes the write job appends after the data.
    uint32_t trailingZeros = 0;
    RepackTarget& target;  // not owned
    const std::string& to;
    const std::string& options;  // passed through to the target
  };

  struct Job {
    int64_t size = -1;  // the operation's size; -1: none given
    bool sizeIsEstimate = false;
    uint32_t line = 0;  // the file-list line every job names in its reports
    float weight = 0;   // the duration weight the jobs advance the progress by as they write
    int64_t writeOffset = -1;  // where the write jobs write; -1: append
    ArchiveHandle sourceArchive = 0;  // the archive holding input 0 when already known; 0: none
  };
};

// Where an input lies: a name in an archive, or a loose file on disk below the source path.
struct ResolvedInput {
  ArchiveHandle archive = 0;  // 0: the input is the disk file `name`
  // The name that matched: the base path followed by the input's name in the archive, or the
  // disk file's full path. Empty: not resolved.
  std::string name;
};

// Opens a resolved input for reading (*out is the caller's to close with SFileCloseFile): the
// name in its archive, or the disk file alone, never the other open archives. A lookup hint of
// kNoLookupHint gives the archive library none.
[[nodiscard]] InstallerStatus OpenResolvedInput(const ResolvedInput& input, const uint8_t* md5, uint32_t flags,
                                                ArchiveFileHandle** out, int64_t requiredSize = -1,
                                                uint32_t lookupHint = kNoLookupHint);

}  // namespace Corvanta::Installer
