// Shared internals of the version reader.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Version.h"

namespace Corvanta::Installer::Version::Internal {

// The version of the program whose bundle path (as Corvanta::System::GetMainBundlePath gives it)
// is bundlePath: see GetOwnVersion.
FileVersion OwnVersionOf(const std::string& bundlePath);

}  // namespace Corvanta::Installer::Version::Internal
