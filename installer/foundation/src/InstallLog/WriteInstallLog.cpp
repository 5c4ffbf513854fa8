// Writing the install log: this run first, then the earlier runs, through a temporary file or
// into a file made for it.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {
namespace {
// In pieces that a 32-bit count can name: the lines of one run have no limit.
InstallerStatus WriteText(InstallerFile& file, const std::string& text) {
  constexpr size_t kPiece = size_t(1) << 30;
  for (size_t at = 0; at < text.size(); at += kPiece) {
    InstallerStatus status = file.Overwrite(uint32_t(std::min(kPiece, text.size() - at)), text.data() + at);
    if (status.level >= InstallerStatus::kError) return status;
  }
  return InstallerStatus();
}

// Every piece is tried; the worst result is the answer.
InstallerStatus WriteContents(InstallerFile& file, const std::array<std::string, 3>& contents) {
  InstallerStatus status;
  for (const std::string& piece : contents) status.Merge(WriteText(file, piece));
  return status;
}

void Discard(const std::string& temporary) {
  // Nothing of it is wanted; a temporary that cannot go is replaced by the next write.
  (void)File::Delete(temporary.c_str());
}

std::string TemporaryOf(const std::string& name) { return PathToPosix(name) + ".partial"; }
}  // namespace

std::array<std::string, 3> InstallLog::Contents() const {
  std::string displayName = InstallerProductData.Expand("{DisplayProductName}");
  // Jobs may still append; the file gets what was there when the write began.
  std::lock_guard<std::mutex> lock(mutex_);
  return {std::move(displayName), lines_, previous_};
}

InstallerStatus InstallLog::WriteInstallLog(const std::string& name) {
  const std::array<std::string, 3> contents = Contents();
  const std::string target = PathToPosix(name);
  const std::string temporary = TemporaryOf(name);
  InstallerFile file;
  InstallerStatus status = file.Create(temporary.c_str());
  if (status.level >= InstallerStatus::kError) return status;
  status.Merge(WriteContents(file, contents));
  status.Merge(file.Close());
  if (status.level >= InstallerStatus::kError) {
    Discard(temporary);
    return status;
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    Discard(temporary);
    return InstallerStatus::MakeErrorWithAction(
        FormatLocalizedString("{CouldntCreateFile%s} (InstallLog::WriteInstallLog/%s)", target.c_str(),
                              std::strerror(error)),
        {InstallerStatus::kActionOpen, {}});
  }
  return status;
}

void InstallLog::DiscardUnfinishedWrite(const std::string& name) {
  const std::string temporary = TemporaryOf(name);
  // A file, or a link as the link itself (which the next write would otherwise follow); a folder
  // there is no temporary of the writer's.
  struct stat st;
  if (::lstat(temporary.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) Discard(temporary);
}

InstallerStatus InstallLog::WriteInstallLogInPlace(const std::string& name) {
  const std::array<std::string, 3> contents = Contents();
  const std::string path = PathToPosix(name);
  uint64_t size = 0;
  for (const std::string& piece : contents) size += piece.size();
  // The size is set in one step, which a 32-bit count names.
  if (size > UINT32_MAX)
    return InstallerStatus::MakeError(
        FormatLocalizedString("{File%sIsOver4GB} (InstallLog::WriteInstallLogInPlace)", path.c_str()));
  InstallerFile file;
  InstallerStatus status = file.Open(path.c_str());
  if (status.level >= InstallerStatus::kError) return status;
  // The space first: a full disk fails here, before the file holds a part of the text.
  status.Merge(file.Resize(uint32_t(size)));
  if (status.level < InstallerStatus::kError) status.Merge(WriteContents(file, contents));
  // A text with a piece missing is no log: the file goes back to empty.
  if (status.level >= InstallerStatus::kError) (void)file.Resize(0);  // the status already says why
  status.Merge(file.Close());
  return status;
}

}  // namespace Corvanta::Installer
