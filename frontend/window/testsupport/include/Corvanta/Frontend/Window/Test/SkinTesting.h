// Test hook of the skin resources' log.
#pragma once

namespace Corvanta::Frontend::Window::Testing {

using SkinLogSink = void (*)(const char* line);
// While set, each log line of the skin goes to the sink in place of the log file; null puts the
// file back.
void SetSkinLogSink(SkinLogSink sink);

}  // namespace Corvanta::Frontend::Window::Testing
