// The converters: how the inputs of one repack element become one entry of the current repack
// target. Five build a job graph on the installer's pools and return once it is queued; the empty
// file and the delete marker are written at once on the install thread.
//
// A converter carries no data: everything per operation lives in the repack operation and reaches
// the converter as the three parts of RepackParams. The operation owns its converter.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Repack/RepackParameters.h"

namespace Corvanta::Installer {

// Input 0 as the converter looked it up: where it lies and under which name, or (an ERROR, the
// location empty) why it lies nowhere. The patch graph goes on without it, for its first patch may
// carry the whole new file; every other graph stops with that ERROR.
struct LookedUpInput {
  InstallerStatus status;
  ResolvedInput location;
};

// A job-graph builder: given input 0 as looked up, the write flags, the installer state and the
// three parts of the parameters. It adds its jobs, queues them and returns what went wrong while
// building; the jobs report their own failures through the controller's status queue. A builder
// that stops before queueing anything returns an ERROR: the entry it was to write is missing.
using JobGraphBuilder = InstallerStatus (*)(const LookedUpInput& input0, uint32_t writeFlags, InstallerState& state,
                                            const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                            const RepackParams::Job& job);

class Converter {
 public:
  // GetFlags: the framework waits for every pending job before the operation runs.
  static constexpr uint32_t kWaitForJobs = 2;
  // GetFlags: no waiting.
  static constexpr uint32_t kNoWait = 1;

  virtual ~Converter() = default;
  virtual InstallerStatus Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                 const RepackParams::Job& job) = 0;
  virtual uint32_t GetFlags() = 0;
  virtual float GetDiskSpaceFactor() { return 1.0f; }
  virtual float GetDurationFactor() { return 1.0f; }
  // n: how many of inputs 0 and 1 have a name.
  virtual bool AcceptsInputCount(int32_t n) { return n == 1; }

  // Finds the input of this name and digest for its channel (0 to 7): in the channel's archives
  // newest first, then, with a digest only, in the patch and then the reuse archives, each newest
  // first; the name looked for is the base path followed directly by the input's name. Failing
  // that, a loose file of that name below the source path, which the name may not climb out of.
  // An input found nowhere is an ERROR naming it, with *found empty.
  [[nodiscard]] static InstallerStatus ResolveInput(InstallerState& state, const std::string& name,
                                                    const Md5Digest& digest, int32_t channel, ResolvedInput* found);
  // The body of the five job-graph converters: resolves input 0, asks the target for the write
  // flags, runs the builder, then holds the install thread back while the controller has more
  // jobs pending than its high limit.
  static InstallerStatus RunJobGraph(JobGraphBuilder builder, const RepackParams::Inputs& inputs,
                                     const RepackParams::Output& output, const RepackParams::Job& job);
  // Writes the whole buffer as one entry of the target; a partial entry is discarded.
  static InstallerStatus WriteOutput(RepackTarget& target, const Util::Buffer& buffer, const std::string& to,
                                     const std::string& sourceName, const std::string& options);
};

// "raw", and the converter of a repack without a type.
class PassthroughConverter final : public Converter {
 public:
  InstallerStatus Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                         const RepackParams::Job& job) override;
  uint32_t GetFlags() override { return kNoWait; }
};

// "emptyfile": a zero-length entry, written at once.
class EmptyFileConverter final : public Converter {
 public:
  InstallerStatus Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                         const RepackParams::Job& job) override;
  uint32_t GetFlags() override { return kWaitForJobs; }
  bool AcceptsInputCount(int32_t n) override { return n == 0; }
};

// "vrkcopy": the stored bytes with their file entry, block for block, into a target archive.
class VarkoCopyConverter final : public Converter {
 public:
  InstallerStatus Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                         const RepackParams::Job& job) override;
  uint32_t GetFlags() override { return kNoWait; }
  float GetDurationFactor() override { return 0.2f; }
};

// "deletemarker": a delete marker in the target archive, written at once.
class DeleteMarkerConverter final : public Converter {
 public:
  InstallerStatus Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                         const RepackParams::Job& job) override;
  uint32_t GetFlags() override { return kWaitForJobs; }
  bool AcceptsInputCount(int32_t n) override { return n == 0; }
};

// "ogg": an Ogg Vorbis stream installed as WAV data.
class OggConverter final : public Converter {
 public:
  InstallerStatus Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                         const RepackParams::Job& job) override;
  uint32_t GetFlags() override { return kNoWait; }
  float GetDiskSpaceFactor() override { return 1.9f; }
  float GetDurationFactor() override { return 18.0f; }
};

// "patch": input 0 is the old file, inputs 1 to 7 the patches applied in index order.
class PatchConverter final : public Converter {
 public:
  InstallerStatus Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                         const RepackParams::Job& job) override;
  uint32_t GetFlags() override { return kNoWait; }
  float GetDurationFactor() override { return 1.5f; }
  bool AcceptsInputCount(int32_t n) override { return n > 1; }
};

// "copypatch": a patch that needs no old data.
class CopyPatchConverter final : public Converter {
 public:
  InstallerStatus Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                         const RepackParams::Job& job) override;
  uint32_t GetFlags() override { return kNoWait; }
};

// The converter of a type name ("raw", "emptyfile", "vrkcopy", "deletemarker", "ogg", "patch",
// "copypatch"; case matters); null for any other name.
std::unique_ptr<Converter> CreateConverter(std::string_view type);

// The builders, one per job-graph converter. Each returns what went wrong while building.
InstallerStatus BuildPassthroughJobs(const LookedUpInput& input0, uint32_t writeFlags, InstallerState& state,
                                     const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                     const RepackParams::Job& job);
InstallerStatus BuildOggJobs(const LookedUpInput& input0, uint32_t writeFlags, InstallerState& state,
                             const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                             const RepackParams::Job& job);
InstallerStatus BuildCopyPatchJobs(const LookedUpInput& input0, uint32_t writeFlags, InstallerState& state,
                                   const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                   const RepackParams::Job& job);
InstallerStatus BuildPatchJobs(const LookedUpInput& input0, uint32_t writeFlags, InstallerState& state,
                               const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                               const RepackParams::Job& job);
InstallerStatus BuildVarkoCopyJobs(const LookedUpInput& input0, uint32_t writeFlags, InstallerState& state,
                                   const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                   const RepackParams::Job& job);

}  // namespace Corvanta::Installer
