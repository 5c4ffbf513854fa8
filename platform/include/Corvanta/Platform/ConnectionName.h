// Registered connection names: a name that one process of this user holds until it ends, so that
// a second process can tell the first one runs. Each name is an abstract Unix-domain socket bound
// to it: binding is atomic, and the kernel frees the name when the holder's last descriptor
// closes, however the process ends. Names are scoped to the user: another user's process neither
// holds nor sees ours. Any thread.
#pragma once
#include <string>

namespace Corvanta::Platform {

enum class NameRegistration {
  kRegistered,  // this process holds the name now
  kTaken,       // another process (or this one, already) holds it
  kFailed,      // no socket could be made; errno says why
};

// Registers the name for this process; it stays registered until the process ends or
// ReleaseConnectionName. The descriptor is not inherited by launched programs.
[[nodiscard]] NameRegistration RegisterConnectionName(const std::string& name);
// Gives a name this process holds up again; false when it held none by that name.
bool ReleaseConnectionName(const std::string& name);

}  // namespace Corvanta::Platform
