// Writing the install log: this run first, then the earlier runs, through a temporary file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Corvanta/File.h"
#include "Corvanta/Installer/InstallLog.h"
#include "Corvanta/Installer/InstallerFile.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/Symbols.h"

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

void Discard(const std::string& temporary) {
  // Nothing of it is wanted; a temporary that cannot go is replaced by the next write.
  (void)File::Delete(temporary.c_str());
}
}  // namespace

InstallerStatus InstallLog::WriteInstallLog(const std::string& name) {
  const std::string displayName = InstallerProductData.Expand("{DisplayProductName}");
  std::string lines, previous;
  {
    // Jobs may still append; the file gets what was there when the write began.
    std::lock_guard<std::mutex> lock(mutex_);
    lines = lines_;
    previous = previous_;
  }
  const std::string target = PathToPosix(name);
  const std::string temporary = target + ".partial";
  InstallerFile file;
  InstallerStatus status = file.Create(temporary.c_str());
  if (status.level >= InstallerStatus::kError) return status;
  // Every piece is tried; the worst result is the answer.
  status.Merge(WriteText(file, displayName));
  status.Merge(WriteText(file, lines));
  status.Merge(WriteText(file, previous));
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

}  // namespace Corvanta::Installer
