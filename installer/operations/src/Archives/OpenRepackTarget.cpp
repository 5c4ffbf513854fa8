/*
 * Creates the target that the operations inside a <repack_into> write to and makes it the
 * installer state's current one. The type selects a fork, file or VRK archive target, built by the
 * repack target factory. Five phases, from the size calculation to Postflight, run through
 * InternalExecute and build a target anew each time, so the current one must be cleared before the
 * next phase or the next tag gets here. The target is given a pointer to this operation's
 * uninstall rule, so the operation has to outlive it.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/Archives.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {
namespace {

// The one message for a type that cannot be built, a missing factory and a factory that returns
// nothing.
InstallerStatus UnableToCreate() {
  return InstallerStatus::MakeError(
      FormatLocalizedString("Unable to create a RepackTarget! {ContactTechSupport} (OpenRepackTarget::InternalExecute)"));
}

// The target path and the container joined with one separator; never cut.
std::string ArchivePath(const std::string& folder, const std::string& container) {
  if (folder.empty()) return container;
  // Two extra characters, for the separator and the closing zero: "C:\Game" (7) and "a.vrk" (5)
  // need 7 + 1 + 5 + 1 = 14.
  std::vector<char> buffer(folder.size() + container.size() + 2);
  if (!SFileMakeFullPath(buffer.data(), buffer.size(), folder.c_str(), container.c_str())) return std::string();
  return buffer.data();
}

}  // namespace

InstallerStatus OpenRepackTarget::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<OpenRepackTarget> parser{
      {"type", &OpenRepackTarget::SetRepackType},     {"container", &OpenRepackTarget::SetContainer},
      {"conflict", &OpenRepackTarget::SetConflict},   {"uninstall", &OpenRepackTarget::SetUninstall},
      {"options", &OpenRepackTarget::SetOptions},     {"vrkcopy", &OpenRepackTarget::SetVRKCopy},
      {"size", &OpenRepackTarget::SetSize},           {"vrkversion", &OpenRepackTarget::SetVRKVersion},
  };
  InstallerStatus result = CreateWithAttributes(place, attributes, parser);
  // The line has to be taken now, while the parser still stands on this tag; InternalExecute
  // quotes it much later. This counts on *place being filled even when an attribute was refused.
  static_cast<OpenRepackTarget*>(*place)->line_ = FileListParser::GetLineOfCurrentTag();
  return result;
}

InstallerStatus OpenRepackTarget::SetRepackType(const char* value) {
  static const NameTable types{{"vrk", kTypeVRK},
                               {"file", kTypeFile},
                               {"fork", kTypeFork},
                               {"streamvrk", kTypeStreamVRK},
                               {"migratevrk", kTypeMigrateVRK}};
  uint32_t type;
  if (!types.Lookup(value, &type))
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Unrecognized repack type \"%s\". {ContactTechSupport} (OpenRepackTarget::SetRepackType)", value));
  type_ = int32_t(type);
  return InstallerStatus::OK;
}

InstallerStatus OpenRepackTarget::SetContainer(const char* value) {
  container_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus OpenRepackTarget::SetConflict(const char* value) {
  return ConflictResolution::Parse(conflict_, Symbols.Expand(value).c_str());
}

InstallerStatus OpenRepackTarget::SetUninstall(const char* value) {
  return uninstall_.SetUninstallType(Symbols.Expand(value).c_str());
}

InstallerStatus OpenRepackTarget::SetOptions(const char* value) {
  options_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus OpenRepackTarget::SetVRKCopy(const char* value) {
  vrkCopy_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

// A trailing "?" marks the size as an estimate; the number parser stops in front of it, so
// "1048576?" gives 1048576 and the mark. The low 32 bits are kept as a signed number: 3000000000
// becomes -1294967296.
InstallerStatus OpenRepackTarget::SetSize(const char* value) {
  const std::string text = Symbols.Expand(value);
  size_ = int32_t(uint32_t(std::strtoll(text.c_str(), nullptr, 10)));
  sizeEstimate_ = !text.empty() && text.back() == '?';
  return InstallerStatus::OK;
}

// Read as written, without Symbols, unlike the other numbers and texts of this tag.
InstallerStatus OpenRepackTarget::SetVRKVersion(const char* value) {
  vrkVersion_ = std::atoi(value);
  return InstallerStatus::OK;
}

// The two streaming types never get as far as the uninstall rule: without a size (-1) they give a
// warning, with one an error. InternalExecute refuses them in any case.
InstallerStatus OpenRepackTarget::Validate() {
  if (type_ == kTypeStreamVRK || type_ == kTypeMigrateVRK) {
    const std::string container = PathToPosix(container_);
    if (size_ == -1)
      return InstallerStatus::MakeWarning(
          FormatString("No size was given for \"%s\". (OpenRepackTarget::Validate)", container.c_str()));
    // This installer never streams its data.
    return InstallerStatus::MakeError(FormatString(
        "Stream tag for \"%s\" encountered and Installer is not streaming ready. (OpenRepackTarget::Validate)",
        container.c_str()));
  }
  if (type_ == kTypeNone)
    return InstallerStatus::MakeError(
        FormatLocalizedString("Repack type left unspecified. {ContactTechSupport} (OpenRepackTarget::Validate)"));
  return uninstall_.ValidateForFile();
}

// The tag itself claims no space. The target is still opened, so that the operations inside it
// find one in this phase too.
InstallerStatus OpenRepackTarget::CalculateDiskSpaceAndInstallDuration() {
  diskSpace_ = 0;
  return InternalExecute();
}

// The target is asked only after InternalExecute has succeeded, which guarantees that the current
// one is set and is this operation's own. After a nesting error the current target would be the
// outer one.
InstallerStatus OpenRepackTarget::ConflictCheck() {
  InstallerStatus result = InternalExecute();
  if (IsError(result) || type_ < kTypeVRK || type_ > kTypeFork) return result;
  return GetInstallerState().GetCurrentRepackTarget()->ConflictCheckTarget();
}

InstallerStatus OpenRepackTarget::Preflight() { return InternalExecute(); }
InstallerStatus OpenRepackTarget::Execute() { return InternalExecute(); }
InstallerStatus OpenRepackTarget::Postflight() { return InternalExecute(); }

// Reports that no progress step was started, so opening a target is not shown as work of its own.
void OpenRepackTarget::BeginProgress(bool* started) { *started = false; }
void OpenRepackTarget::EndProgress() {}

InstallerStatus OpenRepackTarget::InternalExecute() {
  InstallerState& state = GetInstallerState();
  // Targets do not nest: setting a second one would replace the outer target while its operations
  // are still under way.
  if (state.GetCurrentRepackTarget())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "The <repack_into> on line %u of the installer file list lies inside another <repack_into>. "
        "{ContactTechSupport} (OpenRepackTarget::InternalExecute)",
        line_));
  // Lets through VRK, file and fork only. The comparison relies on these lying together in the
  // enum, with the streaming types and "none" outside the range.
  if (type_ < kTypeVRK || type_ > kTypeFork) return UnableToCreate();
  if (type_ == kTypeVRK && !state.targetPath.empty()) {
    // The container is a path of the file list: it stays in the target folder like every other.
    std::string inside;
    // Only the status is used; BuildTarget joins the path again itself. File and fork targets skip
    // this because they take no container.
    const InstallerStatus contained = JoinScopedPath(StringEnsureTrailingChar(state.targetPath, '\\'), container_,
                                                     "OpenRepackTarget::InternalExecute", &inside);
    if (IsError(contained)) return contained;
  }
  RepackTargetFactory* factory = GetRepackTargetFactory();
  if (!factory) return UnableToCreate();
  RepackTarget* target = BuildTarget(*factory);
  if (!target) return UnableToCreate();
  // Set last, so a failure on the way leaves the state without a current target.
  state.SetCurrentRepackTarget(target);
  return InstallerStatus::OK;
}

// InternalExecute has already limited the type, so whatever is neither fork nor file is a VRK
// archive. A null from the factory is passed back for the caller to report.
RepackTarget* OpenRepackTarget::BuildTarget(RepackTargetFactory& factory) {
  const RepackTarget::ConflictResolution conflict{conflict_.strategy, conflict_.message};
  if (type_ == kTypeFork) return factory.CreateForkTarget(conflict, &uninstall_, options_.c_str());
  if (type_ == kTypeFile) return factory.CreateFileTarget(conflict, &uninstall_, options_.c_str());
  InstallerState& state = GetInstallerState();
  const std::string archivePath = ArchivePath(state.targetPath, container_);
  RepackTarget* target =
      factory.CreateVRKTarget(archivePath.c_str(), vrkVersion_, conflict, &uninstall_, options_.c_str());
  // While this name is set, a rollback deletes the backup of the archive's on-disk file. Without a
  // target path (while sizes are calculated) the container alone names no file on disk: it is
  // neither recorded nor named for deletion.
  if (target && !state.targetPath.empty()) {
    const std::string onDisk = ConflictManager::Get().GetPathAtPass(uint32_t(state.passNumber), archivePath.c_str());
    // In the file system's form, the name the rollback deletes.
    Varko::WriteCache::BackupFileName(&state.writeCacheBackupPath, PathToPosix(onDisk).c_str());
  }
  return target;
}

}  // namespace Corvanta::Installer
