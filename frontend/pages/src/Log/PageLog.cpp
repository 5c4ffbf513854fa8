/*
 * Formats a line into a stack buffer and gives it to the sink if one is set, otherwise to the log
 * file. The sink is one atomic pointer, so it can be exchanged while other threads log.
 */
#include "Log/PageLog.h"

#include <atomic>
#include <cstdarg>

#include "Corvanta/Frontend/Pages/Test/PageLogTesting.h"
#include "Corvanta/Log.h"
#include "Corvanta/String.h"

namespace Corvanta::Frontend {
namespace {
std::atomic<Testing::PageLogSink> sink{nullptr};
}  // namespace

void Internal::LogPage(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  String::VPrintf(line, sizeof line, format, args);
  va_end(args);
  // Loaded once, so the pointer tested is the pointer called.
  if (Testing::PageLogSink replaced = sink.load(std::memory_order_acquire)) {
    replaced(line);
    return;
  }
  Log::Printf(0, kPageLogName, "%s\r\n", line);
}

void Testing::SetPageLogSink(PageLogSink replaced) { sink.store(replaced, std::memory_order_release); }

}  // namespace Corvanta::Frontend
