// Requests of the streaming storage on the stack beneath the streaming layer, whole reads and
// writes, and the waits between open attempts.
#include <algorithm>
#include <atomic>

#include "Corvanta/Error.h"
#include "Corvanta/Thread.h"
#include "Storage/StorageInternal.h"
#include "Storage/StorageTesting.h"

namespace Corvanta::Storage::Internal {
namespace {
// Carries the storage code's file requests to the layers below streaming and turns 64-bit
// transfers into steps the file API can count. An open goes down from the given layer, or through
// a briefly held reference to the stack when there is none. The remaining helpers supply the retry
// waits, which a test hook can take over, and search the thread's error records.
constexpr uint64_t kStep = 1u << 30;
// One wait per failed attempt but the last, 55600 ms in all.
constexpr uint32_t kWaitsMs[kOpenAttempts - 1] = {100, 500, 1000, 2000, 3000, 5000, 7000, 10000, 12000, 15000};
std::atomic<void (*)(uint32_t)> sleeper{nullptr};

File::Request MakeRequest(uint32_t op) {
  File::Request request{};
  request.op = op;
  request.infoSelect = -1;
  return request;
}

// A counted reference to the stack beneath the streaming layer for one request.
class Beneath {
 public:
  Beneath() { File::FileStack_Streaming::AcquireUnderlyingStack(&stack_); }
  ~Beneath() { File::ReleaseLayer(stack_); }
  // A copy would release the same reference a second time.
  Beneath(const Beneath&) = delete;
  Beneath& operator=(const Beneath&) = delete;
  File::Layer** get() { return &stack_; }

 private:
  File::Layer* stack_ = nullptr;
};
}  // namespace

bool OpenBeneath(File::Layer* layer, const char* path, uint32_t mode, File::Handle** out) {
  File::Request request = MakeRequest(File::kOpOpen);
  request.path = path;
  request.mode = mode;
  bool opened;
  if (layer) {
    opened = File::PassDown(layer, &request);
  } else {
    // The reference ends with this block, before the caller uses the opened handle.
    Beneath stack;
    opened = File::Dispatch(stack.get(), &request);
  }
  if (opened) *out = request.handle;
  return opened && request.handle;
}

uint32_t FileTypeBeneath(const char* path) {
  Beneath stack;
  return File::GetFileTypeOnStack(stack.get(), path);
}

// Goes in steps of at most 1 GiB, so 2.5 GiB takes three. A short step counts as failure, though
// earlier steps have already filled the buffer; length 0 succeeds without a read.
bool ReadAll(File::Handle* handle, void* buffer, uint64_t offset, uint64_t length) {
  for (uint64_t done = 0; done < length;) {
    uint32_t want = uint32_t(std::min(length - done, kStep)), count = want;
    if (!File::ReadAt(handle, static_cast<uint8_t*>(buffer) + done, int64_t(offset + done), &count) || count != want)
      return false;
    done += count;
  }
  return true;
}

// Steps as ReadAll does; after a failure the bytes of earlier steps stay in the file.
bool WriteAll(File::Handle* handle, const void* buffer, uint64_t offset, uint64_t length) {
  for (uint64_t done = 0; done < length;) {
    uint32_t want = uint32_t(std::min(length - done, kStep)), count = want;
    if (!File::WriteAt(handle, static_cast<const uint8_t*>(buffer) + done, int64_t(offset + done), &count) ||
        count != want)
      return false;
    done += count;
  }
  return true;
}

bool FileLength(File::Handle* handle, uint64_t* length) {
  File::Info info{};
  if (!File::GetInfo(handle, &info) || info.type == File::kTypeNone) return false;
  *length = info.size;
  return true;
}

std::string SlashPath(const char* path) {
  // A std::string must not be built from null, so null gives an empty path.
  std::string out = path ? path : "";
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

uint32_t OpenWaitMs(int32_t failedAttempt) {
  // Attempt 3 takes entry 2, 1000 ms; 0 and 11 fall outside the table and give 0.
  return failedAttempt >= 1 && failedAttempt < kOpenAttempts ? kWaitsMs[failedAttempt - 1] : 0;
}

void SleepBetweenAttempts(uint32_t ms) {
  if (auto hook = sleeper.load(std::memory_order_acquire)) return hook(ms);
  (void)Thread::SleepMs(ms);  // a wake-up before the time only shortens the pause
}

int32_t NewestRecordIndex() {
  const Error::Record* newest = Error::GetRecords();
  return newest ? newest->index : -1;
}

bool RecordSince(int32_t index, uint32_t category) {
  // Relies on indexes falling along the list: for index 7 and records 9, 8, 7 it looks at 9 and 8
  // and stops. With -1 from NewestRecordIndex, records from 0 up count as new.
  for (const Error::Record* r = Error::GetRecords(); r && r->index > index; r = r->next)
    if (r->category == category) return true;
  return false;
}

}  // namespace Corvanta::Storage::Internal

namespace Corvanta::Storage::Testing {
// The release store pairs with the acquire load in SleepBetweenAttempts, so a thread that sees the
// hook also sees what was set up before it.
void SetSleeper(void (*hook)(uint32_t ms)) { Internal::sleeper.store(hook, std::memory_order_release); }
}  // namespace Corvanta::Storage::Testing
