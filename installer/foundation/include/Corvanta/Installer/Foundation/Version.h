// Versions of application bundles: four numbers, most significant first, read from the bundle's
// Contents/Info.plist, printed as "a.b.c.d" and ordered part by part.
//
// A version is a plain value; it carries no lock and is copied freely. The reading functions
// touch only the bundle's files and may be called from any thread.
#pragma once
#include <compare>
#include <cstdint>
#include <string>

namespace Corvanta::Installer::Version {

class FileVersion {
 public:
  static constexpr int Size() { return 4; }

  FileVersion();  // -1.-1.-1.-1: nothing read
  FileVersion(int32_t major, int32_t minor, int32_t revision, int32_t build);

  // Reads the bundle's version (see ReadBundleInfoVersion) into *version, which is changed only
  // on success. False for an empty path, a null version or a bundle without a readable version.
  [[nodiscard]] static bool ReadFromBundle(const std::string& bundlePath, FileVersion* version);

  // Copies the four parts.
  void Assign(const FileVersion& other);
  // The parts printed with "%d" and joined by '.': "1.2.3.4", "-1.-1.-1.-1".
  std::string ToString() const;

  // The part at 0 to 3; another index stops the process through the assertion report.
  int32_t operator[](int index) const;
  int32_t& operator[](int index);

  // Part by part, most significant first.
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
  friend std::strong_ordering operator<=>(const FileVersion&, const FileVersion&) = default;

 private:
  int32_t parts_[4];
};

// The reading itself. The parts start at 0. "CorvantaFileVersion" of the bundle's information
// dictionary gives them when it holds four numbers "%d.%d.%d.%d"; otherwise "CFBundleVersion"
// gives as many leading numbers as it holds (at least one), the rest staying 0. False when the
// bundle has no readable dictionary or neither value serves; parts may then hold what was read.
// The path may use '\' or '/' and has at most 1023 characters.
[[nodiscard]] bool ReadBundleInfoVersion(const std::string& bundlePath, int32_t parts[4]);

// A text value of the bundle's information dictionary ("CFBundleName"); false, with *out left as it
// is, when the bundle has no readable dictionary or the key names no text. The path as above.
[[nodiscard]] bool ReadBundleInfoString(const std::string& bundlePath, const char* key, std::string* out);

// The version given to a program that does not run from an application bundle.
inline const FileVersion kBuiltInVersion{1, 0, 0, 0};

// The running installer's version, read once from its own bundle and kept: kBuiltInVersion when
// the program is not inside a <Name>.app bundle, -1.-1.-1.-1 when a bundle's version cannot be read.
const FileVersion& GetOwnVersion();

}  // namespace Corvanta::Installer::Version
