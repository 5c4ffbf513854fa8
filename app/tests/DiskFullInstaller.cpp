// The installer program on a full disk: the tests' build of the program, with the fault layer on
// top of the file-system stack, set up from the environment as TestFaults.h says (a disk's free
// space, a disk that fills up, slowed writes). With CORVANTA_TEST_STEPS_FILE=PATH a run writes
// there how many writes it made, and on the next line how many of them came before the commit's
// first move of an object into place (none when it never got there), so that a test can fill the
// disk at each of them and knows which ones the commit follows.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TestFaults.h"

#define main RunInstaller
#include "main.cpp"
#undef main

namespace {

using Corvanta::Test::FileFault;

struct Watch {
  const Corvanta::Test::FaultInjection* faults = nullptr;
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
  Watch watch;  // outlives the layer, whose hook reads it
  Corvanta::AppTests::TestFaults faults;
  watch.faults = &faults.Layer();
  faults.Watch(WatchForTheCommit, &watch);
  const int status = RunInstaller();
  if (const char* path = std::getenv("CORVANTA_TEST_STEPS_FILE")) {
    if (FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "%u\n%u\n", faults.Layer().Calls(FileFault::kWrite), watch.beforeCommit);
      std::fclose(out);
    }
  }
  return status;
}
