/*
 * Opens addresses with xdg-open and shows notices with notify-send, each run as a child process.
 * OpenAddress and Notify copy the test settings under settingsMutex, then either hand the request
 * to the installed hook or search the folders for the program and start it. Opening watches the
 * child for a short while, so that an early failure can be reported; a notice counts as shown once
 * its program has started. A child that outlives the call is left to a detached thread, so that it
 * does not stay behind as a zombie.
 */
#include "Corvanta/Platform/Desktop.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <thread>

#include "Corvanta/Platform/Spawn.h"
#include "Corvanta/Platform/Test/DesktopTesting.h"
#include "DesktopInternal.h"
#include "SystemPrograms.h"

namespace Corvanta::Platform {
namespace {

constexpr uint32_t kOpenWaitMs = 2000;

std::mutex settingsMutex;
std::function<bool(const std::string&)> testOpener;  // guarded by settingsMutex
std::function<bool(const std::vector<std::string>&)> testNotifier;  // guarded by settingsMutex
std::vector<std::string> testFolders;                // guarded by settingsMutex; empty: the system's
uint32_t testWaitMs = 0;                             // guarded by settingsMutex; 0: kOpenWaitMs

// The monotonic clock keeps a change of the system's time from stretching or cutting short the
// wait in SystemOpen.
uint64_t MonotonicMs() {
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

// A started program is reaped whenever it ends, by a thread of its own.
void ReapWhenItEnds(pid_t pid) {
  // The pid is captured by value, as the thread outlives this call. The wait is retried only when
  // a signal interrupts it.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// True means that the program exited with 0 within waitMs or was still running at the end of it; a
// missing program, a failed start, another exit code or death by a signal gives false.
bool SystemOpen(const std::string& address, std::vector<std::string> folders, uint32_t waitMs) {
  if (folders.empty()) folders = kSystemProgramFolders;
  std::string program = FindSystemProgram("xdg-open", folders);
  if (program.empty()) {
    fprintf(stderr, "OpenAddress - xdg-open is not installed; cannot open %s\n", address.c_str());
    return false;
  }
  SpawnRequest request;
  request.path = program.c_str();
  request.arguments = {address};
  SpawnedProcess process;
  if (int failed = Spawn(request, &process)) {
    fprintf(stderr, "OpenAddress - cannot start %s: %s\n", program.c_str(), strerror(failed));
    return false;
  }
  const uint64_t deadline = MonotonicMs() + waitMs;
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 while the child runs, so the loop looks about every 10 ms, some 200 times
    // in the default 2000 ms. Looking before the deadline is tested gives at least one look even
    // when the wait is very short.
    pid_t ended = waitpid(process.pid, &status, WNOHANG);
    if (ended == process.pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // With any other error the child's outcome cannot be learned, so it counts as a failure and no
    // reaper is started.
    if (ended < 0 && errno != EINTR) return false;
    if (MonotonicMs() >= deadline) break;
    timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  // Still running: the program it started has the address.
  ReapWhenItEnds(process.pid);
  return true;
}

// The icon option has to come before "--", since what follows that is plain text. Title "-5 left",
// a null message and no icon give "--", "-5 left" and "": the title and message keep their places
// even when null.
std::vector<std::string> NoticeArguments(const char* title, const char* message, const char* iconPath) {
  std::vector<std::string> arguments;
  if (iconPath && *iconPath) arguments.push_back(std::string("--icon=") + iconPath);
  arguments.push_back("--");  // a title that starts with '-' is no option
  arguments.push_back(title ? title : "");
  arguments.push_back(message ? message : "");
  return arguments;
}

bool SystemNotify(std::vector<std::string> arguments, std::vector<std::string> folders) {
  if (folders.empty()) folders = kSystemProgramFolders;
  std::string program = FindSystemProgram("notify-send", folders);
  if (program.empty()) return false;  // no notice service here: quietly nothing
  SpawnRequest request;
  request.path = program.c_str();
  request.arguments = std::move(arguments);
  SpawnedProcess process;
  if (int failed = Spawn(request, &process)) {
    fprintf(stderr, "Notify - cannot start %s: %s\n", program.c_str(), strerror(failed));
    return false;
  }
  ReapWhenItEnds(process.pid);
  return true;
}

}  // namespace

std::vector<std::string> DesktopProgramFolders() {
  std::lock_guard<std::mutex> hold(settingsMutex);
  return testFolders.empty() ? kSystemProgramFolders : testFolders;
}

// The scheme is compared without regard to case and must be followed by something: "HTTP:x"
// passes, "http:" alone and "file:x" do not. Nothing after the scheme is examined.
bool IsWebOrMailAddress(const char* address) {
  if (!address) return false;
  for (const char* scheme : {"http:", "https:", "mailto:"}) {
    const size_t length = std::strlen(scheme);
    if (std::strlen(address) > length && strncasecmp(address, scheme, length) == 0) return true;
  }
  return false;
}

bool OpenAddress(const char* address) {
  if (!address || !*address) return false;
  std::function<bool(const std::string&)> opener;
  std::vector<std::string> folders;
  uint32_t waitMs = kOpenWaitMs;
  {
    // The lock covers only the copies. A hook may therefore call the setters itself, and a wait
    // for xdg-open does not hold up other threads.
    std::lock_guard<std::mutex> hold(settingsMutex);
    opener = testOpener;
    folders = testFolders;
    if (testWaitMs) waitMs = testWaitMs;
  }
  if (opener) return opener(address);
  return SystemOpen(address, std::move(folders), waitMs);
}

bool Notify(const char* title, const char* message, const char* iconPath) {
  std::vector<std::string> arguments = NoticeArguments(title, message, iconPath);
  std::function<bool(const std::vector<std::string>&)> notifier;
  std::vector<std::string> folders;
  {
    std::lock_guard<std::mutex> hold(settingsMutex);
    notifier = testNotifier;
    folders = testFolders;
  }
  // The hook receives the same argument list that notify-send would, the "--" included.
  if (notifier) return notifier(arguments);
  return SystemNotify(std::move(arguments), std::move(folders));
}

// An empty function removes the hook and brings notify-send back.
void Testing::SetNotifier(std::function<bool(const std::vector<std::string>& arguments)> notifier) {
  std::lock_guard<std::mutex> hold(settingsMutex);
  testNotifier = std::move(notifier);
}

void Testing::SetAddressOpener(std::function<bool(const std::string& address)> opener) {
  std::lock_guard<std::mutex> hold(settingsMutex);
  testOpener = std::move(opener);
}

void Testing::UseDesktopProgramsFrom(std::vector<std::string> folders) {
  std::lock_guard<std::mutex> hold(settingsMutex);
  testFolders = std::move(folders);
}

// Zero restores kOpenWaitMs; it does not mean "do not wait".
void Testing::SetOpenWaitMs(uint32_t waitMs) {
  std::lock_guard<std::mutex> hold(settingsMutex);
  testWaitMs = waitMs;
}

}  // namespace Corvanta::Platform
