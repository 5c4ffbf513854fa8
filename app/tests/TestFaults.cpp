// The fault layer of the tests' builds of the program (TestFaults.h).
#include "TestFaults.h"

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "Corvanta/Error.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::AppTests {

using Test::FileFault;

namespace {

// The install's disk: the writes off the main thread, counted, and failed past the limit.
struct InstallDisk {
  // Has no initial value; the constructor sets it before it pushes the layer that reads it.
  pthread_t mainThread;
  uint32_t limit = 0;
  std::atomic<uint32_t> writes{0};
} installDisk;

// A request that reserves space by moving the end of file counts as a write too. A refused request
// is not passed down, so the fault layer beneath neither holds nor counts it.
uint8_t WriteToTheInstallDisk(File::Layer* self, File::Request* request) {
  const bool write = request->op == File::kOpWrite || request->op == File::kOpWriteAt ||
                     (request->op == File::kOpSetEndOfFile && (request->mode & File::kEndReserve));
  // The order of the tests matters: only a write off the main thread raises the counter. With a
  // limit of 3, writes 1 to 3 pass and the fourth, counted as 4, fails, as do those after it.
  if (write && !pthread_equal(pthread_self(), installDisk.mainThread) && ++installDisk.writes > installDisk.limit)
    return Error::FailErrno(ENOSPC, Error::kCategoryFile, "TestFaults - the install's disk is full");
  return File::PassDown(self, request);
}

File::LayerTable InstallDiskTable() {
  File::LayerTable table{};
  // An op's value is four times its slot's index. The slots not named here stay zero.
  for (File::Op op : {File::kOpWrite, File::kOpWriteAt, File::kOpSetEndOfFile}) table.slots[op / 4] = WriteToTheInstallDisk;
  return table;
}
const File::LayerTable kInstallDiskTable = InstallDiskTable();

}  // namespace

TestFaults::TestFaults() {
  if (const char* free = std::getenv("CORVANTA_TEST_FREE_SPACE"))
    faults_.SetFreeSpace(int64_t(std::strtoll(free, nullptr, 10)));
  // FailFrom takes the number of the first write to fail, hence the 1 added: AFTER=3 fails from
  // the fourth write, AFTER=0 from the first.
  if (const char* after = std::getenv("CORVANTA_TEST_DISK_FULL_AFTER"))
    faults_.FailFrom(FileFault::kWrite, uint32_t(std::strtoul(after, nullptr, 10)) + 1, ENOSPC);
  if (const char* delay = std::getenv("CORVANTA_TEST_WRITE_DELAY_MS"))
    writeDelay_ = std::chrono::milliseconds(std::strtol(delay, nullptr, 10));
  if (const char* after = std::getenv("CORVANTA_TEST_INSTALL_DISK_FULL_AFTER")) {
    installDisk.mainThread = mainThread_;
    installDisk.limit = uint32_t(std::strtoul(after, nullptr, 10));
    installDiskFull_ = File::PushLayer(File::GetStack(), &kInstallDiskTable);
  }
  faults_.SetHook(OnRequest, this);
}

TestFaults::~TestFaults() {
  // The hook holds a pointer to this object, so it goes first. The pushed layer comes off next,
  // while faults_, destroyed after this body, still stands beneath it.
  faults_.SetHook(nullptr, nullptr);
  if (installDiskFull_) (void)File::PopLayer(&kInstallDiskTable);  // on top while it lived: nothing else pushes
}

void TestFaults::Watch(Test::FaultInjection::Hook hook, void* context) {
  // The context is stored before the hook, since OnRequest takes a set hook as the sign that its
  // context is valid.
  watchContext_ = context;
  watch_ = hook;
}

void TestFaults::OnRequest(FileFault fault, const File::Request* request, void* context) {
  auto* self = static_cast<TestFaults*>(context);
  if (fault == FileFault::kWrite && self->writeDelay_.count() > 0 && !pthread_equal(pthread_self(), self->mainThread_)) {
    // In short steps, so that a stop is not kept waiting for the rest of the hold.
    const Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
    // The hold ends at the first check past the deadline, so it can overrun by about a step: 12 ms
    // takes three sleeps, some 15 ms.
    const auto end = std::chrono::steady_clock::now() + self->writeDelay_;
    while (!engine.IsStopRequested() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (self->watch_) self->watch_(fault, request, self->watchContext_);
}

}  // namespace Corvanta::AppTests
