// The user's language as the application bundle's localisation names it.
#include <cstring>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/System.h"
#include "OSServices/OSServicesInternal.h"

namespace Corvanta::Installer {
namespace {

// Far above any strings file; a larger one is not read.
constexpr uint32_t kMaxStringsBytes = 1u << 20;

bool ReadSmallFile(const std::string& path, std::string* out) {
  File::Handle* handle = nullptr;
  if (!File::Open(path.c_str(), File::kModeReadExisting, &handle)) return false;
  char chunk[8192];
  bool complete = true;
  for (;;) {
    uint32_t count = sizeof chunk;
    if (!File::Read(handle, chunk, &count) || out->size() + count > kMaxStringsBytes) {
      complete = false;
      break;
    }
    if (count == 0) break;
    out->append(chunk, count);
  }
  (void)File::Close(handle);  // only read: its close changes nothing
  return complete;
}

}  // namespace

std::string InstallerGetLanguage() {
  char bundle[1024];
  if (!System::GetMainBundlePath(bundle, sizeof bundle)) return "English";
  std::string folder = bundle;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string text, language;
  if (ReadSmallFile(folder + "Contents/Resources/Localizable.strings", &text) &&
      OSServices::FindStringsEntry(text, "Language", &language))
    return language;
  return "English";
}

}  // namespace Corvanta::Installer
