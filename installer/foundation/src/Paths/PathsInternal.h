// Shared internals of the path functions.
#pragma once
#include <string>

namespace Corvanta::Installer::Internal {

// The key a temporary name is recorded under: the normalised internal form without a trailing
// separator. Exact case: on a case-sensitive volume "x.temp" and "X.temp" are two objects.
std::string TemporaryNameKey(const std::string& path);
bool IsRecordedTemporaryName(const std::string& path);
void ForgetTemporaryName(const std::string& path);

}  // namespace Corvanta::Installer::Internal
