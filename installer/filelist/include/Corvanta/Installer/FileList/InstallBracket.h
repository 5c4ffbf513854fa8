// The operations that frame the work of a file list: BeginInstall and FinishInstall open and close
// an install (<multipass_install>, <install>), BeginNonfatal and EndNonfatal a block whose
// execution errors do not stop the install (<nonfatal>). None keeps a state of its own; weight and
// disk space stay 0.
//
// FinishInstall registers the install log file with the conflict manager, which lives in a library
// above this one: that library installs its registration here at start-up (SetConflictRegistration).
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

// The conflict manager's registration of a file the install creates.
class ConflictRegistration {
 public:
  virtual ~ConflictRegistration() = default;
  // Registers the file at path (file-system form) as one that the given pass creates, with the
  // default uninstall rule and the shared resolution "replace" without a message; an optional
  // file's ERROR or CANCEL comes back as a WARNING. Default (no conflict manager): registers
  // nothing and returns OK.
  virtual InstallerStatus AddFileOrWarn(int32_t pass, const std::string& path, bool optional);
};

// Installs the registration (not owned; it must outlive its use); null puts the default back.
// Meant for start-up and tests, before the phases run.
void SetConflictRegistration(ConflictRegistration* registration);
ConflictRegistration& GetConflictRegistration();

// Start of <multipass_install>, and of <install> with a pass.
class BeginInstall : public FileOperation {
 public:
  // Takes no attributes.
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  // Appends the install banner to the install log: the product's display name with its variant,
  // the install folder in slash form and the local time.
  InstallerStatus Preflight() override;
  InstallerStatus Execute() override;
};

// End of <multipass_install> and of <install>.
class FinishInstall : public FileOperation {
 public:
  // The attributes are not looked at.
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  // Registers the install log file as created by pass 1, whichever pass this stands in; OK when
  // the product keeps no install log. Only an ERROR or CANCEL of the registration is passed on.
  InstallerStatus ConflictCheck() override;
  InstallerStatus Execute() override;
  // The success line ("{InstallSuccessful}") as a MESSAGE, which the phase logs.
  InstallerStatus Postflight() override;
};

// Start of <nonfatal>. Blocks nest; the installer state counts the open ones.
//
// Both ends wait for the pending jobs themselves (their flags are 0) so that the depth moves on
// every path: jobs queued before a mark report at the depth before it, an ERROR of theirs inside a
// block comes back as a MESSAGE (the phases' non-fatal rule), and a failed job never leaves a
// block open, nor an inner block unopened, while the phase goes on.
class BeginNonfatal : public FileOperation {
 public:
  // Takes no attributes.
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  // Waits for the jobs, then raises the depth. A job ERROR outside any block, or a CANCEL, is the
  // result and the block is not opened: the phase stops there.
  InstallerStatus Execute() override;
  uint32_t GetFlags() override;
};

// End of <nonfatal>.
class EndNonfatal : public FileOperation {
 public:
  // The attributes are not looked at.
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  // Waits for the block's jobs, their ERROR downgraded, then always lowers the depth.
  InstallerStatus Execute() override;
  uint32_t GetFlags() override;
};

}  // namespace Corvanta::Installer
