// Shared internals of the path functions.
#pragma once
#include <string>
#include <vector>

namespace Corvanta::Installer::Internal {

// The key a temporary name is recorded under: the normalised internal form without a trailing
// separator. Exact case: on a case-sensitive volume "x.temp" and "X.temp" are two objects.
std::string TemporaryNameKey(const std::string& path);
bool IsRecordedTemporaryName(const std::string& path);

// The base folders GetDefaultBaseInstallLocation tries, in order: the product's
// "MacOS_BaseInstallLocation" when defined, the applications folder (CORVANTA_APPLICATIONS_DIR,
// else /opt) and the root.
std::vector<std::string> BaseInstallLocationCandidates();
// The first candidate a folder can be created in, else the home folder in internal form.
std::string ChooseBaseInstallLocation(const std::vector<std::string>& candidates);

}  // namespace Corvanta::Installer::Internal
