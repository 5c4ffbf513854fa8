// The default assertion handler.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Corvanta/Debug.h"
#include "Corvanta/Log.h"
#include "Corvanta/System.h"
#include "Corvanta/Time.h"
#include "Log/LogFiles.h"

namespace Corvanta::Debug {
namespace {
constexpr size_t kLineSize = 2048;
constexpr size_t kFolderSize = 512;
constexpr size_t kSourceKept = 255;
constexpr uint32_t kLogLockWaitMs = 1000;

// The platform's Debugger(): stop in the debugger when one is attached.
void Debugger() {
  char status[4096];
  FILE* file = std::fopen("/proc/self/status", "r");
  if (!file) return;
  bool traced = false;
  while (std::fgets(status, sizeof status, file))
    if (std::strncmp(status, "TracerPid:", 10) == 0) traced = std::atoi(status + 10) != 0;
  std::fclose(file);
  if (traced) raise(SIGTRAP);
}

void AppendToLog(const char* line) {
  std::string folder;
  if (!System::GetLogFolder(&folder)) return;
  folder += "Errors";
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (folder.size() >= kFolderSize) {
    std::fprintf(stderr, "Assertion report not logged: the folder %s is longer than %zu characters\n", folder.c_str(),
                 kFolderSize - 1);
    return;
  }
  Log::Internal::CreateFolders(folder);  // a failure shows as a failing open below
  const std::string path = folder + "/Assert.log";
  (void)Log::BoundLogFile(path.c_str());  // one that cannot be cut still takes the report
  FILE* file = Log::Internal::OpenLogFile(path, "a");
  if (!file) return;  // the line has gone to the standard error stream already
  std::fputs(line, file);
  std::fclose(file);
}
}  // namespace

void FormatAssertion(char* out, int32_t size, int64_t timestamp, const char* expression, const char* message,
                     const char* file, int32_t line) {
  if (!out || size < 1) return;
  Time::Calendar when{};
  // A time outside the calendar leaves the zeroed fields.
  (void)Time::ToCalendar(timestamp, &when);
  // The tail of the source path tells more than its head.
  std::string source = file ? file : "";
  std::replace(source.begin(), source.end(), '\\', '/');
  if (source.size() > kSourceKept) source.erase(0, source.size() - kSourceKept);
  int written = std::snprintf(out, size_t(size), "%04d/%02d/%02d %02d:%02d:%02d  %s(%d) : Assertion failed: %s  \"%s\"\n",
                              when.year, when.month, when.day, when.hour, when.minute, when.second, source.c_str(),
                              int(line), expression ? expression : "", message ? message : "");
  // A cut line still ends the report.
  if (written >= size && size >= 2) out[size - 2] = '\n';
}

void AssertionHandler(const char* expression, const char* message, const char* file, int32_t line) {
  char text[kLineSize];
  FormatAssertion(text, int32_t(sizeof text), Time::GetTimestamp(), expression, message, file, line);
  std::fputs(text, stderr);
  std::fflush(stderr);
  AppendToLog(text);
  // abort() drops what stdio still buffers: the log entries leading up to the failure matter most.
  (void)Log::Internal::FlushOpenFiles(kLogLockWaitMs);  // a log it cannot reach must not stop the stop
  Debugger();
  std::abort();
}

}  // namespace Corvanta::Debug
