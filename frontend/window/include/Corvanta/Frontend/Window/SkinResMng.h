// The skin of the sheets: resources (pictures) kept in the installer's data archives in a folder
// per language ("enUS/btn_ok_off.png"), read through the archive library, which searches the open
// archives by priority and then the disk. A resource is looked for in the language's folder, then
// in the folder of a related language (enCN: zhCN, enGB: enUS, enTW: zhTW), then under its bare
// name.
//
// A resource found empty, and a name too long for the 1,023-character path, give none and one
// log line; the caller goes on without the resource. One process-wide instance, never destroyed.
// Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/SkinImage.h"

namespace Corvanta::Frontend::Window {

// A four-character language code, its first character in the most significant byte.
constexpr uint32_t LanguageCode(const char (&code)[5]) {
  return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
         uint32_t(uint8_t(code[3]));
}

class SkinResMng {
 public:
  // The longest path a resource is read by, in characters.
  static constexpr size_t kMaxPathLength = 1023;

  static SkinResMng& Instance();

  // The resource's bytes in a buffer of the archive library (free it with FreeResource) and their
  // count in *size; null, and *size 0, when there is none. language 0 is the default language
  // (enUS).
  [[nodiscard]] void* LoadResource(const char* name, uint32_t language, uint64_t* size);
  // The file read whole through the archive library (every open archive, then the disk).
  [[nodiscard]] bool ReadFile(const char* path, void** data, uint64_t* size);
  void FreeBuffer(void* data);
  static void FreeResource(void* data);

 private:
  SkinResMng() = default;
};

// The related language whose folder is tried second; 0 for none.
uint32_t FallbackLanguage(uint32_t language);

// The resource's bytes with the default language (cvdataWithContentsOfFile:); none when it gives
// none.
std::optional<std::vector<uint8_t>> LoadSkinData(const char* name);
// The resource decoded as a picture (imageNamed:fromVRK:); null when it gives none or does not
// decode.
SkinImagePtr LoadSkinImage(const char* name);

}  // namespace Corvanta::Frontend::Window
