// The fault-injection layer of the tests.
#include "Corvanta/Test/FaultInjection.h"

#include <gtest/gtest.h>

#include <atomic>

#include "Corvanta/Error.h"

namespace Corvanta::Test {
namespace {
// Sits as one layer on the process's file request stack and decides, request by request, whether
// to answer with a failure or hand the request down. The control methods store plans in
// process-wide atomics, which the intercepting function reads on whichever thread made the
// request. A request is first counted by operation code, then sorted into a fault kind; if it has
// one, the hook sees it, the kind's count goes up and that number is compared with the plan.
// Construction clears this state before pushing the layer, and destruction pops the layer before
// clearing it.
constexpr uint32_t kKinds = uint32_t(FileFault::kCount);
// Indexed by FileFault value, so the order must follow the enum; a kind added without a name here
// would put a null pointer into the failure record's text.
constexpr const char* kNames[kKinds] = {"read", "write", "flush", "rename", "create", "close", "handle information",
                                         "delete", "remove directory"};

struct Plan {
  std::atomic<uint32_t> calls{0};
  // An absolute position in the count held by calls, not a countdown.
  std::atomic<uint32_t> target{0};  // call number that fails; 0 = none
  std::atomic<bool> from{false};    // and every later one
  std::atomic<int> errnoValue{EIO};
};

// Process-wide, so a request still in flight after the owner is gone never reads freed state.
struct State {
  Plan plans[kKinds];
  std::atomic<uint32_t> opCalls[File::kSlotCount];
  std::atomic<uint32_t> injected{0};
  std::atomic<bool> diskFull{false};
  std::atomic<int64_t> freeSpace{-1};
  std::atomic<bool> active{false};
  std::atomic<FaultInjection::Hook> hook{nullptr};
  std::atomic<void*> hookContext{nullptr};
} state;

bool Creates(const File::Request* request) {
  if (request->op == File::kOpCreateDirectory) return true;
  // An open that insists on an existing file counts as creating only when the create flag is set
  // as well.
  return request->op == File::kOpOpen &&
         (!(request->mode & File::kModeExisting) || (request->mode & File::kModeCreate));
}

// Gives the index into the plans, or -1 for a request that is passed down without hook, kind count
// or failure.
int KindOf(const File::Request* request) {
  switch (request->op) {
    case File::kOpRead:
    case File::kOpReadAt:
      return int(FileFault::kRead);
    case File::kOpWrite:
    case File::kOpWriteAt:
      return int(FileFault::kWrite);
    case File::kOpFlush:
      return int(FileFault::kFlush);
    case File::kOpMove:
      return int(FileFault::kRename);
    case File::kOpClose:
      return int(FileFault::kClose);
    case File::kOpDelete:
      return int(FileFault::kDelete);
    case File::kOpRemoveDirectory:
      return int(FileFault::kRemoveDirectory);
    case File::kOpInfo:
      // A request that names a path asks about no open handle, so it belongs to no kind.
      return request->path ? -1 : int(FileFault::kHandleInfo);
    case File::kOpSetEndOfFile:
      // Reserving space claims disk blocks as a write does.
      return (request->mode & File::kEndReserve) ? int(FileFault::kWrite) : -1;
    default:
      return Creates(request) ? int(FileFault::kCreate) : -1;
  }
}

uint8_t Intercept(File::Layer* self, File::Request* request) {
  state.opCalls[request->op / 4].fetch_add(1);
  if (request->op == File::kOpFreeSpace) {
    int64_t bytes = state.freeSpace.load();
    if (bytes >= 0) {
      // The answer travels back in the request's offset field, and the layers below never see the
      // request.
      request->offset = bytes;
      return 1;
    }
  }
  int kind = KindOf(request);
  if (kind >= 0) {
    // Runs before the count goes up, so Calls(kind) read inside the hook does not yet include this
    // request.
    if (FaultInjection::Hook hook = state.hook.load()) hook(FileFault(kind), request, state.hookContext.load());
    Plan& plan = state.plans[kind];
    // The atomic add gives concurrent requests distinct numbers, starting at 1.
    uint32_t number = plan.calls.fetch_add(1) + 1;
    uint32_t target = plan.target.load();
    int errnoValue = plan.errnoValue.load();
    // With 3 writes seen, FailNth(kWrite, 2) sets target 5: write 4 passes, 5 fails and 6 passes
    // again, while after FailFrom write 6 fails too.
    bool fail = target && (number == target || (plan.from.load() && number > target));
    // A planned failure comes first and keeps its own errno; the full disk only decides writes
    // that the plan lets through.
    if (!fail && kind == int(FileFault::kWrite) && state.diskFull.load()) {
      fail = true;
      errnoValue = ENOSPC;
    }
    if (fail && kind == int(FileFault::kHandleInfo)) {
      state.injected.fetch_add(1);
      return 0;
    }
    if (fail && kind == int(FileFault::kClose)) {
      // A close that fails still gives the handle back: nothing may use it afterwards.
      state.injected.fetch_add(1);
      (void)File::PassDown(self, request);
      return Error::FailErrno(errnoValue, Error::kCategoryFile, "FaultInjection - injected close failure (%d)",
                              errnoValue);
    }
    if (fail) {
      state.injected.fetch_add(1);
      const char* path = request->path ? request->path : "";
      // The handle's path, asked of the layers below so the question is not counted here.
      File::Request info{};
      if (!request->path && request->handle) {
        info.op = File::kOpInfo;
        info.handle = request->handle;
        info.info = &info.infoStorage;
        info.infoSelect = -1;
        // The path may now point at data reached through info, so info is declared outside this
        // block to live until the record is formatted.
        if (File::PassDown(self, &info) && info.info && info.info->name) path = info.info->name;
      }
      return Error::FailErrno(errnoValue, Error::kCategoryFile, "FaultInjection - injected %s failure (%d) - %s",
                              kNames[kind], errnoValue, path);
    }
  }
  return File::PassDown(self, request);
}

constexpr File::LayerTable kTable = {{
    Intercept, Intercept, Intercept, Intercept, Intercept, Intercept, Intercept, Intercept,
    Intercept, Intercept, Intercept, Intercept, Intercept, Intercept, Intercept, Intercept,
    Intercept, Intercept, Intercept, Intercept, Intercept, Intercept, Intercept, Intercept,
    Intercept, Intercept, Intercept, Intercept, Intercept, Intercept, Intercept, Intercept,
}};
}  // namespace

FaultInjection::FaultInjection() {
  bool wasActive = state.active.exchange(true);
  EXPECT_FALSE(wasActive) << "only one FaultInjection may live at a time";
  // Clears what an earlier instance left before the layer can receive its first request.
  Reset();
  EXPECT_TRUE(File::PushLayer(File::GetStack(), &kTable));
}

FaultInjection::~FaultInjection() {
  EXPECT_TRUE(File::PopLayer(&kTable)) << "the fault-injection layer is no longer on top of the stack";
  Reset();
  state.active.store(false);
}

void FaultInjection::FailNth(FileFault fault, uint32_t n, int errnoValue) {
  Plan& plan = state.plans[uint32_t(fault)];
  plan.errnoValue.store(errnoValue);
  plan.from.store(false);
  // Counts from the calls already seen, and n = 0 cancels the plan. It is stored last, so a
  // request that sees the new target also sees its errno.
  plan.target.store(n ? plan.calls.load() + n : 0);
}

void FaultInjection::FailFrom(FileFault fault, uint32_t n, int errnoValue) {
  FailNth(fault, n, errnoValue);
  // Must follow FailNth, which clears this flag.
  state.plans[uint32_t(fault)].from.store(true);
}

void FaultInjection::SetDiskFull(bool on) { state.diskFull.store(on); }
void FaultInjection::SetFreeSpace(int64_t bytes) { state.freeSpace.store(bytes); }

void FaultInjection::SetHook(Hook hook, void* context) {
  // Stored before the hook, because the intercepting function loads the hook first and must then
  // find the context that belongs to it.
  state.hookContext.store(context);
  state.hook.store(hook);
}

void FaultInjection::Reset() {
  state.hook.store(nullptr);
  state.hookContext.store(nullptr);
  for (Plan& plan : state.plans) {
    plan.target.store(0);
    plan.from.store(false);
    plan.calls.store(0);
    plan.errnoValue.store(EIO);
  }
  for (auto& count : state.opCalls) count.store(0);
  state.injected.store(0);
  state.diskFull.store(false);
  state.freeSpace.store(-1);
}

uint32_t FaultInjection::Calls(FileFault fault) const { return state.plans[uint32_t(fault)].calls.load(); }
uint32_t FaultInjection::Calls(File::Op op) const { return state.opCalls[(uint32_t(op) / 4) % File::kSlotCount].load(); }
uint32_t FaultInjection::Injected() const { return state.injected.load(); }
const File::LayerTable* FaultInjection::Table() { return &kTable; }

}  // namespace Corvanta::Test
