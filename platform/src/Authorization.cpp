// The installed authorisation provider and the system's own: root already has the rights, any
// other user gets them from pkexec, which asks through the desktop's polkit agent when the
// program starts.
#include "Corvanta/Platform/Authorization.h"

#include <unistd.h>

#include <atomic>

#include "Corvanta/Platform/Spawn.h"

namespace Corvanta::Platform {
namespace {

std::atomic<AuthorizationProvider*> installed{nullptr};

class SystemAuthorization : public Authorization {
 public:
  AuthorizationStatus CopyAdminRights() override {
    if (geteuid() == 0) return AuthorizationStatus::kGranted;
    pkexec = FindPkexec();
    // pkexec asks when the program starts; a refusal there ends the program at once.
    return pkexec.empty() ? AuthorizationStatus::kDenied : AuthorizationStatus::kGranted;
  }

  int ExecuteWithPrivileges(const char* path, const std::vector<std::string>& arguments, int* output,
                            pid_t* processId) override {
    SpawnRequest request;
    request.captureOutput = true;
    if (geteuid() == 0) {
      request.path = path;
      request.arguments = arguments;
    } else {
      if (pkexec.empty()) return EPERM;
      request.path = pkexec.c_str();
      request.arguments.reserve(arguments.size() + 1);
      request.arguments.emplace_back(path);  // absolute, so pkexec does not search PATH
      request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    }
    SpawnedProcess started;
    if (int failed = Spawn(request, &started)) return failed;
    *output = started.output;
    *processId = started.pid;
    return 0;
  }

 private:
  std::string pkexec;
};

class SystemProvider : public AuthorizationProvider {
 public:
  std::unique_ptr<Authorization> Create() override { return std::make_unique<SystemAuthorization>(); }
};

}  // namespace

std::string FindPkexec() {
  for (const char* candidate : {"/usr/bin/pkexec", "/bin/pkexec"})
    if (access(candidate, X_OK) == 0) return candidate;
  return "";
}

AuthorizationProvider& SystemAuthorizationProvider() {
  static SystemProvider provider;
  return provider;
}

AuthorizationProvider& GetAuthorizationProvider() {
  AuthorizationProvider* provider = installed.load(std::memory_order_acquire);
  return provider ? *provider : SystemAuthorizationProvider();
}

void SetAuthorizationProvider(AuthorizationProvider* provider) {
  installed.store(provider, std::memory_order_release);
}

}  // namespace Corvanta::Platform
