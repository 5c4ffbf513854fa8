// The installer program on a full disk: the tests' build of the program, with the fault layer on
// top of the file-system stack. CORVANTA_TEST_FREE_SPACE=N makes every disk report N free bytes;
// CORVANTA_TEST_DISK_FULL_AFTER=N lets N writes through the stack and fails every later one as a
// full disk does (ENOSPC). With CORVANTA_TEST_STEPS_FILE=PATH a run writes there how many writes
// it made, and on the next line how many of them came before the commit's first move of an
// object into place (none when it never got there), so that a test can fill the disk at each of
// them and knows which ones the commit follows.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Corvanta/Test/FaultInjection.h"

#define main RunInstaller
#include "main.cpp"
#undef main

namespace {

using Corvanta::Test::FileFault;

struct Watch {
  Corvanta::Test::FaultInjection* faults = nullptr;
  uint32_t beforeCommit = 0;
  bool committing = false;
};

bool EndsWith(const char* text, const char* end) {
  const size_t length = text ? std::strlen(text) : 0, endLength = std::strlen(end);
  return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

// On the requesting thread, before the layer counts the request.
void WatchForTheCommit(FileFault fault, const Corvanta::File::Request* request, void* context) {
  auto* watch = static_cast<Watch*>(context);
  if (watch->committing || fault != FileFault::kRename || !request || !EndsWith(request->path, ".temp") ||
      !Corvanta::Installer::GetInstallerEngine().IsPastPointOfNoReturn())
    return;
  watch->committing = true;
  watch->beforeCommit = watch->faults->Calls(FileFault::kWrite);
}

}  // namespace

int main() {
  Corvanta::Test::FaultInjection faults;
  Watch watch;
  watch.faults = &faults;
  faults.SetHook(WatchForTheCommit, &watch);
  if (const char* free = std::getenv("CORVANTA_TEST_FREE_SPACE"))
    faults.SetFreeSpace(int64_t(std::strtoll(free, nullptr, 10)));
  if (const char* after = std::getenv("CORVANTA_TEST_DISK_FULL_AFTER"))
    faults.FailFrom(FileFault::kWrite, uint32_t(std::strtoul(after, nullptr, 10)) + 1, ENOSPC);
  const int status = RunInstaller();
  faults.SetHook(nullptr, nullptr);
  if (const char* path = std::getenv("CORVANTA_TEST_STEPS_FILE")) {
    if (FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "%u\n%u\n", faults.Calls(FileFault::kWrite), watch.beforeCommit);
      std::fclose(out);
    }
  }
  return status;
}
