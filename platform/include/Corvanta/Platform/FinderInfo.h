// The classic file metadata the installer sets: the 32-byte Finder information (file type,
// creator and Finder flags first) and the resource fork. On this platform the Finder
// information is the extended attribute "user.com.apple.FinderInfo", or the sidecar file
// "<folder>/.<name>.finderinfo" where the file system refuses user attributes; a resource fork is
// the sidecar file "<folder>/.<name>.rsrc". Any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Corvanta::Platform {

constexpr size_t kFinderInfoSize = 32;
// Offsets in the Finder information (big-endian fields).
constexpr size_t kFinderInfoType = 0;
constexpr size_t kFinderInfoCreator = 4;
constexpr size_t kFinderInfoFlags = 8;

// The sidecar that holds the resource fork of the file at path ('/' separators).
std::string ResourceForkPath(const std::string& path);
// The sidecar that holds the file's Finder information where the file system refuses attributes.
std::string FinderInfoSidecarPath(const std::string& path);

// 0 or an errno value. A file without Finder information reads as zeros.
[[nodiscard]] int ReadFinderInfo(const char* path, uint8_t info[kFinderInfoSize]);
// 0 or an errno value; the file keeps its earlier information on failure.
[[nodiscard]] int WriteFinderInfo(const char* path, const uint8_t info[kFinderInfoSize]);

}  // namespace Corvanta::Platform
