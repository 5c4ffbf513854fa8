/*
 * Opens an archive for the operations in its scope and pushes it on a channel of the installer
 * state. Execute finds the disk path from the origin folder, opens the file for reading, checks
 * its signature if one was asked for, and may swap the whole archive for a view of it. Each way
 * through Execute pushes exactly one entry, a placeholder when there is no usable archive, so that
 * the closing tag always has an entry of its own to take. Priorities come from one counter in the
 * state, raised before each open and each placeholder.
 */
#include "Corvanta/Installer/Operations/Archives.h"

#include <cstdlib>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/System.h"

namespace Corvanta::Installer {
namespace {

constexpr uint32_t kMediaErrorCode = 131;

InstallerStatus OpenError(const std::string& message) {
  return InstallerStatus::MakeErrorWithAction(message, {InstallerStatus::kActionOpen, {}});
}

// Consecutive pairs of hexadecimal digits, one byte each; a trailing odd digit is ignored.
std::vector<uint8_t> DecodeHex(const std::string& text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  // The zero after the two characters keeps strtoul from reading further. Text that is no number
  // is not refused: "zz10" gives the bytes 0 and 16.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const char pair[3] = {text[i], text[i + 1], 0};
    bytes.push_back(uint8_t(std::strtoul(pair, nullptr, 16)));
  }
  return bytes;
}

std::string BundleResourcesFolder() {
  char bundle[1024];
  // Without a bundle path the folder is empty, and the archive's path is then used just as it was
  // given.
  if (!System::GetMainBundlePath(bundle, sizeof bundle)) return std::string();
  return FormatString("%s\\Contents\\Resources\\", bundle);
}

}  // namespace

// "input" is a second name for "channel": both reach the same setter, so if a tag has both, the
// one set last counts.
InstallerStatus OpenArchive::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<OpenArchive> parser{
      {"origin", &OpenArchive::SetOrigin},       {"path", &OpenArchive::SetPath},
      {"channel", &OpenArchive::SetChannel},     {"signature", &OpenArchive::SetSignature},
      {"view", &OpenArchive::SetView},           {"optional", &OpenArchive::SetOptional},
      {"input", &OpenArchive::SetChannel},
  };
  return CreateWithAttributes(place, attributes, parser);
}

// "disc" and "source" select the same folder. The name is looked up as written, without Symbols,
// and an unknown one leaves the origin as it was.
InstallerStatus OpenArchive::SetOrigin(const char* value) {
  static const NameTable origins{{"disc", kOriginSource},          {"source", kOriginSource},
                                 {"target", kOriginTarget},        {"installer", kOriginInstaller},
                                 {"bundle", kOriginBundle},        {"root", kOriginRoot}};
  uint32_t origin;
  if (!origins.Lookup(value, &origin))
    return InstallerStatus::MakeError(
        FormatLocalizedString("Unrecognized origin \"%s\". {ContactTechSupport} (OpenArchive::SetOrigin)", value));
  origin_ = int32_t(origin);
  return InstallerStatus::OK;
}

