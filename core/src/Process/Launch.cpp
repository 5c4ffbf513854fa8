// The two short forms: their result lives only as long as the call.
#include "Corvanta/Process.h"

namespace Corvanta::Process {
namespace {
bool LaunchAndLetGo(const char* path, LaunchOptions* options, int32_t* processId) {
  LaunchResult result;
  bool started = LaunchEx(path, options, &result);
  if (processId) *processId = result.processId.load();
  // A monitor with a callback carries on without the result until the program ends.
  StopMonitor(&result);
  return started;
}
}  // namespace

bool Launch(const char* path, CompletionCallback callback, uintptr_t argument, uint8_t reuse, int32_t* processId) {
  LaunchOptions options;
  options.reuse = reuse;
  options.callback = callback;
  options.callbackArgument = argument;
  return LaunchAndLetGo(path, &options, processId);
}

bool LaunchWithArguments(const char* path, const char* arguments, CompletionCallback callback, uintptr_t argument,
                         uint8_t reuse, int32_t* processId, uint8_t wait) {
  LaunchOptions options;
  options.wait = wait;
  options.reuse = reuse;
  options.callback = callback;
  options.callbackArgument = argument;
  if (arguments) {
    LaunchOptions whole;
    whole.arguments.emplace_back(arguments);
    std::vector<std::string> pieces;
    SplitArguments(&whole, &pieces);
    for (const std::string& piece : pieces) options.arguments.emplace_back(piece);
  }
  return LaunchAndLetGo(path, &options, processId);
}

}  // namespace Corvanta::Process
