/*
 * Formats one line and hands it to a replacement sink if one is set, otherwise to the resource log
 * file.
 */
#include <atomic>
#include <cstdarg>

#include "Corvanta/Log.h"
#include "Corvanta/String.h"
#include "Log/ResourceLog.h"
#include "Corvanta/Frontend/Resources/Test/ResourceLogTesting.h"

namespace Corvanta::Frontend {
namespace {
std::atomic<Testing::LogSink> sink{nullptr};
}  // namespace

void Internal::LogResource(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  String::VPrintf(line, sizeof line, format, args);
  va_end(args);
  // Loaded once, so the pointer tested is the one called. The sink's text has no line end and
  // lives only for the call.
  if (Testing::LogSink replaced = sink.load(std::memory_order_acquire)) {
    replaced(line);
    return;
  }
  Log::Printf(0, kResourceLogName, "%s\r\n", line);
}

void Testing::SetResourceLogSink(LogSink replaced) { sink.store(replaced, std::memory_order_release); }

}  // namespace Corvanta::Frontend
