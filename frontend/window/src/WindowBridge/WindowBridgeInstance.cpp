// The window bridge's single-instance guard: the check of the default bridge, and then, in the
// process that holds the name, a listener that brings the window to the front on "wakeUp".
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Platform/ConnectionName.h"
#include "Corvanta/System.h"

namespace Corvanta::Frontend::Window {

bool WindowBridge::IsAlreadyRunning() {
  if (Installer::Bridge::IsAlreadyRunning()) return true;
  if (listener_) return false;
  std::string folder;
  if (!System::GetUserFolder(System::Folder::kRuntime, &folder)) return false;
  const int listening = Platform::ListenOnConnectionName(folder, Installer::GetInstanceName());
  // Not the holder (the guard could not register) or no socket: nobody can wake this one, and
  // it runs all the same.
  if (listening < 0) return false;
  // The backend outlives the loop and so every call posted to it; the bridge may not.
  listener_ = std::make_unique<WakeUpListener>(listening, [this, backend = options_.backend] {
    loop_.Post(
        [backend] {
          if (backend) backend->Raise();
        },
        false);
  });
  return false;
}

}  // namespace Corvanta::Frontend::Window
