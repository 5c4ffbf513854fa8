/*
 * Turns the last error of a failed read into text: a plain warning, or an error status with the
 * open action that also names the folder and the caller's place. Both take the code from the
 * global last error, so they belong right after the failed read.
 */
#include "Corvanta/Error.h"
#include "Corvanta/Installer/ReadRetry.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/Symbols.h"

namespace Corvanta::Installer {
namespace {

std::string InputName(ArchiveFileHandle* input) {
  const char* name = SFileGetFileName(input);
  return PathToPosix(name ? name : "");
}

// The folder that holds the input's archive; "<unknown>" when its path has no folder.
std::string ArchiveFolder(ArchiveFileHandle* input) {
  char path[1024] = "";
  if (!SFileQueryArchiveName(SFileGetFileArchive(input), path, sizeof path)) path[0] = 0;
  std::string text = path;
  // Either separator counts: "/Volumes/Disc/a.bin" gives "/Volumes/Disc".
  size_t slash = text.find_last_of("/\\");
  return slash == std::string::npos ? "<unknown>" : text.substr(0, slash);
}

}  // namespace

std::string MakeReadWarning(ArchiveFileHandle* input) {
  return FormatString("WARNING: error %d reading %s from disk ", int(Error::GetLastError()), InputName(input).c_str());
}

InstallerStatus MakeMediaError(ArchiveFileHandle* input, const char* where) {
  // Taken before the names are looked up, since those calls may set a last error of their own.
  uint32_t error = Error::GetLastError();
  std::string message = FormatLocalizedString("{MediaError%dReading%sonDisk%s} {ContactTechSupport} (%s)", int(error),
                                              InputName(input).c_str(), ArchiveFolder(input).c_str(), where);
  return InstallerStatus::MakeErrorWithAction(message, {InstallerStatus::kActionOpen, {}});
}

}  // namespace Corvanta::Installer
