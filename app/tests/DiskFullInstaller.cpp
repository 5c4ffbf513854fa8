// The installer program on a full disk: the tests' build of the program, with the fault layer on
// top of the file-system stack. CORVANTA_TEST_FREE_SPACE=N makes every disk report N free bytes;
// CORVANTA_TEST_DISK_FULL_AFTER=N lets N writes through the stack and fails every later one as a
// full disk does (ENOSPC).
#include <cerrno>
#include <cstdlib>

#include "Corvanta/Test/FaultInjection.h"

#define main RunInstaller
#include "main.cpp"
#undef main

int main() {
  Corvanta::Test::FaultInjection faults;
  if (const char* free = std::getenv("CORVANTA_TEST_FREE_SPACE"))
    faults.SetFreeSpace(int64_t(std::strtoll(free, nullptr, 10)));
  if (const char* after = std::getenv("CORVANTA_TEST_DISK_FULL_AFTER"))
    faults.FailFrom(Corvanta::Test::FileFault::kWrite, uint32_t(std::strtoul(after, nullptr, 10)) + 1, ENOSPC);
  return RunInstaller();
}
