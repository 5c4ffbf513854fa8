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

// The holder of a name listens on it: a stream socket beside the lock file in `folder`, made afresh
// (one that an earlier holder left behind is replaced; only the holder may). The listening
// descriptor (close-on-exec, blocking; its caller closes it), or -1 with errno when this process
// holds no such name or the socket cannot be made.
[[nodiscard]] int ListenOnConnectionName(const std::string& folder, const std::string& name);
// Connects to the holder's socket of the name in `folder`, sends the text and waits (two seconds
// at most) until the holder has closed the connection; false when nobody listens there or the
// text could not be sent whole.
[[nodiscard]] bool SendToConnectionName(const std::string& folder, const std::string& name, const std::string& text);

}  // namespace Corvanta::Platform
