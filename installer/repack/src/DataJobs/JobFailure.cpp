/*
 * Names the file, folder and archive of a failed data job and formats the text of its error or
 * warning. The name helpers accept a null handle, since a job can fail before it has one, and give
 * an empty string for it.
 */
#include "DataJobs/JobFailure.h"

#include <cstdarg>
#include <cstdio>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

std::string JobFileName(ArchiveFileHandle* handle) { return PathToPosix(handle ? SFileGetFileName(handle) : ""); }

std::string JobPathParent(const std::string& path) {
  std::string posix = PathToPosix(path);
  size_t cut = posix.find_last_of('/');
  if (cut == std::string::npos) return "<unknown>";
  // The separator itself is dropped: "a/b/c.txt" gives "a/b", while "/c.txt" gives an empty
  // string, not "<unknown>".
  return posix.substr(0, cut);
}

std::string JobArchivePath(ArchiveFileHandle* handle) {
  char name[1024] = {};
  ArchiveHandle archive = handle ? SFileGetFileArchive(handle) : 0;
  if (archive == 0 || !SFileQueryArchiveName(archive, name, sizeof name)) return "";
  return name;
}

bool IsNonfatalTarget() {
  RepackTarget* target = GetInstallerState().GetCurrentRepackTarget();
  // With no current target, failures are reported as errors.
  return target && target->IsNonfatal();
}

InstallerStatus MakeMediaError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormatLocalizedString(format, args);
  va_end(args);
  InstallerStatus::Action action;
  action.kind = InstallerStatus::kActionOpen;
  return InstallerStatus::MakeErrorWithAction(text, action);
}

std::string FormatWarning(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 4095 characters and still ends in a null.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace Corvanta::Installer
