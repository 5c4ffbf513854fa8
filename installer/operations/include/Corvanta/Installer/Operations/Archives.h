// The archive scopes of the file list: OpenArchive (<archive>), which opens the archives the repack
// inputs read, and OpenRepackTarget (<repack_into>), which makes the target the repacks write to,
// with RepackTargetFactory, through which the repack pipeline builds that target.
//
// OpenArchive: the <archive> element. While the list executes it opens a VRK archive, or a view of
// a folder inside one, authenticates it when the element carries a signature, and pushes it on its
// channel's stack of the installer state, where the repack inputs of the scope look for their data.
// </archive> (CloseArchive) pops it again.
//
// Every way of ending without a usable archive pushes a placeholder (a null handle) that draws its
// own stamp, so the matching </archive> always removes this scope's own entry and never an outer
// archive: a missing optional archive, and, where a non-fatal block lets the failure pass, a file or
// archive that did not open, a view that did not open, and an archive whose signature failed.
// Unauthenticated data is used only when the user asked for it with the weaksignaturecheck option.
//
// The operation owns its key bytes. It runs on the thread that runs the phases.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/FileList/FileOperation.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"
#include "Corvanta/Installer/Operations/UninstallInfo.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

class OpenArchive : public FileOperation {
 public:
  // The folder the path is read from.
  enum Origin : int32_t {
    kOriginSource = 0,     // "disc", "source": the source path
    kOriginTarget = 1,     // the target path
    kOriginInstaller = 2,  // the bootstrap folder
    kOriginBundle = 3,     // the application bundle's resources folder
    kOriginRoot = 4,       // the path alone
  };

  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  // The attribute handlers (document order; a later attribute overwrites an earlier one).
  InstallerStatus SetOrigin(const char* value);
  InstallerStatus SetPath(const char* value);
  InstallerStatus SetChannel(const char* value);
  // "modulus/exponent/text", the key bytes in hexadecimal as the library takes them. Without an
  // exponent the archive is checked against the library's built-in key.
  InstallerStatus SetSignature(const char* value);
  InstallerStatus SetView(const char* value);
  InstallerStatus SetOptional(const char* value);

  // An empty path or a channel outside 0..7.
  InstallerStatus Validate() override;
  // Opens, authenticates and pushes (see above).
  InstallerStatus Execute() override;

  const std::string& GetPath() const { return path_; }
  const std::string& GetView() const { return view_; }
  int32_t GetOrigin() const { return origin_; }
  int32_t GetChannel() const { return channel_; }
  bool IsSignatureWanted() const { return signatureWanted_; }
  bool IsOptional() const { return optional_; }
  const std::vector<uint8_t>& GetModulus() const { return modulus_; }
  const std::vector<uint8_t>& GetExponent() const { return exponent_; }
  const std::string& GetSignatureText() const { return signatureText_; }

 private:
  std::string OriginFolder() const;
  // Opens the file and the archive over it at a new stamp; 0 with *errorCode set when either fails.
  ArchiveHandle OpenFile(const std::string& diskPath, uint32_t* errorCode) const;
  InstallerStatus OpenFailed(uint32_t errorCode, const std::string& diskPath, const std::string& folder) const;
  // ERROR (or the WARNING the user allowed) when the check fails; OK when it passes.
  InstallerStatus Authenticate(ArchiveHandle archive, const std::string& diskPath);
  // Replaces *archive with its view; ERROR (archive closed, *archive 0) when the view fails.
  InstallerStatus OpenView(ArchiveHandle* archive, const std::string& diskPath) const;
  void PushPlaceholder() const;

  std::string path_;
  std::string view_;
  int32_t origin_ = kOriginSource;
  int32_t channel_ = 0;
  bool signatureWanted_ = false;  // cleared by the first successful check
  bool optional_ = false;
  std::vector<uint8_t> modulus_;
  std::vector<uint8_t> exponent_;
  std::string signatureText_;
};

