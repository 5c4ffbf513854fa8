// The installed authorisation provider and the system's own: root already has the rights, any
// other user gets them from pkexec, which asks through the desktop's polkit agent when the
// program starts (PkexecStart.cpp tells the outcome).
#include "Corvanta/Platform/Authorization.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "Corvanta/Platform/Spawn.h"
#include "Corvanta/Platform/Test/AuthorizationTesting.h"
#include "PkexecStart.h"
#include "SystemPrograms.h"

namespace Corvanta::Platform {
namespace {

constexpr const char* kHelperName = "corvanta-authorize";

std::atomic<AuthorizationProvider*> installed{nullptr};

std::mutex settingsMutex;
std::string configuredHelper;             // guarded by settingsMutex
std::vector<std::string> testPkexecFolders;  // guarded by settingsMutex; empty: the system's

bool PkexecAlsoAsRoot() {
  std::lock_guard<std::mutex> hold(settingsMutex);
  return !testPkexecFolders.empty();
}

class SystemAuthorization : public Authorization {
 public:
  AuthorizationStatus CopyAdminRights() override {
    if (geteuid() == 0 && !PkexecAlsoAsRoot()) return AuthorizationStatus::kGranted;
    pkexec = FindPkexec();
    // pkexec asks when the program starts: the start gives the real answer.
    return pkexec.empty() ? AuthorizationStatus::kDenied : AuthorizationStatus::kGranted;
  }

  AuthorizationStatus ExecuteWithPrivileges(const char* path, const std::vector<std::string>& arguments, int* output,
                                            pid_t* processId, int* error) override {
    if (pkexec.empty()) {
      if (geteuid() != 0) {
        *error = EPERM;
        return AuthorizationStatus::kFailed;
      }
      SpawnRequest request;
      request.path = path;
      request.arguments = arguments;
      request.captureOutput = true;
      SpawnedProcess started;
      if (int failed = Spawn(request, &started)) {
        *error = failed;
        return AuthorizationStatus::kFailed;
      }
      *output = started.output;
      *processId = started.pid;
      return AuthorizationStatus::kGranted;
    }
    std::string helper = FindAuthorizationHelper();
    if (helper.empty()) {
      *error = ENOENT;
      return AuthorizationStatus::kFailed;
    }
    return Internal::PkexecStart(pkexec, helper, path, arguments, output, processId, error);
  }

 private:
  std::string pkexec;  // set by CopyAdminRights when the rights come through pkexec
};

class SystemProvider : public AuthorizationProvider {
 public:
  std::unique_ptr<Authorization> Create() override { return std::make_unique<SystemAuthorization>(); }
};

}  // namespace

std::string FindPkexec() {
  std::vector<std::string> folders;
  {
    std::lock_guard<std::mutex> hold(settingsMutex);
    folders = testPkexecFolders;
  }
  if (folders.empty()) folders = kSystemProgramFolders;
  return FindSystemProgram("pkexec", folders);
}

std::string FindAuthorizationHelper() {
  std::string helper;
  {
    std::lock_guard<std::mutex> hold(settingsMutex);
    helper = configuredHelper;
  }
  if (helper.empty()) {
    char program[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return "";
    std::string folder(program, size_t(length));
    helper = folder.substr(0, folder.find_last_of('/') + 1) + kHelperName;
  }
  // pkexec is handed an absolute path, or it would search PATH for the helper.
  char absolute[PATH_MAX];
  if (!realpath(helper.c_str(), absolute) || !IsExecutableFile(absolute)) return "";
  return absolute;
}

void SetAuthorizationHelper(const char* path) {
  std::lock_guard<std::mutex> hold(settingsMutex);
  configuredHelper = path ? path : "";
}

void Testing::UsePkexecFrom(std::vector<std::string> folders) {
  std::lock_guard<std::mutex> hold(settingsMutex);
  testPkexecFolders = std::move(folders);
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
