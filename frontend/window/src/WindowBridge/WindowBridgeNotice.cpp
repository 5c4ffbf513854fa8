// The install-finished notice: when the run ends while the user looks at another window, the
// installer's window asks for attention and the desktop shows a notice, when it can.
#include "Corvanta/File.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Platform/Desktop.h"
#include "Corvanta/System.h"

namespace Corvanta::Frontend::Window {
namespace {

constexpr int32_t kBundlePathCapacity = 1024;

// The notice's picture: the PNG beside the bundle's icon, which notify-send can show; "" when the
// bundle has none.
std::string NoticeIcon(std::string bundle) {
  if (bundle.empty()) {
    char path[kBundlePathCapacity];
    if (!System::GetMainBundlePath(path, sizeof path)) return "";
    bundle = path;
  }
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  const std::string icon = bundle + "/Contents/Resources/Icon.png";
  return File::IsFile(icon.c_str()) ? icon : "";
}

}  // namespace

void WindowBridge::NotifyInstallFinished(const char* title, const char* text) {
  loop_.Post([this, title = std::string(title ? title : ""), text = std::string(text ? text : "")] {
    ShowInstallFinished(title, text);
  }, false);
}

void WindowBridge::ShowInstallFinished(const std::string& title, const std::string& text) {
  // The user who looks at the installer already sees that it has finished. Once the window's
  // session has ended (posts run where they are made) there is no window to ask.
  if (!options_.backend || !loop_.IsMainThread() || options_.backend->HasInputFocus()) return;
  options_.backend->Flash();
  (void)Platform::Notify(title.c_str(), text.c_str(), NoticeIcon(options_.bundlePath).c_str());  // a courtesy
}

}  // namespace Corvanta::Frontend::Window
