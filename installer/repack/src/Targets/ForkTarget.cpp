/*
 * Writes entries that arrive one fork at a time: the prefix of the source file name picks the data
 * or the resource fork, and Open opens that one. Write holds back the last kTrailerSize bytes of a
 * data fork, because only Close knows that the stream has ended. Close looks for a ":VER" trailer
 * in them, applies the Finder details it carries, and then writes the held bytes or cuts the file
 * before them. One file_ and one tail_ serve the whole object, so each entry must be closed or
 * discarded before the next is opened.
 */
#include "Corvanta/Installer/Repack/ForkTarget.h"

#include <cstring>
#include <string>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Platform/FinderInfo.h"
#include "Corvanta/String.h"
#include "Targets/TargetFiles.h"

namespace Corvanta::Installer {
namespace {

// Built byte by byte, so neither the alignment of the pointer nor the byte order of the machine
// matters: 01 02 00 00 gives 0x0201, which is 513. The casts keep the shift by 24 out of signed
// int.
uint32_t ReadLittleEndian(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Every file has a resource fork, empty at first; here it is a sidecar that exists only once
// written, so the fork of a file the install prepared is made here.
InstallerStatus PrepareResourceFork(const std::string& onDisk) {
  const std::string posix = PathToPosix(onDisk);
  const std::string fork = Platform::ResourceForkPath(posix);
  // Creates only when the file itself exists and its fork does not, so a fork that is already
  // there keeps its content.
  if (File::GetFileType(posix.c_str()) != File::kTypeFile || File::GetFileType(fork.c_str()) != File::kTypeNone)
    return InstallerStatus::OK;  // the open reports a missing file
  InstallerFile made;
  InstallerStatus status = made.Create(fork.c_str());
  if (status.level >= InstallerStatus::kError) return status;
  return made.Close();
}

}  // namespace

ForkTarget* ForkTarget::Create(const ConflictResolution& resolution, UninstallInfo* uninstall, const char*) {
  return new ForkTarget(resolution, uninstall);
}

InstallerStatus ForkTarget::ConflictCheck(const char* entryName) {
  return RegisterTargetFile(*this, entryName, "ForkTarget::ConflictCheck");
}

InstallerStatus ForkTarget::BeginEntry(const char* entryName) {
  return AwaitTargetFile(entryName, "ForkTarget::BeginEntry");
}

RepackTarget::OpenResult ForkTarget::Open(const char* entryName, const char* sourceName, uint32_t size,
                                          const char*, uint32_t) {
  OpenResult result;
  declaredSize_ = size;
  const std::string source = sourceName ? sourceName : "";
  const size_t slash = source.find_last_of("\\/");
  // Both separators count, as the source name may use either: "art\DF.icon" gives "DF.icon", and a
  // name without a separator is taken whole.
  const char* fileName = source.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  const bool data = String::PrefixEqualNoCase(fileName, "DF.", 3);
  if (!data && !String::PrefixEqualNoCase(fileName, "RF.", 3)) {
    result.status = InstallerStatus::MakeError(FormatLocalizedString(
        "Couldn't identify destination fork of \"%s\"; the destination filename wasn't prefixed with either "
        "\"DF.\" or \"RF.\" {ContactTechSupport} (ForkTarget::Open)",
        PathToPosix(source).c_str()));
    return result;
  }
  std::string path;
  result.status = TargetFilePath(entryName, "ForkTarget::Open", &path);
  if (result.status.level >= InstallerStatus::kError) return result;
  forkKind_ = data ? 0 : 1;
  // The tail and the count belong to one stream; leftovers of an earlier entry would be written
  // into this one.
  tailSize_ = 0;
  dataWritten_ = 0;
  const std::string onDisk = TargetFileOnDisk(path);
  if (!data) {
    result.status = PrepareResourceFork(onDisk);
    if (result.status.level >= InstallerStatus::kError) return result;
  }
  result.status = data ? file_.Open(onDisk.c_str()) : file_.OpenRF(onDisk.c_str());
  result.handle = file_.GetHandle();
  if (result.status.level > InstallerStatus::kMessage) return result;
  // Close reports the file under the pass it was opened in, so the number is kept here. A failed
  // open returns before this, which leaves path_ empty and the file unreported.
  pass_ = uint32_t(GetInstallerState().passNumber);
  path_ = path;
  return result;
}

InstallerStatus ForkTarget::Write(ArchiveFileHandle*, const void* data, uint32_t length, int64_t) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Only a data fork can carry the trailer, so resource bytes go straight to the file and
  // tailSize_ stays 0.
  if (forkKind_ != 0) return InstallerFile::OverwriteHandle(file_.GetHandle(), length, bytes);
  // Keep the last kTrailerSize bytes of everything so far; write what comes before them.
  if (tailSize_ + uint64_t(length) <= kTrailerSize) {
    std::memcpy(tail_.data() + tailSize_, bytes, length);
    tailSize_ += length;
    return InstallerStatus::OK;
  }
  // The chunk alone fills the tail, so the whole old tail is known to be data. It goes out first,
  // then the chunk without its last kTrailerSize bytes, which keeps the stream in order.
  if (length >= kTrailerSize) {
    InstallerStatus status = InstallerFile::OverwriteHandle(file_.GetHandle(), tailSize_, tail_.data());
    if (status.level >= InstallerStatus::kError) return status;
    status.Merge(InstallerFile::OverwriteHandle(file_.GetHandle(), length - kTrailerSize, bytes));
    dataWritten_ += tailSize_ + (length - kTrailerSize);
    std::memcpy(tail_.data(), bytes + length - kTrailerSize, kTrailerSize);
    tailSize_ = kTrailerSize;
    return status;
  }
  // Only the overflow leaves the tail: with a full tail and 6 new bytes, the 6 oldest are written,
  // the rest move to the front and the new ones follow. The chunks must come in stream order for
  // this to hold.
  const uint32_t flushed = tailSize_ + length - kTrailerSize;  // below tailSize_
  InstallerStatus status = InstallerFile::OverwriteHandle(file_.GetHandle(), flushed, tail_.data());
  dataWritten_ += flushed;
  std::memmove(tail_.data(), tail_.data() + flushed, tailSize_ - flushed);
  std::memcpy(tail_.data() + tailSize_ - flushed, bytes, length);
  tailSize_ = kTrailerSize;
  return status;
}

// Reads the held bytes as a trailer and tells Close through writeTail whether they belong in the
// file. A short tail or one without the ":VER" mark is plain data and is written.
InstallerStatus ForkTarget::ApplyTrailer(bool* writeTail) {
  *writeTail = true;
  if (forkKind_ != 0 || tailSize_ != kTrailerSize || std::memcmp(tail_.data(), ":VER", 4) != 0)
    return InstallerStatus::OK;
  // The flags word does two jobs: its low bits say which parts of the trailer apply, and its upper
  // 16 bits are the Finder flags themselves, so 0x4000 in the upper half is set as 0x4000.
  const uint32_t flags = ReadLittleEndian(tail_.data() + 8);
  InstallerStatus status;
  if (flags & kTrailerTypeAndCreator) {
    status.Merge(file_.SetTypeAndCreator({ReadLittleEndian(tail_.data() + 12), ReadLittleEndian(tail_.data() + 16)}));
    if (status.level > InstallerStatus::kWarning) return status;
  }
  if (flags & kTrailerFinderFlags) {
    status.Merge(file_.SetFinderFlags(uint16_t(flags >> 16)));
    if (status.level > InstallerStatus::kWarning) return status;
  }
  *writeTail = !(flags & kTrailerNotWritten);
  return status;
}

InstallerStatus ForkTarget::Close(ArchiveFileHandle*) {
  InstallerStatus status;
  if (file_.IsOpen()) {
    bool writeTail = true;
    status = ApplyTrailer(&writeTail);
    // For a resource fork this writes zero bytes, as its tail is empty. When the trailer is left
    // out, dataWritten_ is the length of the data alone: 1000 bytes and a trailer leave a file of
    // 1000.
    if (status.level <= InstallerStatus::kWarning && writeTail)
      status.Merge(InstallerFile::OverwriteHandle(file_.GetHandle(), tailSize_, tail_.data()));
    // A writer may have sized the file for every byte it hands over: a trailer left out must not
    // stay behind as zeros at the end of the data.
    else if (status.level <= InstallerStatus::kWarning)
      status.Merge(file_.Resize(uint32_t(dataWritten_)));
  }
  tailSize_ = 0;
  CountConsumedFileSpace(declaredSize_);
  status.Merge(file_.Close());
  // Reported only after the file is closed and only without a warning, so the conflict manager
  // does not hear of a file whose writing went wrong.
  if (status.level < InstallerStatus::kWarning && !path_.empty()) ConflictManager::Get().FileWritten(pass_, path_.c_str());
  path_.clear();
  return status;
}

// Drops the entry: the open fork is cut to nothing before it is closed. With path_ cleared nothing
// is reported as written, and no disk space is counted.
InstallerStatus ForkTarget::Discard(ArchiveFileHandle*) {
  path_.clear();
  tailSize_ = 0;
  InstallerStatus status = file_.Resize(0);
  status.Merge(file_.Close());
  return status;
}

// Ends the object's life, so the caller must not touch the pointer afterwards. After a stop the
// held bytes are dropped and the handle is closed without the trailer step.
InstallerStatus ForkTarget::ReleaseTarget() {
  if (GetInstallerEngine().IsStopRequested()) {
    tailSize_ = 0;
    file_.CloseHandle();
  }
  delete this;
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
