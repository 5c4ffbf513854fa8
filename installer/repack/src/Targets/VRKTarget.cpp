/*
 * Writes repack entries into one VRK archive. The archive is opened or created on the first call
 * that needs it, and Open and OpenCompressor then share the handle kept in archive_. Write, Close
 * and Discard work on the entry handle that Open gave out. ReleaseTarget must come last: it waits
 * for the jobs, closes or aborts the archive, counts its growth and deletes the object.
 */
#include "Corvanta/Installer/Repack/VRKTarget.h"

#include <atomic>
#include <string>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Repack/Test/TargetsTesting.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/String.h"
#include "Targets/TargetFiles.h"

namespace Corvanta::Installer {
namespace {

// Formats that are already packed; their entries are stored as they are.
constexpr const char* kStoredExtensions[] = {"vrk", "wav", "smk", "bik", "avi", "gif", "jpg", "mp3",
                                             "ogg", "ogv", "dcc", "qrx", "png", "wav_", "kls"};
constexpr uint32_t kCompressedSectors = 0x200;
constexpr uint32_t kReplaceExisting = 0x1;
constexpr uint32_t kCompressorFlag = 0x4;
constexpr uint32_t kArchivePriority = 2000;
constexpr uint32_t kOpenExisting = 0x10;
// Used only when an archive of version 3 is created; other versions get 0.
constexpr uint32_t kRawChunkSize = 16384;

// Attaches the "open" action with no further data; the errors made in this file for writing,
// closing and removing go through it too.
InstallerStatus OpenError(const std::string& message) {
  return InstallerStatus::MakeErrorWithAction(message, {InstallerStatus::kActionOpen, {}});
}

// Any nonempty value counts as given, even "0".
bool OptionGiven(int32_t number) { return !InstallerGetOption(number).empty(); }

std::atomic<Testing::GetArchiveIOHandleFunction> getArchiveIOHandle{nullptr};

bool GetArchiveIOHandle(ArchiveHandle archive, ArchiveFileHandle** out) {
  // Loaded once, so the test and the call below see the same pointer even if the hook is replaced
  // in between. The acquire pairs with the release in SetGetArchiveIOHandle.
  const Testing::GetArchiveIOHandleFunction hook = getArchiveIOHandle.load(std::memory_order_acquire);
  return hook ? hook(archive, out) : SFileGetArchiveIOHandle(archive, out);
}

// "/Apps/data.vrk" gives "/Apps"; a name without a slash, or one directly under the root, gives an
// empty string.
std::string ParentFolder(const std::string& posixPath) {
  const size_t slash = posixPath.rfind('/');
  return slash == std::string::npos ? std::string() : posixPath.substr(0, slash);
}

}  // namespace

VRKTarget* VRKTarget::Create(const char* archivePath, int32_t version, const ConflictResolution& resolution,
                             UninstallInfo* uninstall, const char*) {
  return new VRKTarget(archivePath, version, resolution, uninstall);
}

// Only stores its arguments, a null path as an empty one; the archive is not touched until
// GetVRKArchive.
VRKTarget::VRKTarget(const char* archivePath, int32_t version, const ConflictResolution& resolution,
                     UninstallInfo* uninstall)
    : RepackTarget(resolution, uninstall), archivePath_(archivePath ? archivePath : ""), version_(version) {}

VRKTarget::~VRKTarget() = default;

std::string VRKTarget::EntryLabel(ArchiveFileHandle* handle) const {
  return PathToPosix(archivePath_) + " : " + SFileGetFileName(handle);
}

// The archive is registered as a single file; its entries are not registered one by one.
InstallerStatus VRKTarget::ConflictCheckTarget() {
  return RegisterTargetPath(*this, archivePath_);
}

InstallerStatus VRKTarget::GetVRKArchive(ArchiveHandle* archive) {
  // Held through the whole open, so two threads that ask at once cannot both open or create the
  // archive. The second one finds archive_ set.
  Lock::ScopedLock lock(mutex_);
  if (archive_) {
    *archive = archive_;
    return InstallerStatus::OK;
  }
  const std::string posix = PathToPosix(archivePath_);
  // This is the file that is really opened, at the current pass; the messages name the target path
  // instead.
  const std::string onDisk =
      ConflictManager::Get().GetPathAtPass(uint32_t(GetInstallerState().passNumber), archivePath_.c_str());
  const bool nondestructive = OptionGiven(kOptionNonDestructive);
  // Either option leaves only plain read and write access; without them the I/O layer is also
  // asked for empty layers and block checksums.
  const uint32_t openFlags = nondestructive || OptionGiven(kOptionNoVerify)
                                 ? System_Varko::kOpenFileReadWrite
                                 : System_Varko::kOpenFileReadWrite | System_Varko::kOpenFileEmptyLayers |
                                       System_Varko::kOpenFileBlockChecksums;
  ArchiveFileHandle* io = nullptr;
  if (!System_Varko::OpenFileIO(PathToPosix(onDisk).c_str(), openFlags, nullptr, &io) || !io)
    return OpenError(FormatLocalizedString("{CouldntOpenFile%s} {ContactTechSupport} (VRKTarget::Open/IOUnit)",
                                           posix.c_str()));
  const uint64_t size = System_Varko::IOHandleGetSize(io);
  if (int64_t(size) < 0) {
    // Read before the handle is released, since the release could change the last error.
    const int error = int(Error::GetLastError());
    (void)System_Varko::ReleaseIOHandle(&io);
    return OpenError(FormatLocalizedString("{Error%dGettingSizeOf%s} {ContactTechSupport} (VRKTarget::Open)", error,
                                           posix.c_str()));
  }
  // The base for the growth that ReportConsumedDiskSpace counts; it must be taken before the
  // archive writes anything.
  lastReportedSize_ = int64_t(size);
  ArchiveHandle opened = 0;
  bool ok;
  // An empty file is not yet an archive, so one is created in it. version_ matters only in that
  // branch; an existing archive is opened as it is.
  if (size > 0) {
    ok = SFileOpenArchive(io, onDisk.c_str(), kArchivePriority, kOpenExisting, &opened);
  } else {
    SFileCreateParams params;
    SFileInitCreateParams(&params);
    params.rawChunkSize = version_ == 3 ? kRawChunkSize : 0;
    ok = SFileCreateArchive(io, onDisk.c_str(), kArchivePriority, 0, &opened, &params);
  }
  (void)SFileCloseFile(io);  // the archive holds its own reference
  if (!ok || !opened)
    return OpenError(
        FormatLocalizedString("{CouldntOpenFile%s} {ContactTechSupport} (VRKTarget::Open/SFile)", posix.c_str()));
  // A nondestructive install records CRC32 only and sets an empty compression list. Otherwise MD5
  // is added and zlib is the one compression listed.
  if (nondestructive) {
    SFileSetChecksumFlags(opened, kChecksumCrc32);
    SFileSetCompressionList(opened, 0, nullptr);
  } else {
    SFileSetChecksumFlags(opened, kChecksumCrc32 | kChecksumMd5);
    const uint16_t zlib = 0x0002;
    SFileSetCompressionList(opened, 1, &zlib);
  }
  // Set only once the archive is open and configured. A failure above leaves it 0, so the next
  // call tries again.
  archive_ = opened;
  *archive = opened;
  return InstallerStatus::OK;
}

// Adds sector compression unless the extension is in the stored list, compared without case:
// "a.WAV" keeps its flags, "a.txt" gains 0x200, and so does a name without an extension.
uint32_t VRKTarget::AdjustFileFlags(const char* entryName, uint32_t flags) {
  const std::string name = entryName ? entryName : "";
  const size_t start = name.find_last_of("\\/") == std::string::npos ? 0 : name.find_last_of("\\/") + 1;
  const size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a folder: in "v1.0\readme" the dot is at 2 and the
  // name starts at 5, so the extension is empty.
  const std::string extension = dot == std::string::npos || dot < start ? "" : name.substr(dot + 1);
  for (const char* stored : kStoredExtensions)
    if (String::EqualNoCase(extension.c_str(), stored)) return flags;
  return flags | kCompressedSectors;
}

RepackTarget::OpenResult VRKTarget::Open(const char* entryName, const char*, uint32_t size, const char* options,
                                         uint32_t flags) {
  OpenResult result;
  ArchiveHandle archive = 0;
  result.status = GetVRKArchive(&archive);
  // The marker is made before the entry of the same name is created below, and only if the archive
  // came back without a warning.
  if (result.status.level < InstallerStatus::kWarning)
    for (const RepackOption& option : ParseRepackOptions(options))
      if (option.key == "delete_marker") (void)SFileCreateDeleteMarker(archive, entryName);
  if (!entryName || !*entryName) {
    result.status.Assign(OpenError(FormatLocalizedString(
        "{CouldntOpenFile%s} {ContactTechSupport} (VRKTarget::Open/path)", "<unknown>")));
    return result;
  }
  if (!SFileCreateFile(archive, entryName, size, flags | kReplaceExisting, &result.handle)) {
    // A null handle tells callers that there is no entry to write; Close and Discard accept it and
    // return OK.
    result.handle = nullptr;
    result.status.Assign(OpenError(FormatLocalizedString(
        "{Error%dOpening%s} {ContactTechSupport} (VRKTarget::Write/SFileCreateFile)", int(SFileGetLastError()),
        (PathToPosix(archivePath_) + " : " + entryName).c_str())));
  }
  return result;
}

// The offset is not used, so the bytes land in the order of the calls and the chunks of an entry
// must come in sequence.
InstallerStatus VRKTarget::Write(ArchiveFileHandle* handle, const void* data, uint32_t length, int64_t) {
  if (SFileWriteFile(handle, data, length)) return InstallerStatus::OK;
  return OpenError(FormatLocalizedString("{ErrorWriting%s} {ContactTechSupport} (VRKTarget::Write/SFileWriteFile)",
                                         EntryLabel(handle).c_str()));
}

InstallerStatus VRKTarget::Close(ArchiveFileHandle* handle) {
  if (!handle) return InstallerStatus::OK;
  // Taken before the close, because the name cannot be asked of a closed handle and the error
  // message needs it.
  const std::string label = EntryLabel(handle);
  if (SFileCloseFile(handle)) return InstallerStatus::OK;
  return OpenError(FormatLocalizedString("{Error%dClosing%s} {ContactTechSupport} (VRKTarget::Close)",
                                         int(SFileGetLastError()), label.c_str()));
}

InstallerStatus VRKTarget::Discard(ArchiveFileHandle* handle) {
  if (!handle) return InstallerStatus::OK;
  // The name has to be copied first: the abort gives up the handle, and the removal finds the
  // entry by name. archive_ can be used directly, as a handle from Open means that the archive is
  // open.
  const std::string name = SFileGetFileName(handle);
  (void)SFileAbortFile(handle);  // its data are thrown away with the entry
  if (SFileRemoveFile(archive_, name.c_str(), 0) != 0) return InstallerStatus::OK;
  return OpenError(FormatLocalizedString(
      "{Error%dRemoving%s} {ContactTechSupport} (VRKTarget::Discard)", int(SFileGetLastError()),
      (PathToPosix(archivePath_) + " : " + name).c_str()));
}

// Opens a compressor on the archive without naming an entry. A warning from the archive does not
// stop it and stays in the returned status; an error does, and the compressor is then left unset.
InstallerStatus VRKTarget::OpenCompressor(uint32_t size, uint32_t flags, ArchiveFileHandle** compressor) {
  ArchiveHandle archive = 0;
  InstallerStatus status = GetVRKArchive(&archive);
  if (status.level > InstallerStatus::kWarning) return status;
  if (!SFileOpenVarkoCompressor(archive, size, flags | kCompressorFlag, compressor))
    status.Assign(OpenError(FormatLocalizedString("{Error%dOpening%s} {ContactTechSupport} (VRKTarget::OpenCompressor)",
                                                  int(SFileGetLastError()), PathToPosix(archivePath_).c_str())));
  return status;
}

// Counts the change since the last report, not the whole size: an archive opened at 1,000,000
// bytes and now at 1,250,000 adds 250,000. One that shrank by 4096 adds the wrapped value, which
// lowers the counter by 4096.
InstallerStatus VRKTarget::ReportConsumedDiskSpace(ArchiveFileHandle* io) {
  const uint64_t size = System_Varko::IOHandleGetSize(io);
  if (int64_t(size) < 0)
    return OpenError(FormatLocalizedString(
        "{Error%dGettingSizeOf%s} {ContactTechSupport} (VRKTarget::ReportConsumedDiskSpace)",
        int(Error::GetLastError()), PathToPosix(archivePath_).c_str()));
  // The growth may be negative; the counter is added to in two's complement.
  GetInstallerState().AddConsumedDiskSpace(uint64_t(int64_t(size) - lastReportedSize_));
  // Moves the base on, so a further report would count only what was added after this one.
  lastReportedSize_ = int64_t(size);
  return InstallerStatus::OK;
}

InstallerStatus VRKTarget::ReleaseTarget() {
  // No entry ever needed the archive, so there is nothing to wait for, close or count.
  if (!archive_) {
    delete this;
    return InstallerStatus::OK;
  }
  InstallerEngine& engine = GetInstallerEngine();
  // Jobs may still be writing entries through this archive, so they must end before it is flushed,
  // closed or aborted.
  InstallerStatus status = engine.WaitForJobs(false);
  ArchiveFileHandle* io = nullptr;
  // After a stop the archive is aborted instead of flushed, and no growth is counted.
  if (engine.IsStopRequested()) {
    SFileAbortArchive(archive_);
  } else if (!GetArchiveIOHandle(archive_, &io) || !io) {
    // Without the file's handle the growth cannot be counted; the archive must not stay open
    // once the state forgets the target, and unverified changes are not kept.
    SFileAbortArchive(archive_);
    status.Merge(OpenError(FormatLocalizedString(
        "Unable to retrieve the IOUnit for \"%s\". {ContactTechSupport} (VRKTarget::ReleaseTarget)",
        PathToPosix(archivePath_).c_str())));
  } else {
    // Settled before the flush: if the jobs already failed, their error is the one returned and
    // later failures are not added to it. The flush and the close are carried out all the same.
    const bool report = status.level <= InstallerStatus::kWarning;
    const std::string posix = PathToPosix(archivePath_);
    if (!SFileFlushArchive(archive_) && report)
      status.Merge(OpenError(FormatLocalizedString("{ErrorVerifying%sonDisk%s} {ContactTechSupport}", posix.c_str(),
                                                   ParentFolder(posix).c_str())));
    // The size is read after this, when the archive has written all it will write. That is why the
    // I/O handle was fetched beforehand and is released only at the end.
    if (!SFileCloseArchive(archive_) && report)
      status.Merge(OpenError(FormatLocalizedString("{Error%dClosing%s} {ContactTechSupport}",
                                                   int(SFileGetLastError()), posix.c_str())));
    // Asked again, as a stop may have been requested during the flush or the close.
    if (status.level <= InstallerStatus::kWarning && !engine.IsStopRequested())
      status.Merge(ReportConsumedDiskSpace(io));
    (void)System_Varko::ReleaseIOHandle(&io);
  }
  archive_ = 0;
  delete this;
  return status;
}

namespace Testing {
// A null function brings back SFileGetArchiveIOHandle.
void SetGetArchiveIOHandle(GetArchiveIOHandleFunction function) {
  getArchiveIOHandle.store(function, std::memory_order_release);
}
}  // namespace Testing

}  // namespace Corvanta::Installer
