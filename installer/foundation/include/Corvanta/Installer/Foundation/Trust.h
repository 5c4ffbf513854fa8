// Whether what other users of the computer could have put in place may be trusted. The shared
// folder is reached by every user: a file there that another user made, or can still change (in a
// folder that user can write), could make the installer do what that user wants with the rights
// of the user it runs for (a replacement installer that it starts, a preference file that names
// where an earlier install lies).
//
// Trusted owners are root and the user the installer runs for: the one who invoked it through
// sudo or pkexec, else the user it runs as. Any thread may call.
#pragma once
#include <string>
#include <vector>

namespace Corvanta::Installer {

// Whether the folder and the components below it, each as far as it exists, are folders (no link)
// that belong to a trusted owner and that no one else can write; with wholeTree the last one must
// exist and everything inside it must pass too, links refused. False with *why saying what failed.
[[nodiscard]] bool IsTrustedChain(const std::string& folder, const std::vector<std::string>& components, bool wholeTree,
                                  std::string* why);
// The same for a file (as far as it exists): a regular file, no link, of a trusted owner, that no
// one else can write. Its folders are IsTrustedChain's.
[[nodiscard]] bool IsTrustedFile(const std::string& path, std::string* why);

}  // namespace Corvanta::Installer
