// Test hook of the resource log.
#pragma once

namespace Corvanta::Frontend::Testing {

using LogSink = void (*)(const char* line);
// While set, each line goes to the sink in place of the log file; null puts the file back.
void SetResourceLogSink(LogSink sink);

}  // namespace Corvanta::Frontend::Testing
