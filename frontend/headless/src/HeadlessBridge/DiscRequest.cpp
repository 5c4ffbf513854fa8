// The headless disc request: asks for the disc once, then looks for it through the volume
// provider until it is mounted or the bridge gives up. While the wrong disc of the product is in,
// it comes out; the user's other volumes are never touched.
#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Time.h"

namespace Corvanta::Frontend {

std::string HeadlessBridge::RequestCD(const char* volumeName, const char* checkFile, const char* displayName) {
  const char* prompt =
      Installer::InstallerLocalization.HasSymbol("PleaseInsertUSB%s") ? "{PleaseInsertUSB%s}" : "{PleaseInsertCD%s}";
  PrintLine(Installer::InstallerLocalization.Expand("{Installer}") + ": " +
            Installer::FormatLocalizedString(prompt, displayName ? displayName : ""));
  const uint64_t start = Time::GetElapsedMs();
  for (;;) {
    std::string path = Installer::FindVolumeByName(volumeName, checkFile);
    if (!path.empty()) return path;
    Installer::EjectDiscs(volumeName, checkFile);
    uint64_t now = Time::GetElapsedMs();
    if (now - start >= uint64_t(options_.discGiveUpMs)) break;
    uint64_t deadline = std::min(now + uint64_t(options_.discPollMs), start + uint64_t(options_.discGiveUpMs));
    // On the main thread the loop goes on meanwhile: a worker may be waiting for a post.
    bool main = IsMainThread();
    for (uint64_t at = Time::GetElapsedMs(); at < deadline; at = Time::GetElapsedMs()) {
      if (main) Pump();
      std::unique_lock<std::mutex> lock(mutex_);
      if (!main) {
        // A worker gives up with the loop: the program is ending.
        if (posted_.wait_for(lock, std::chrono::milliseconds(int64_t(deadline - at)), [&] { return stopped_; }))
          return "";
      } else if (queue_.empty()) {
        WaitForPost(lock, deadline);
      }
    }
  }
  PrintLine("No volume \"" + std::string(volumeName ? volumeName : "") + "\" appeared; the request is given up");
  return "";
}

}  // namespace Corvanta::Frontend
