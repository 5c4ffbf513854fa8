// The header blocks: "System started" at a file's first opening in a run, the date block when a
// file is created later in the run.
#include <unistd.h>

#include <cstdio>

#include "Corvanta/Memory.h"
#include "Corvanta/Time.h"
#include "Log/LogState.h"

namespace Corvanta::Log {
namespace {
constexpr size_t kHeaderSize = 4096;
#define CORVANTA_LOG_RULE "#-----------------------------------------------------------\n"

void MachineName(char* out, size_t size) {
  if (gethostname(out, size) != 0 || !out[0]) std::snprintf(out, size, "<unknown>");
  out[size - 1] = '\0';
}
}  // namespace

char* SystemStartedHeader() {
  char* text = static_cast<char*>(Memory::Alloc(kHeaderSize));
  if (!text) return nullptr;
  Time::Calendar start{};
  // A time outside the calendar leaves the zeroed fields.
  (void)Time::ToCalendar(GetState().startTime, &start);
  char machine[256];
  MachineName(machine, sizeof machine);
  std::snprintf(text, kHeaderSize,
                "\n" CORVANTA_LOG_RULE "# System started at %04d-%02d-%02d %02d:%02d:%02d.%04d\n# system: %s\n" CORVANTA_LOG_RULE,
                start.year, start.month, start.day, start.hour, start.minute, start.second, start.nanosecond / 100000,
                machine);
  return text;
}

char* DateHeader() {
  char* text = static_cast<char*>(Memory::Alloc(kHeaderSize));
  if (!text) return nullptr;
  Time::Calendar today{};
  // A time outside the calendar leaves the zeroed fields.
  (void)Time::ToCalendar(Time::GetTimestamp(), &today);
  char machine[256];
  MachineName(machine, sizeof machine);
  std::snprintf(text, kHeaderSize, "\n" CORVANTA_LOG_RULE "# %04d-%02d-%02d\n# system: %s\n" CORVANTA_LOG_RULE, today.year,
                today.month, today.day, machine);
  return text;
}

}  // namespace Corvanta::Log
