/*
 * Carries one repack entry through the phases of an install, from validation and the space
 * estimate to execution and postflight. The phases share the entry's fields: Validate fills in a
 * missing output name and converter, and the space calculation leaves the weight that Execute
 * hands to the converter's job. Phases that need a target fetch the current one anew and return an
 * error when none is set.
 */
#include <cmath>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Repack/Repack.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {
namespace {

// Far beyond any disk, and low enough that the list's total of many such estimates stays in 64 bits.
constexpr float kMaxDiskSpace = 9007199254740992.0f;  // 2^53 bytes

InstallerStatus Unspecified(const char* operation) {
  return InstallerStatus::MakeError(FormatString("Repack target was unspecified. (%s)", operation));
}

}  // namespace

// Falls back to the "raw" converter when none was set, and keeps it, so later phases work with the
// same object. The result is dereferenced unchecked: "raw" must remain a name that CreateConverter
// knows.
Converter& Repack::EnsureConverter() {
  if (!converter_) converter_ = CreateConverter("raw");
  return *converter_;
}

InstallerStatus Repack::Validate() {
  // The output takes the first input's name by default, so the check for a missing name below
  // fails only when both are empty.
  if (to_.empty()) to_ = names_[0];
  Converter& converter = EnsureConverter();
  const int32_t count = int32_t(!names_[0].empty()) + int32_t(!names_[1].empty());
  if (!converter.AcceptsInputCount(count)) {
    const std::string input0 = PathToPosix(names_[0]);
    return AtLine(InstallerStatus::MakeError(
        FormatString("Converter for \"%s\" cannot take %d input(s). (Repack::Validate)", input0.c_str(), int(count))));
  }
  // An entry without a name would be written as the target folder or archive itself.
  if (to_.empty())
    return AtLine(InstallerStatus::MakeError("No name was given for the output of a repack. (Repack::Validate)"));
  // Tested last because it is only a warning: the entry can still run, and the space calculation
  // then counts it as one byte with weight 1.
  if (size_ == kNoSize)
    return AtLine(InstallerStatus::MakeWarning(
        FormatString("No size was given for \"%s\". (Repack::Validate)", PathToPosix(names_[0]).c_str())));
  return InstallerStatus::OK;
}

InstallerStatus Repack::CalculateDiskSpaceAndInstallDuration() {
  RepackTarget* target = GetInstallerState().GetCurrentRepackTarget();
  if (!target) return AtLine(Unspecified("Repack::CalculateDiskSpaceAndInstallDuration"));
  if (size_ == kNoSize) {
    diskSpace_ = 1;
    weight_ = 1.0f;
    return InstallerStatus::OK;
  }
  Converter& converter = EnsureConverter();
  // Single precision, each product rounded before the next, as the weights of the list are.
  const float size = float(size_);
  // A float keeps 24 significant bits, so a size of 16777217 is counted as 16777216. With factors
  // 1.5 and 2, a size of 1000 gives 3000.
  const float disk = float(size * converter.GetDiskSpaceFactor()) * target->GetDiskSpaceFactor();
  const float duration = float(size * converter.GetDurationFactor()) * target->GetDurationFactor();
  // The cap comes before the cast, because converting a float beyond the range of int64_t is
  // undefined.
  diskSpace_ = int64_t(std::fmin(std::floor(disk), kMaxDiskSpace));
  weight_ = duration;
  return InstallerStatus::OK;
}

InstallerStatus Repack::ConflictCheck() {
  RepackTarget* target = GetInstallerState().GetCurrentRepackTarget();
  if (!target) return AtLine(Unspecified("Repack::ConflictCheck"));
  return target->ConflictCheck(to_.c_str());
}

InstallerStatus Repack::Preflight() {
  RepackTarget* target = GetInstallerState().GetCurrentRepackTarget();
  if (!target) return AtLine(Unspecified("Repack::Preflight"));
  return target->Preflight(to_.c_str());
}

InstallerStatus Repack::Postflight() {
  RepackTarget* target = GetInstallerState().GetCurrentRepackTarget();
  if (!target) return AtLine(Unspecified("Repack::Postflight"));
  return target->Postflight(to_.c_str());
}

InstallerStatus Repack::ApplyScope() {
  InstallerStatus result;
  for (int32_t index = 0; index < kRepackInputCount; ++index) {
    // Only named inputs on channel 0 are looked up here. What is found is dropped and just the
    // status kept, and the loop goes on after a failure so that the remaining inputs are tried
    // too.
    if (names_[index].empty() || channels_[index] != 0) continue;
    ResolvedInput found;
    result.Merge(AtLine(Converter::ResolveInput(GetInstallerState(), names_[index], digests_[index], 0, &found)));
  }
  return result;
}

void Repack::BeginProgress(bool* started) { *started = false; }
void Repack::EndProgress() {}

InstallerStatus Repack::Execute() {
  RepackTarget* target = GetInstallerState().GetCurrentRepackTarget();
  if (!target) return AtLine(Unspecified("Repack::Execute"));
  // An entry that the target fails to begin is neither noted as begun nor given to the converter.
  const InstallerStatus begun = target->BeginEntry(to_.c_str());
  if (begun.level >= InstallerStatus::kError) return AtLine(begun);
  target->NoteEntryBegun(to_);
  const RepackParams::Inputs inputs{names_, channels_, digests_, lookupHints_};
  const RepackParams::Output output{-1, 0, *target, to_, options_};
  RepackParams::Job job;
  job.size = size_;
  job.sizeIsEstimate = sizeIsEstimate_;
  job.line = line_;  // the jobs name it in their reports
  job.weight = weight_;
  return EnsureConverter().Repack(inputs, output, job);
}

// Asking does not create the default converter: an entry without one answers kWaitForJobsBefore,
// while after Validate the answer comes from its converter.
uint32_t Repack::GetFlags() { return converter_ ? converter_->GetFlags() : uint32_t(kWaitForJobsBefore); }

}  // namespace Corvanta::Installer
