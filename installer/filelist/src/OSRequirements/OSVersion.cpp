// The version record: the running system's version and the ordering of two versions.
#include "Corvanta/Installer/OSVersion.h"

#include "Corvanta/System.h"

namespace Corvanta::Installer {

void OSVersion::Clear() {
  major = minor = third = fourth = servicePackMajor = servicePackMinor = 0;
}

void OSVersion::Get() {
  Clear();
  platform = 4;
  int32_t kernelMajor = 0, kernelMinor = 0, kernelPatch = 0;
  if (!System::GetSystemVersion(&kernelMajor, &kernelMinor, &kernelPatch)) return;
  major = kernelMajor;
  minor = kernelMinor;
  third = kernelPatch;
}

int OSVersion::Compare(const OSVersion& a, const OSVersion& b) {
  // The fourth number orders after the service pack.
  const int32_t OSVersion::*order[] = {&OSVersion::major,           &OSVersion::minor,
                                       &OSVersion::third,           &OSVersion::servicePackMajor,
                                       &OSVersion::servicePackMinor, &OSVersion::fourth};
  for (auto field : order) {
    if (a.*field < b.*field) return -1;
    if (a.*field > b.*field) return 1;
  }
  return 0;
}

}  // namespace Corvanta::Installer
