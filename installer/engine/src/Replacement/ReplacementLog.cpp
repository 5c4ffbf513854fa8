// The replacement log: in the folder of the replacements, unless that folder is someone else's,
// who could point the log at any file of this user.
#include <mutex>
#include <string>

#include "Corvanta/Installer/Engine/Replacement.h"
#include "Corvanta/Installer/Engine/Test/ReplacementTesting.h"
#include "Corvanta/Installer/Foundation/Trust.h"
#include "Corvanta/Log.h"
#include "Replacement/ReplacementInternal.h"

namespace Corvanta::Installer {
namespace {
constexpr int32_t kReplacementLogType = 5;
constexpr char kLogName[] = "InstallerReplacement.log";

std::mutex pathMutex;
std::string logPath;  // guarded by pathMutex; "" until worked out
}  // namespace

const std::string& GetReplacementLogPath() {
  std::lock_guard<std::mutex> hold(pathMutex);
  if (logPath.empty()) {
    std::string shared, path, why;
    const std::vector<std::string> components{Internal::kReplacementCompany, Internal::kReplacementsFolder};
    if (Internal::GetSharedFolder(&shared) && IsTrustedChain(shared, components, false, &why) &&
        Internal::JoinComponents(shared, components, &path) && Internal::JoinComponents(path, {kLogName}, &path))
      logPath = path;
    else
      logPath = kLogName;
  }
  return logPath;
}

void ReplacementLog(const char* text) {
  // The log module reads '%' in a file name as a pattern.
  std::string name;
  for (char c : GetReplacementLogPath()) {
    name += c;
    if (c == '%') name += '%';
  }
  Log::Printf(kReplacementLogType, name.c_str(), "%s", text ? text : "");
}

void Testing::ResetReplacementState() {
  Internal::replacementChosen.store(false);
  Internal::replacementQuitting.store(false);
  std::lock_guard<std::mutex> hold(pathMutex);
  logPath.clear();
}

bool Testing::ReplacementChosen() { return Internal::replacementChosen.load(); }

}  // namespace Corvanta::Installer