InstallerStatus OpenArchive::SetPath(const char* value) {
  path_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

// Text that is no number counts as channel 0. The range is checked later, in Validate.
InstallerStatus OpenArchive::SetChannel(const char* value) {
  channel_ = std::atoi(Symbols.Expand(value).c_str());
  return InstallerStatus::OK;
}

// The value has three fields parted by "/": modulus, exponent and a text handed to the library.
// "C5A1/010001/abc" gives the modulus bytes C5 A1, the exponent bytes 01 00 01 and the text "abc".
// The attribute's mere presence asks for the check, even when its value is empty.
InstallerStatus OpenArchive::SetSignature(const char* value) {
  signatureWanted_ = true;
  const std::string text = Symbols.Expand(value);
  const std::string exponent = StringGetField(text.c_str(), '/', 1);
  // Without an exponent the library's built-in key is used: the key fields stay as they were.
  if (exponent.empty()) return InstallerStatus::OK;
  modulus_ = DecodeHex(StringGetField(text.c_str(), '/', 0));
  exponent_ = DecodeHex(exponent);
  signatureText_ = StringGetField(text.c_str(), '/', 2);
  return InstallerStatus::OK;
}

InstallerStatus OpenArchive::SetView(const char* value) {
  view_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus OpenArchive::SetOptional(const char* value) {
  optional_ = std::atoi(Symbols.Expand(value).c_str()) != 0;
  return InstallerStatus::OK;
}

InstallerStatus OpenArchive::Validate() {
  if (path_.empty())
    return InstallerStatus::MakeError(
        FormatLocalizedString("Path left unspecified. {ContactTechSupport} (OpenArchive::Validate)"));
  // The unsigned comparison covers both ends of the range at once: channel -1 becomes 4294967295
  // and is refused like one that is too high.
  if (uint32_t(channel_) >= uint32_t(InstallerState::kChannelCount))
    return InstallerStatus::MakeError(
        FormatLocalizedString("Invalid channel %d. {ContactTechSupport} (OpenArchive::Validate)", channel_));
  return InstallerStatus::OK;
}

// The root origin takes the default branch: no folder is put in front, so the path has to be
// complete in itself.
std::string OpenArchive::OriginFolder() const {
  const InstallerState& state = GetInstallerState();
  switch (origin_) {
    case kOriginSource:
      return state.sourcePath;
    case kOriginTarget:
      return state.targetPath;
    case kOriginInstaller:
      return GetBootstrapPath();
    case kOriginBundle:
      return BundleResourcesFolder();
    default:
      return std::string();
  }
}

// The order matters: the signature is checked on the whole archive before a view replaces its
// handle, and nothing is pushed until both steps are through.
InstallerStatus OpenArchive::Execute() {
  InstallerState& state = GetInstallerState();
  const std::string folder = OriginFolder();
  // An archive an earlier pass wrote is still under its temporary name.
  const std::string diskPath =
      ConflictManager::Get().GetPathBeforePass(uint32_t(state.passNumber), (folder + path_).c_str());

  uint32_t errorCode = 0;
  ArchiveHandle archive = OpenFile(diskPath, &errorCode);
  if (!archive) {
    // Pushed before the outcome is decided, so that the scope is balanced whether the failure is
    // reported or not. An optional archive hides every failure to open it, not just a missing
    // file.
    PushPlaceholder();
    if (optional_) return InstallerStatus::OK;
    return OpenFailed(errorCode, diskPath, folder);
  }

  // May hold a warning from Authenticate. The archive is then still pushed, and the warning is
  // returned at the end.
  InstallerStatus result;
  if (signatureWanted_) {
    result = Authenticate(archive, diskPath);
    if (IsError(result)) {
      // Data that failed its check is never read: the scope goes on without it.
      (void)SFileCloseArchive(archive);  // opened only for reading: its close loses nothing
      PushPlaceholder();
      return result;
    }
  }
  if (!view_.empty()) {
    InstallerStatus viewed = OpenView(&archive, diskPath);
    // OpenView has already closed the archive on failure, so there is no handle left to release
    // here. Its error takes the place of an earlier signature warning.
    if (IsError(viewed)) {
      PushPlaceholder();
      return viewed;
    }
  }
  state.PushArchive(channel_, archive);
  return result;
}

// Returns 0 with the error code set on failure; on success the code is left alone. The library's
// last error is read before the file is closed, because a later call could replace it.
ArchiveHandle OpenArchive::OpenFile(const std::string& diskPath, uint32_t* errorCode) const {
  const std::string posix = PathToPosix(diskPath);
  constexpr uint32_t kReadExistingNoLock = File::kModeExisting | File::kModeReadNoLock | File::kModeRead;
  ArchiveFileHandle* file = nullptr;
  if (!System_Varko::OpenKeyedFileIO(posix.c_str(), kReadExistingNoLock, nullptr, 0, &file)) {
    // Whatever kept the file from opening, the user is told it is not there.
    *errorCode = SFILE_ERROR_FILE_NOT_FOUND;
    return 0;
  }
  InstallerState& state = GetInstallerState();
  // Raised before the open, so each later archive gets a higher priority. From 4, the archive is
  // opened with 5 and a view of it with 6; if the open fails, 5 is spent and the placeholder takes
  // 6.
  ++state.nextArchivePriority;
  ArchiveHandle archive = 0;
  if (!SFileOpenArchive(file, posix.c_str(), uint32_t(state.nextArchivePriority), 0, &archive)) {
    *errorCode = SFileGetLastError();
    archive = 0;
  }
  // The archive holds its own reference to the file; ours was opened for reading only.
  (void)SFileCloseFile(file);
  return archive;
}

InstallerStatus OpenArchive::OpenFailed(uint32_t errorCode, const std::string& diskPath,
                                        const std::string& folder) const {
  const std::string posix = PathToPosix(diskPath);
  // Only the low 16 bits choose the message and are shown in it: 0x80070002 is reported as 2.
  const uint32_t code = errorCode & 0xFFFF;
  if (code == kMediaErrorCode) {
    std::string parent = PathToPosix(PathGetFolder(folder.c_str()));
    // With no folder to name, the media message still needs a text for its last part.
    if (parent.empty()) parent = "<unknown>";
    return OpenError(FormatLocalizedString(
        "{MediaError%dReading%sonDisk%s} {ContactTechSupport} (OpenArchive::Execute)", int(code), posix.c_str(),
        parent.c_str()));
  }
  if (code == SFILE_ERROR_FILE_NOT_FOUND)
    return OpenError(
        FormatLocalizedString("{File%sNotFound} {ContactTechSupport} (OpenArchive::Execute)", posix.c_str()));
  return OpenError(FormatLocalizedString("{Error%dOpening%s} {ContactTechSupport} (OpenArchive::Execute)",
                                         int(code), posix.c_str()));
}

// The library call's return value decides, not the outcome it writes. An error leaves the archive
// open: closing it is up to Execute.
InstallerStatus OpenArchive::Authenticate(ArchiveHandle archive, const std::string& diskPath) {
  uint32_t outcome = kAuthenticateNotChecked;
  // Both key arrays empty: the library's built-in key.
  if (SFileAuthenticateArchiveEx(archive, &outcome, modulus_.empty() ? nullptr : modulus_.data(),
                                 uint32_t(modulus_.size()), exponent_.empty() ? nullptr : exponent_.data(),
                                 uint32_t(exponent_.size()), signatureText_.c_str())) {
    // A passed check is not repeated when this operation is executed again. After a failure the
    // flag stays set, so the next run checks anew.
    signatureWanted_ = false;
    return InstallerStatus::OK;
  }
  const std::string message =
      FormatLocalizedString("{File%sIsCorrupt} {TryDownloadingAgain}", PathToPosix(diskPath).c_str());
  // Any non-empty value of this option, even "0", turns a failed check into a warning, and Execute
  // goes on with the archive.
  if (!InstallerGetOption(kOptionWeakSignatureCheck).empty()) return InstallerStatus::MakeWarning(message);
  return OpenError(message);
}

// Takes over the caller's handle either way: on success it is replaced by the view, on failure it
// is closed and set to 0. The caller must not close the old handle again.
InstallerStatus OpenArchive::OpenView(ArchiveHandle* archive, const std::string& diskPath) const {
  InstallerState& state = GetInstallerState();
  ++state.nextArchivePriority;
  ArchiveHandle view = 0;
  if (!SFileOpenArchiveView(*archive, view_.c_str(), uint32_t(state.nextArchivePriority), &view)) {
    // Read before the archive is closed, since that call could change the library's last error.
    const int code = int(SFileGetLastError() & 0xFFFF);
    (void)SFileCloseArchive(*archive);  // opened only for reading: its close loses nothing
    *archive = 0;
    return OpenError(FormatLocalizedString(
        "{Error%dOpening%s} {ContactTechSupport} (OpenArchive::Execute/SFileOpenArchiveView)", code,
        PathToPosix(diskPath).c_str()));
  }
  // The view keeps the archive's file; the whole archive's handle is no longer needed.
  (void)SFileCloseArchive(*archive);  // opened only for reading: its close loses nothing
  *archive = view;
  return InstallerStatus::OK;
}

// A fresh stamp, so that </archive> takes this entry and never an outer archive with the same one.
void OpenArchive::PushPlaceholder() const {
  InstallerState& state = GetInstallerState();
  ++state.nextArchivePriority;
  // Handle 0 marks an entry with no archive behind it.
  state.PushArchive(channel_, 0);
}

}  // namespace Corvanta::Installer
