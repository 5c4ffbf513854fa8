/*
 * Turns facts about the running machine into named conditions: administrator rights, system
 * version, memory, processor speed and the product already installed. The facts come from a
 * replaceable source, and the needs they are measured against come from the product data. A test
 * that fails sets nothing and clears nothing, so a condition set by an earlier run stays.
 */
#include <atomic>
#include <cctype>

#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/FileList/OSRequirements.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/System.h"

namespace Corvanta::Installer {

namespace {

SystemConditionSource defaultSource;
// Null selects defaultSource. The pointer is not owned, so an installed source must outlive its
// use.
std::atomic<SystemConditionSource*> installedSource{nullptr};

// A product value's leading number; negative needs wrap to huge ones and so are never met.
uint32_t NeedOf(const char* key) { return static_cast<uint32_t>(LeadingNumber(InstallerProductData.Expand(key))); }

}  // namespace

bool SystemConditionSource::IsUserAdmin() { return InstallerIsUserAdmin(); }
uint64_t SystemConditionSource::GetPhysicalMemoryBytes() { return System::GetPhysicalMemory(); }
uint64_t SystemConditionSource::GetCpuFrequencyHz() { return System::GetCpuFrequency(); }
// The Installer:: qualifier is needed: the bare name would find this member and recurse without
// end.
bool SystemConditionSource::IsSupportedOS() { return Installer::IsSupportedOS(); }
bool SystemConditionSource::IsRecommendedOS() { return Installer::IsRecommendedOS(); }
void SystemConditionSource::DetectInstalledProduct(Conditions& conditions) {
  Installer::DetectInstalledProduct(conditions);
}

void SetSystemConditionSource(SystemConditionSource* source) {
  // Pairs with the acquire load in GetSystemConditionSource, so a thread that sees the pointer
  // also sees the source as it was set up before this call.
  installedSource.store(source, std::memory_order_release);
}

SystemConditionSource& GetSystemConditionSource() {
  SystemConditionSource* source = installedSource.load(std::memory_order_acquire);
  return source ? *source : defaultSource;
}

// Skips white space, takes one optional sign and stops at the first non-digit: "512 MB" gives 512,
// text without leading digits gives 0.
int32_t LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at 2^31 on each digit keeps the next multiplication far from overflowing 64 bits,
    // yet leaves room for INT32_MIN once negated.
    if (value > INT64_C(0x80000000)) value = INT64_C(0x80000000);  // clamps below
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void Conditions::ComputeSystemConditions() { ComputeSystemConditions(GetSystemConditionSource()); }

// The source is asked outside the lock; each SetCondition locks for itself.
void Conditions::ComputeSystemConditions(SystemConditionSource& source) {
  SetCondition("MacOS", true);
  if (source.IsUserAdmin()) SetCondition("IsAdmin", true);
  if (source.IsSupportedOS()) {
    SetCondition("SupportedOS", true);
    if (source.IsRecommendedOS()) SetCondition("RecommendedOS", true);
  }

  uint32_t ramNeed = NeedOf("{MacOS_SuggestedRAM}");
  // A missing, non-numeric or zero platform value falls back to the general one; if that is 0 too,
  // any amount of memory is enough.
  if (ramNeed == 0) ramNeed = NeedOf("{SuggestedRAM}");
  // Bytes to whole MiB, the remainder dropped.
  uint64_t ramHave = source.GetPhysicalMemoryBytes() >> 20;
  if (ramHave >= ramNeed) SetCondition("EnoughRAM", true);

  uint32_t mhzNeed = NeedOf("{Intel_SuggestedMHz}");
  // Adds 20 MHz of tolerance before rounding down: 2,980,000,000 Hz counts as 3000 and meets a
  // need of 3000.
  uint64_t mhzHave = (source.GetCpuFrequencyHz() + 20000000) / 1000000;
  if (mhzHave >= mhzNeed) SetCondition("EnoughCPU", true);

  source.DetectInstalledProduct(*this);
}

}  // namespace Corvanta::Installer
