// Sizes, reads and writes of an InstallerFile.
#include <cerrno>
#include <cstdint>
#include <string>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "InstallerFile/InstallerFileInternal.h"

namespace Corvanta::Installer {
namespace {
// The operation name fills the %s at the end of the text, so the message tells which call met the
// closed file.
InstallerStatus NotOpen(const char* operation) {
  return FileStatus::Error(InstallerStatus::kActionOpen,
                           FormatLocalizedString("{CouldntOpenFile} {ContactTechSupport} (%s)", operation));
}
// All bits set is how a failed size query is recognised. It is also above UINT32_MAX, so
// GetFileSize has to test for it first, or a failure would pass for a file over 4 GB.
constexpr uint64_t kNoSize = ~uint64_t(0);
}  // namespace

// On an error *size is left as it was. Above UINT32_MAX the call still succeeds with a warning and
// a clamped size, so callers must tell the cases apart by the status: a file of exactly 4294967295
// bytes gives the same number with OK.
InstallerStatus InstallerFile::GetFileSize(uint32_t* size) {
  if (!IsOpen()) return NotOpen("InstallerFile::GetFileSize");
  const uint64_t bytes = SFileGetFileSize(handle_);
  if (bytes == kNoSize)
    return FileStatus::Error(
        InstallerStatus::kActionOpen,
        FormatLocalizedString("{Error%dGettingSizeOf%s} {ContactTechSupport} (InstallerFile::GetFileSize)",
                              int(Error::GetLastError()), path_.c_str()));
  if (bytes <= UINT32_MAX) {
    *size = uint32_t(bytes);
    return InstallerStatus::OK;
  }
  *size = UINT32_MAX;
  return InstallerStatus::MakeWarning(
      FormatLocalizedString("{File%sIsOver4GB} {ContactTechSupport} (InstallerFile::GetFileSize)", path_.c_str()));
}

InstallerStatus InstallerFile::Resize(uint32_t size) {
  if (!IsOpen()) return NotOpen("InstallerFile::Resize");
  auto failure = [&](int32_t actionKind, std::string actionText, uint32_t code) {
    return InstallerStatus::MakeErrorWithAction(
        FormatLocalizedString("{Error%dCreating%sWith%dBytes} {ContactTechSupport} (InstallerFile::Resize)", int(code),
                              path_.c_str(), int(size)),
        {actionKind, Text::String(actionText)});
  };
  // The space is reserved, not only the length set: a full disk is reported here, not by the
  // first write into the file.
  if (!System_Varko::IOHandleReserveSize(handle_, size)) {
    // Taken before the free space query, which could replace the last error.
    const uint32_t code = Error::GetLastError();
    const uint64_t free = File::GetFreeSpace(path_.c_str());
    char missing[kFormatToBufferSize];
    // With size 1000 and 400 bytes free the text is "600". The comparison comes first because the
    // unsigned difference would wrap when more is free than was asked for; that case gives "0".
    FormatToBuffer(missing, "%lld", (long long)(size > free ? size - free : 0));
    return failure(InstallerStatus::kActionLackOfSpace, missing, code);
  }
  const uint64_t bytes = SFileGetFileSize(handle_);
  // One test covers two cases: a size of 4 GiB or more and the all-ones result of a failed query
  // both have high bits set.
  if (bytes >> 32) return failure(InstallerStatus::kActionOpen, "", Error::GetLastError());
  return InstallerStatus::OK;
}

InstallerStatus InstallerFile::Read(uint32_t count, void* destination) {
  if (!IsOpen()) return NotOpen("InstallerFile::Read");
  // A read that ends early is a failure too: the caller asked for count bytes.
  uint32_t done = 0;
  // A count of zero succeeds without touching the handle or destination, which lets ReadWholeFile
  // pass an empty buffer for an empty file.
  if (count == 0 || (SFileReadFile(handle_, destination, count, &done) && done == count)) return InstallerStatus::OK;
  return InstallerStatus::MakeErrorWithAction(
      FormatLocalizedString("{MediaError%dReading%sonDisk%s} {ContactTechSupport} (InstallerFile::Read)",
                            int(Error::GetLastError()), path_.c_str(), PathGetRoot(path_).c_str()),
      {InstallerStatus::kActionMediaRead, Text::String(path_)});
}

InstallerStatus InstallerFile::Overwrite(uint32_t count, const void* source) {
  if (!IsOpen()) return NotOpen("InstallerFile::Overwrite");
  return OverwriteHandle(handle_, count, source);
}

// Works on the handle alone, so the name in the message comes from the handle and not from path_.
InstallerStatus InstallerFile::OverwriteHandle(ArchiveFileHandle* handle, uint32_t count, const void* source) {
  if (SFileWriteFile(handle, source, count)) return InstallerStatus::OK;
  return FileStatus::Error(
      InstallerStatus::kActionWrite,
      FormatLocalizedString("{ErrorWriting%s} {ContactTechSupport} (InstallerFile::Overwrite)",
                            PathToPosix(SFileGetFileName(handle)).c_str()));
}

// Warnings from the steps are merged into the result and do not stop the read. If the open or the
// size query fails, the buffer keeps its old content; every later failure empties it, so a partial
// read is never left behind.
InstallerStatus InstallerFile::ReadWholeFile(const char* path, Util::ByteBuffer& buffer, uint64_t limitBytes) {
  InstallerFile file;
  InstallerStatus result = file.Open(path);
  if (result.level > InstallerStatus::kWarning) return result;
  uint32_t size = 0;
  // Kept apart from the merged result, since a warning there may come from Open, while the 4 GB
  // check below must react to this call alone.
  const InstallerStatus sized = file.GetFileSize(&size);
  result.Merge(sized);
  if (result.level > InstallerStatus::kWarning) return result;
  // A file of 4 GiB or more cannot be held whole: reading its first 4 GiB would pass for it.
  if (sized.level != InstallerStatus::kSuccess) {
    (void)buffer.Resize(0);  // freeing cannot fail
    return FileStatus::Error(
        InstallerStatus::kActionOpen,
        FormatLocalizedString("{File%sIsOver4GB} {ContactTechSupport} (InstallerFile::ReadWholeFile)",
                              file.Path().c_str()));
  }
  // The limit is inclusive: with limitBytes 100, a file of 100 bytes is read and one of 101 is
  // refused before memory is reserved for it.
  if (size > limitBytes) {
    (void)buffer.Resize(0);  // freeing cannot fail
    return FileStatus::Error(
        InstallerStatus::kActionOpen,
        FormatLocalizedString("{File%sOf%lluBytesIsOverTheLimitOf%lluBytes} {ContactTechSupport} "
                              "(InstallerFile::ReadWholeFile)",
                              file.Path().c_str(), (unsigned long long)size, (unsigned long long)limitBytes));
  }
  if (!buffer.Resize(size)) {
    (void)buffer.Resize(0);  // freeing cannot fail
    return FileStatus::Error(
        InstallerStatus::kActionOpen,
        FormatLocalizedString("{Error%dGettingSizeOf%s} {ContactTechSupport} (InstallerFile::ReadWholeFile)",
                              int(Error::kSystemErrorBase + ENOMEM), file.Path().c_str()));
  }
  result.Merge(file.Read(size, buffer.bytes));
  if (result.level > InstallerStatus::kWarning) (void)buffer.Resize(0);  // freeing cannot fail
  return result;
}

}  // namespace Corvanta::Installer
