/*
 * Fills an OSVersion from the running system and ranks two of them field by field. Get reads three
 * numbers only, so after it fourth and both service pack fields are 0.
 */
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/System.h"

namespace Corvanta::Installer {

namespace {

int Order(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

void OSVersion::Clear() { major = minor = bugfix = fourth = servicePackMajor = servicePackMinor = 0; }

void OSVersion::Get() {
  Clear();
  platformCode = kPlatformCode;
  // The kernel release as numbers (or the override the system layer offers); nothing readable
  // leaves 0.0.0.
  if (!System::GetSystemVersion(&major, &minor, &bugfix)) major = minor = bugfix = 0;
}

int OSVersion::Compare(const OSVersion& a, const OSVersion& b) {
  // The service pack outranks fourth: with equal major, minor and bugfix, service pack 1 with
  // fourth 0 comes after service pack 0 with fourth 9.
  const int32_t OSVersion::*fields[] = {&OSVersion::major, &OSVersion::minor, &OSVersion::bugfix,
                                        &OSVersion::servicePackMajor, &OSVersion::servicePackMinor,
                                        &OSVersion::fourth};
  for (auto field : fields)
    if (int order = Order(a.*field, b.*field)) return order;
  return 0;
}

}  // namespace Corvanta::Installer
