// The version value: construction, copying, printing and part access.
#include "Corvanta/Debug.h"
#include "Corvanta/Installer/Foundation/Version.h"

namespace Corvanta::Installer::Version {

// -1 in every part marks a version that was not read; ToString prints it as "-1.-1.-1.-1".
FileVersion::FileVersion() : parts_{-1, -1, -1, -1} {}

FileVersion::FileVersion(int32_t major, int32_t minor, int32_t revision, int32_t build)
    : parts_{major, minor, revision, build} {}

// Reads into a local array because ReadBundleInfoVersion zeroes its output first; this way
// *version keeps its old parts on failure.
bool FileVersion::ReadFromBundle(const std::string& bundlePath, FileVersion* version) {
  if (bundlePath.empty() || !version) return false;
  int32_t parts[4];
  if (!ReadBundleInfoVersion(bundlePath, parts)) return false;
  for (int i = 0; i < Size(); ++i) version->parts_[i] = parts[i];
  return true;
}

void FileVersion::Assign(const FileVersion& other) {
  for (int i = 0; i < Size(); ++i) parts_[i] = other.parts_[i];
}

std::string FileVersion::ToString() const {
  std::string text;
  for (int i = 0; i < Size(); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(parts_[i]);
  }
  return text;
}

// The caller must keep index from 0 to Size() - 1.
int32_t FileVersion::operator[](int index) const {
  CORVANTA_ASSERT(index >= 0);
  CORVANTA_ASSERT(index < Size());
  return parts_[index];
}

// Writes go straight into the part, with no check of the value.
int32_t& FileVersion::operator[](int index) {
  CORVANTA_ASSERT(index >= 0);
  CORVANTA_ASSERT(index < Size());
  return parts_[index];
}

}  // namespace Corvanta::Installer::Version
