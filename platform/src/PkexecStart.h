// Starting a program through pkexec and learning whether the rights were granted.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "Corvanta/Platform/Authorization.h"

namespace Corvanta::Platform::Internal {

// As Authorization::ExecuteWithPrivileges, through the pkexec at pkexecPath and the helper.
AuthorizationStatus PkexecStart(const std::string& pkexecPath, const std::string& helper, const char* path,
                                const std::vector<std::string>& arguments, int* output, pid_t* processId, int* error);

}  // namespace Corvanta::Platform::Internal
