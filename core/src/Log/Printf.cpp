// Writing one entry.
#include <cerrno>
#include <cstdio>

#include "Corvanta/Error.h"
#include "Corvanta/Time.h"
#include "Log/LogState.h"

namespace Corvanta::Log {

void Printf(int32_t type, const char* fileName, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VPrintf(type, fileName, format, args);
  va_end(args);
}

void VPrintf(int32_t type, const char* fileName, const char* format, va_list args) {
  if (!fileName || !format) return;
  // Entries are mostly written on failure paths, right before the caller hands its error on:
  // opening or creating the log must not replace that error, nor errno.
  int savedErrno = errno;
  uint32_t savedError = Error::GetLastError();
  int32_t savedSystemError = Error::GetSystemError();
  if (LockModule(type)) {
    State& state = GetState();
    if (!state.types[size_t(type)].disabled && !state.types[0].disabled) WriteV(state, type, fileName, format, args);
    UnlockModule();
  }
  Error::SetLastError(savedError);
  Error::SetSystemError(savedSystemError);
  errno = savedErrno;
}

void WriteV(State& state, int32_t type, const char* name, const char* format, va_list args) {
  if (type == 4) {
    if (TextCallback callback = state.textCallback.load()) {
      char text[1024];
      std::vsnprintf(text, sizeof text, format, args);
      callback(name, text);
    }
    return;
  }
  Slot* slot = OpenSlot(state, type, name);
  if (!slot) return;
  if (!state.types[size_t(type)].noTimeStamp && !state.types[0].noTimeStamp) {
    Time::Calendar now{};
    // A time outside the calendar leaves the zeroed fields.
    (void)Time::ToCalendar(Time::GetTimestamp(), &now);
    const int prefix =
        std::fprintf(slot->file, "%02d:%02d:%02d.%04d ", now.hour, now.minute, now.second, now.nanosecond / 100000);
    if (prefix > 0) slot->size += uint64_t(prefix);
  }
  const int text = std::vfprintf(slot->file, format, args);
  if (text > 0) slot->size += uint64_t(text);
  slot->written = Time::GetElapsedMs();
  if (slot->size > kMaxLogBytes) BoundSlot(*slot);
}

}  // namespace Corvanta::Log
