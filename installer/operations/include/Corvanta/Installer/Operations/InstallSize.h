// <pad_install_size>, which adds a fixed number of megabytes to the disk space an install needs,
// and <progress>, which puts a line of text into the progress display when "executing" reaches
// it (after the work listed before it is done: it waits for the queued jobs, as the default
// flags say).
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

class PadInstallSize : public FileOperation {
 public:
  static constexpr uint32_t kNotGiven = 0xFFFFFFFF;
  static constexpr uint32_t kMaximumMegabytes = 4000;

  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  // ERROR unless megabytes, taken as unsigned, is at most 4000: a missing or negative value fails.
  InstallerStatus Validate() override;
  // The padding's bytes as disk space; no share of the progress range.
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override;
  InstallerStatus Execute() override;

  // A signed decimal number, kept as its 32-bit pattern.
  InstallerStatus SetMegabytes(const char* value);
  uint32_t GetMegabytes() const { return megabytes_; }

 private:
  uint32_t megabytes_ = kNotGiven;
};

class ProgressMessage : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  InstallerStatus Validate() override;
  // Hands the message to the progress display on the main thread without waiting; always OK.
  InstallerStatus Execute() override;

  InstallerStatus SetMessage(const char* value);
  const std::string& GetMessage() const { return message_; }

 private:
  std::string message_;
};

}  // namespace Corvanta::Installer
