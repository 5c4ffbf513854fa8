#include "Corvanta/Frontend/Window/SkinResMng.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Frontend/Window/Test/SkinTesting.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Log.h"
#include "Corvanta/String.h"

namespace Corvanta::Frontend::Window {
namespace {

// The user interface's log, which the pictures' loaders write too.
constexpr const char* kSkinLogName = "Logs/InstallerUI.log";

std::atomic<Testing::SkinLogSink> sink{nullptr};

__attribute__((format(printf, 1, 2))) void LogSkin(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  String::VPrintf(line, sizeof line, format, args);
  va_end(args);
  if (Testing::SkinLogSink replaced = sink.load(std::memory_order_acquire)) {
    replaced(line);
    return;
  }
  Log::Printf(0, kSkinLogName, "%s\r\n", line);
}

// The resource at the path of the folder and the name ("folder/name", or the name alone for no
// folder); null when there is none. A path longer than the limit is refused, never cut: a cut
// name would read another resource.
void* ReadAt(SkinResMng& skin, const char* folder, const char* name, uint64_t* size) {
  const size_t length = (folder ? std::strlen(folder) + 1 : 0) + std::strlen(name);
  if (length > SkinResMng::kMaxPathLength) {
    LogSkin("SkinResMng - the resource name is too long (%zu characters) - %.64s...", length, name);
    return nullptr;
  }
  char path[SkinResMng::kMaxPathLength + 1];
  if (folder)
    String::Printf(path, sizeof path, "%s/%s", folder, name);
  else
    String::Printf(path, sizeof path, "%s", name);
  void* data = nullptr;
  return skin.ReadFile(path, &data, size) ? data : nullptr;
}

void WriteCode(uint32_t code, char (&out)[5]) {
  for (int i = 0; i < 4; ++i) out[i] = char(code >> (24 - 8 * i));
  out[4] = 0;
}

}  // namespace

void Testing::SetSkinLogSink(SkinLogSink replaced) { sink.store(replaced, std::memory_order_release); }

SkinResMng& SkinResMng::Instance() {
  static SkinResMng* instance = new SkinResMng();  // never destroyed: sheets may read at exit
  return *instance;
}

uint32_t FallbackLanguage(uint32_t language) {
  switch (language) {
    case LanguageCode("enCN"): return LanguageCode("zhCN");
    case LanguageCode("enGB"): return LanguageCode("enUS");
    case LanguageCode("enTW"): return LanguageCode("zhTW");
    default: return 0;
  }
}

void* SkinResMng::LoadResource(const char* name, uint32_t language, uint64_t* size) {
  uint64_t found = 0;
  if (size) *size = 0;
  if (!name) return nullptr;
  const uint32_t code = language ? language : LanguageCode("enUS");
  char folder[5];
  WriteCode(code, folder);
  void* data = ReadAt(*this, folder, name, &found);
  if (!data) {
    if (const uint32_t fallback = FallbackLanguage(code)) {
      WriteCode(fallback, folder);
      data = ReadAt(*this, folder, name, &found);
    }
  }
  if (!data) data = ReadAt(*this, nullptr, name, &found);
  if (!data) return nullptr;
  if (found == 0) {
    // Found but empty: nothing to show, and no reason to stop the installer.
    LogSkin("SkinResMng - the resource is empty - %s", name);
    FreeBuffer(data);
    return nullptr;
  }
  if (size) *size = found;
  return data;
}

bool SkinResMng::ReadFile(const char* path, void** data, uint64_t* size) {
  return SFileLoadWholeFile(0, path, data, size, 0, 0);
}

void SkinResMng::FreeBuffer(void* data) { (void)SFileFreeBuffer(data); }  // always true

void SkinResMng::FreeResource(void* data) { Instance().FreeBuffer(data); }

std::optional<std::vector<uint8_t>> LoadSkinData(const char* name) {
  // The skin lies in the installer's UI data archive, which start-up closed: it is open for the
  // read, as for a data file, or the skin would be found only while another thread (the unpack,
  // an extraction) happened to hold that archive open. Without one (no product data) the archives
  // open now are searched alone.
  Installer::VRKArchive archive;
  (void)Installer::OpenUIDataArchives(archive, Installer::CurrentUIArchive(), 0);
  uint64_t size = 0;
  void* data = SkinResMng::Instance().LoadResource(name, 0, &size);
  if (!data) return std::nullopt;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> copy(bytes, bytes + size);
  SkinResMng::FreeResource(data);
  return copy;
}

SkinImagePtr LoadSkinImage(const char* name) {
  std::optional<std::vector<uint8_t>> bytes = LoadSkinData(name);
  if (!bytes) return nullptr;
  return SkinImage::Decode(std::move(*bytes), name);
}

}  // namespace Corvanta::Frontend::Window
