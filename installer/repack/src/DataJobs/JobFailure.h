// What the data jobs share on their failure paths.
#pragma once
#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// The name the handle's file was opened with, in the '/' form.
std::string JobFileName(ArchiveFileHandle* handle);
// The folder part of the path, in the '/' form; "<unknown>" when it has no separator.
std::string JobPathParent(const std::string& path);
// The path of the handle's archive; "" for a disk file.
std::string JobArchivePath(ArchiveFileHandle* handle);
// The current repack target asks for warnings in place of errors.
bool IsNonfatalTarget();
// ERROR with the localised, formatted text and the open/read action.
InstallerStatus MakeMediaError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The plain formatted text of a warning line.
std::string FormatWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Corvanta::Installer
