// Preference files from outside: any bytes as the user's file of one key, loaded by the first read
// of a value and read as a string, a number and again after the table is dropped. A crash, a leak,
// a read past a buffer or a loop is a finding.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Test/RegistryTesting.h"

namespace {
namespace I = Corvanta::Installer;

// A private home for the whole run: the emulation finds its folders once.
const std::string& PreferenceFile() {
  static const std::string path = [] {
    char home[] = "/tmp/corvanta-fuzz-prefs-XXXXXX";
    if (!mkdtemp(home)) abort();
    setenv("CORVANTA_HOME", home, 1);
    setenv("CORVANTA_SHARED_DIR", (std::string(home) + "/shared").c_str(), 1);
    const std::string folder = std::string(home) + "/.config";
    if (mkdir(folder.c_str(), 0700) != 0) abort();
    return folder + "/com.corvanta.Software.prefs";
  }();
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = PreferenceFile();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) abort();
  if (size && std::fwrite(data, 1, size, file) != size) abort();
  std::fclose(file);
  I::Registry::Testing::DiscardTables();
  char text[64];
  int number = 0;
  (void)I::SRegReadString("Software\\Game", "V", I::kRegistryRootCurrentUser, text, sizeof text);
  (void)I::SRegReadNumber("Software\\Game", "N", I::kRegistryRootCurrentUser, &number);
  (void)I::SRegReadString("Software\\Game\\Deeper", "", I::kRegistryRootCurrentUser, nullptr, 0);
  I::Registry::Testing::DiscardTables();
  return 0;
}
