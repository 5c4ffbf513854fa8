// Registered connection names: a name that one process of this user holds until it ends, so that
// a second process can tell the first one runs. Each name is a lock file in a folder that only the
// user can write (the caller names it: the session's runtime folder or the user's private temporary
// folder), held with flock: taking the lock is atomic, and the kernel frees it when the holder's
// last descriptor closes, however the process ends. Another user can neither take our names nor
// see them, and a caller that names another folder has a scope of its own. Any thread.
#pragma once
#include <string>

namespace Corvanta::Platform {

enum class NameRegistration {
  kRegistered,  // this process holds the name now
  kTaken,       // another process (or this one, already) holds it
  kFailed,      // the lock file could not be made or locked; errno says why
};

// Registers the name in `folder` for this process; it stays registered until the process ends or
// ReleaseConnectionName. The descriptor is not inherited by launched programs. The folder must be
// private to the user: it is not checked here.
[[nodiscard]] NameRegistration RegisterConnectionName(const std::string& folder, const std::string& name);
// Gives a name this process holds up again; false when it held none by that name.
bool ReleaseConnectionName(const std::string& name);

}  // namespace Corvanta::Platform
