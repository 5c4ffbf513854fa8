// Repack: the operation of the file list's <repack> element. Up to eight inputs (names in the open
// source archives, by archive channel, each with an optional MD5 digest) become one entry of the
// current repack target through the operation's converter. It estimates the entry's disk space and
// duration, hands the conflict check, preflight and postflight to the target for its output name,
// and while the list executes hands the work to the converter.
//
// The attributes are applied in document order; values are expanded through Symbols, except the
// type and the digests. The operation owns its converter, set by "type" or, at the latest, by
// Validate; the target is looked up anew in every phase, since the enclosing <repack_into> makes
// it current for its scope. Errors name the line of the file list the element stood on.
//
// Parsing and the phases run on one thread at a time; the operation holds no lock.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"
#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Installer/Repack/RepackParameters.h"

namespace Corvanta::Installer {

class Repack final : public FileOperation {
 public:
  // The size of a repack that was given none.
  static constexpr int64_t kNoSize = -1;

  Repack() { lookupHints_.fill(kNoLookupHint); }

  // The factory of the file list's "repack" class: the operation is handed out also when an
  // attribute failed, carrying every attribute that parsed.
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  // "type": the converter of that name (case matters; the value is not expanded). An unknown
  // name is an unknown attribute; a second converter is an ERROR.
  InstallerStatus SetConverter(const char* value);
  // "from", "input0", "input1" and "inputI_channelJ": input I's name, and its channel J ("input1"
  // reads channel 1).
  template <int Input, int Channel>
  InstallerStatus SetInput(const char* value);
  // "md5", "md5_inputI": exactly 32 hexadecimal digits, in either case; anything else is an ERROR
  // and leaves the digest as it was.
  template <int Input>
  InstallerStatus SetMD5(const char* value);
  InstallerStatus SetTo(const char* value);
  // The leading decimal number in 64 bits; a trailing '?' marks an estimate. -1 is no size; a
  // number out of range or below -1 is an ERROR.
  InstallerStatus SetSize(const char* value);
  InstallerStatus SetOptions(const char* value);

  // An empty output name becomes input 0's; no converter becomes the pass-through one. The
  // converter must take the count of inputs 0 and 1 that have names, and an output name must be
  // left by then; a missing size is a WARNING.
  InstallerStatus Validate() override;
  // The size times the converter's and the target's factors, in single precision as the weights
  // are; one byte and weight 1 without a size.
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override;
  InstallerStatus ConflictCheck() override;
  InstallerStatus Preflight() override;
  // No phase calls it: whether every named input of channel 0 can be found.
  InstallerStatus ApplyScope() override;
  // No progress range of its own: the write jobs carry the operation's weight.
  void BeginProgress(bool* started) override;
  void EndProgress() override;
  InstallerStatus Execute() override;
  InstallerStatus Postflight() override;
  // The converter's; kWaitForJobsBefore without one.
  uint32_t GetFlags() override;

  RepackInput GetInput(int32_t index) const;
  const std::string& GetTo() const { return to_; }
  const std::string& GetOptions() const { return options_; }
  int64_t GetSize() const { return size_; }
  bool IsSizeEstimate() const { return sizeIsEstimate_; }
  // Null until "type" or Validate sets one.
  Converter* GetConverter() const { return converter_.get(); }
  // The line of the file list the element stood on; 0 when it was not read from one.
  unsigned GetLine() const { return line_; }

 private:
  // The status with the element's line named before its origin ("... (Repack::Validate)").
  InstallerStatus AtLine(InstallerStatus status) const;
  Converter& EnsureConverter();

  std::array<int32_t, kRepackInputCount> channels_{};
  std::array<std::string, kRepackInputCount> names_;
  std::array<Md5Digest, kRepackInputCount> digests_{};
  std::array<uint32_t, kRepackInputCount> lookupHints_;
  std::string to_;
  std::string options_;
  std::unique_ptr<Converter> converter_;
  int64_t size_ = kNoSize;
  bool sizeIsEstimate_ = false;  // never cleared
  unsigned line_ = 0;
};

}  // namespace Corvanta::Installer
