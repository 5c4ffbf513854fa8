// The folder of the log files: what a program writes about its runs belongs to its user, not
// beside the program.
#include <cstdlib>
#include <mutex>
#include <string>

#include "Corvanta/System.h"

namespace Corvanta::System {
namespace {
std::mutex overrideMutex;
std::string logOverride;  // guarded by overrideMutex

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}
}  // namespace

void SetLogFolderOverride(const char* folder) {
  std::lock_guard<std::mutex> hold(overrideMutex);
  logOverride = folder ? folder : "";
}

bool GetLogFolder(std::string* out) {
  if (!out) return false;
  {
    std::lock_guard<std::mutex> hold(overrideMutex);
    if (!logOverride.empty()) {
      *out = WithTrailingSlash(logOverride);
      return true;
    }
  }
  if (const char* folder = std::getenv("CORVANTA_LOG_DIR"); folder && *folder) {
    *out = WithTrailingSlash(folder);
    return true;
  }
  std::string state;
  if (!GetUserFolder(Folder::kState, &state)) return false;
  *out = WithTrailingSlash(state + "/corvanta");
  return true;
}

}  // namespace Corvanta::System
