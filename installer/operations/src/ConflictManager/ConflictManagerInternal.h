// Shared internals of the conflict manager's files.
#pragma once
#include <string>

#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace Corvanta::Installer::ConflictManagerInternal {

// What lies on disk at the path (either separator form), following links as the file layer does;
// a dangling link is a file, since it stands in the way of a new object. *isLink (when given)
// tells whether the path itself is a symbolic link: such an object is moved or deleted as the
// link, never through it.
ConflictManager::ObjectType GetObjectTypeOnDisk(const std::string& path, bool* isLink = nullptr);

// '/' turned into '\' and every trailing separator removed: the form of a key.
std::string NormalizePath(const char* path);

// The key up to and including its last separator ("" when it has none).
std::string FolderPart(const std::string& key);
// The text after the key's last separator (the whole key when it has none).
std::string LastComponent(const std::string& key);

bool EqualNoCase(const std::string& a, const std::string& b);

// An ERROR with no action: what the registrations report.
InstallerStatus ErrorResult(std::string message);

// The largest on-disk path of a pass that the record accepts, in bytes and without terminator.
constexpr size_t kMaxPathLength = 1023;

// The folder budget of the scans that find a folder's contents.
constexpr int32_t kScanDepth = 15;

}  // namespace Corvanta::Installer::ConflictManagerInternal