// The builder of the three kinds of repack target, supplied by the repack pipeline at start-up (it
// lies above this library). Each call returns a new target that the installer state then owns; the
// target keeps the uninstall pointer, whose rule outlives it. Called on the thread that runs the
// phases.
class RepackTargetFactory {
 public:
  virtual ~RepackTargetFactory() = default;
  virtual RepackTarget* CreateVRKTarget(const char* archivePath, int32_t version,
                                        const RepackTarget::ConflictResolution& conflict, UninstallInfo* uninstall,
                                        const char* options) = 0;
  virtual RepackTarget* CreateFileTarget(const RepackTarget::ConflictResolution& conflict, UninstallInfo* uninstall,
                                         const char* options) = 0;
  virtual RepackTarget* CreateForkTarget(const RepackTarget::ConflictResolution& conflict, UninstallInfo* uninstall,
                                         const char* options) = 0;
};

// Not owned; null (the start) leaves repack_into without targets, which it reports as an ERROR.
// Main thread, before any install phase.
void SetRepackTargetFactory(RepackTargetFactory* factory);
RepackTargetFactory* GetRepackTargetFactory();

// OpenRepackTarget: the <repack_into> element (and the target scope of the older copy, extract and
// move elements). In every phase after validation it builds a fresh target and makes it the
// installer state's current one; </repack_into> releases it.
//
// Scopes of repack targets do not nest: a target made while another is current would leave that
// one unreleased, its archive never written back. Such an inner scope is refused with an ERROR
// naming its line of the file list, and the outer target stays current.
class OpenRepackTarget : public FileOperation {
 public:
  enum Type : int32_t {
    kTypeNone = 0,
    kTypeVRK = 1,
    kTypeFile = 2,
    kTypeFork = 3,
    kTypeStreamVRK = 4,
    kTypeMigrateVRK = 5,
  };

  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  InstallerStatus SetRepackType(const char* value);
  InstallerStatus SetContainer(const char* value);
  InstallerStatus SetConflict(const char* value);
  InstallerStatus SetUninstall(const char* value);
  InstallerStatus SetOptions(const char* value);
  // Accepted and kept; nothing reads it.
  InstallerStatus SetVRKCopy(const char* value);
  // Decimal, the low 32 bits; a trailing '?' marks an estimate.
  InstallerStatus SetSize(const char* value);
  InstallerStatus SetVRKVersion(const char* value);

  InstallerStatus Validate() override;
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override;
  InstallerStatus ConflictCheck() override;
  InstallerStatus Preflight() override;
  InstallerStatus Execute() override;
  InstallerStatus Postflight() override;
  // The scope opens no progress range of its own.
  void BeginProgress(bool* started) override;
  void EndProgress() override;

  // Builds the target and makes it current; ERROR for a type without a target, for a missing
  // target builder, and inside another repack target scope.
  InstallerStatus InternalExecute();

  int32_t GetType() const { return type_; }
  const ConflictResolution& GetConflict() const { return conflict_; }
  const UninstallInfo& GetUninstall() const { return uninstall_; }
  const std::string& GetContainer() const { return container_; }
  const std::string& GetOptions() const { return options_; }
  int32_t GetSize() const { return size_; }
  bool IsSizeEstimate() const { return sizeEstimate_; }
  int32_t GetVRKVersion() const { return vrkVersion_; }
  // The line of the file list the element stood on; 0 when it was not read from one.
  unsigned GetLine() const { return line_; }

 private:
  RepackTarget* BuildTarget(RepackTargetFactory& factory);

  int32_t type_ = kTypeNone;
  ConflictResolution conflict_;
  UninstallInfo uninstall_;
  std::string container_;
  std::string options_;
  std::string vrkCopy_;
  int32_t size_ = -1;
  bool sizeEstimate_ = false;
  int32_t vrkVersion_ = 0;
  unsigned line_ = 0;
};

}  // namespace Corvanta::Installer
