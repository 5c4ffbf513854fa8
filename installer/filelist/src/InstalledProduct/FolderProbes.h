// What the folder check asks the file system, replaceable by tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace Corvanta::Installer::FolderProbes {

// Bytes free on the volume of the path (file-system form); 0 when unknown.
uint64_t FreeSpace(const std::string& path);
// The folder (file-system form, links followed) carries the immutable flag; false when unknown.
bool IsImmutable(const std::string& folder);

namespace Testing {
// An empty function restores the real probe.
void SetFreeSpace(std::function<uint64_t(const std::string&)> probe);
void SetImmutable(std::function<bool(const std::string&)> probe);
}  // namespace Testing

}  // namespace Corvanta::Installer::FolderProbes
