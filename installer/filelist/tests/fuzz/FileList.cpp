// Installer file lists from outside: any bytes as a file list, read into a fresh operation list
// that is then emptied. Classes that are not built get a stand-in factory, so every element
// reaches the operation path: its first attribute "none" makes it create nothing, "fail" makes it
// report an error with its operation. A crash, a leak, a read past a buffer or a loop is a finding.
#include <cstdint>
#include <cstring>

#include "Corvanta/Installer/FileList/FileListParser.h"

namespace {
namespace I = Corvanta::Installer;

// Documents beyond this size add nothing the smaller ones do not reach.
constexpr size_t kMaxInputBytes = 64 * 1024;

class StandIn final : public I::FileOperation {
 public:
  I::InstallerStatus Validate() override { return I::InstallerStatus::OK; }
  I::InstallerStatus Execute() override { return I::InstallerStatus::OK; }
};

I::InstallerStatus CreateStandIn(I::FileOperation** place, const char* const* attributes) {
  bool given = attributes && attributes[0];
  if (given && std::strcmp(attributes[0], "none") == 0) return I::InstallerStatus::OK;
  *place = new StandIn();
  if (given && std::strcmp(attributes[0], "fail") == 0) return I::InstallerStatus::MakeError("stand-in failed");
  return I::InstallerStatus::OK;
}

bool RegisterStandIns() {
  for (size_t index = 0; index < I::kOperationClassCount; ++index) {
    auto operationClass = I::OperationClass(index);
    if (!I::GetOperationFactory(operationClass)) (void)I::RegisterOperationFactory(operationClass, CreateStandIn);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = RegisterStandIns();
  (void)registered;
  if (size > kMaxInputBytes) return 0;
  I::FileOperationList list;
  (void)I::FileListParser::LoadFromMemory(reinterpret_cast<const char*>(data), size, list);
  list.Clear();
  return 0;
}
