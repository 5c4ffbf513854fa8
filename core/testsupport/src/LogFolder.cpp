// The log folder of a test: the bundle-parent override that relative log names follow, and the log
// module's reset, which closes its files.
#include "Corvanta/Test/LogFolder.h"

#include "Corvanta/System.h"
#include "Log/LogTesting.h"

namespace Corvanta::Test {

LogFolder::LogFolder() {
  Log::Testing::Reset();  // files opened before lie elsewhere
  System::SetBundleParentOverride(folder_.c_str());
}

LogFolder::~LogFolder() {
  Log::Testing::Reset();
  System::SetBundleParentOverride("");
}

std::string LogFolder::Read(const std::string& name) {
  Log::Testing::Reset();
  return TempDir::ReadFile(folder_.Join(name));
}

}  // namespace Corvanta::Test
