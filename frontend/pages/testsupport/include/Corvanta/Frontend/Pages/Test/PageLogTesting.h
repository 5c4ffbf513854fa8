// Test hook of the page runtime's log (defined by the page library).
#pragma once

namespace Corvanta::Frontend::Testing {

using PageLogSink = void (*)(const char* line);
// While set, each line goes to the sink in place of the log file; null puts the file back.
void SetPageLogSink(PageLogSink sink);

}  // namespace Corvanta::Frontend::Testing
