// Conditions: the process's named boolean flags, which decide what the file list and the pages
// keep, and OSVersion, the operating-system version record of the system checks.
//
// Two sets of names: persistent ones stay until cleared one by one; one-time ones are discarded
// together at the end of every install attempt. A name is case-sensitive; null counts as the empty
// name. Every call locks the object (recursively) for its own duration only, so any thread may
// call; the system facts are asked outside the lock.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>

#include "Corvanta/Lock.h"
#include "Corvanta/RefString.h"
#include "Corvanta/ThreadSafety.h"
#include "Corvanta/Using.h"

namespace Corvanta::Installer {

class Conditions;

// What ComputeSystemConditions asks of the computer and of the engine. The defaults answer from
// the foundation and the core (rights, memory, processor), from the product's version lists
// (OSRequirements.h) and from the earlier install folder (InstalledProduct.h); tests install their
// own source (SetSystemConditionSource).
class SystemConditionSource {
 public:
  virtual ~SystemConditionSource() = default;
  virtual bool IsUserAdmin();
  virtual bool IsSupportedOS();
  virtual bool IsRecommendedOS();
  virtual uint64_t GetPhysicalMemoryBytes();  // 0 when unknown
  virtual uint64_t GetCpuFrequencyHz();       // 0 when unknown
  // Sets the conditions of an installed product.
  virtual void DetectInstalledProduct(Conditions& conditions);
};

// Installs the source of ComputeSystemConditions (not owned; it must outlive its use); null puts
// the default back.
void SetSystemConditionSource(SystemConditionSource* source);
SystemConditionSource& GetSystemConditionSource();

class Conditions : private Using::ScopedUse {
 public:
  Conditions();
  Conditions(const Conditions&) = delete;
  Conditions& operator=(const Conditions&) = delete;

  // true adds the name to the persistent set, false removes it; both are no-ops when already so.
  void SetCondition(const char* name, bool value);
  // The same on the one-time set.
  void SetOneTimeCondition(const char* name, bool value);
  // True when either set holds the name.
  bool IsSet(const char* name);
  // SetCondition(name + "HasChanged", true).
  void SetChanged(const std::string& name);
  // Empties the one-time set; the persistent set stays.
  void ClearOneTimeConditions();
  // Describes the computer through the installed source: "MacOS", "IsAdmin", "SupportedOS",
  // "RecommendedOS" (only with "SupportedOS"), "EnoughRAM", "EnoughCPU" and the conditions of an
  // installed product, all persistent. A condition that does not hold is left as it is.
  void ComputeSystemConditions();
  void ComputeSystemConditions(SystemConditionSource& source);

 private:
  using Set = std::unordered_set<Util::RefString, Util::RefStringHash, Util::RefStringEqual>;
  static void Change(Set& set, const char* name, bool value);

  Lock::Mutex mutex_;
  Set persistent_ GUARDED_BY(mutex_);
  Set oneTime_ GUARDED_BY(mutex_);
};

// The process's conditions.
extern class Conditions TheConditions;

// The leading decimal number of a product value: white space skipped, optional sign, digits;
// 0 when there are none; clamped to the signed 32-bit range.
int32_t LeadingNumber(const std::string& text);

struct OSVersion {
  static constexpr int32_t kPlatformCode = 4;

  int32_t major = 0;
  int32_t minor = 0;
  int32_t bugfix = 0;
  int32_t fourth = 0;              // of a version specification; 0 for the running system
  int32_t servicePackMajor = 0;    // after "-SP" in a specification; 0 for the running system
  int32_t servicePackMinor = 0;
  int32_t platformCode = 0;        // chooses the specification; never compared

  // The six numbers := 0; the platform code stays.
  void Clear();
  // The running system: the kernel release (or the override) read as major.minor.bugfix, each
  // number ending at the first character that is no digit; missing numbers are 0.
  void Get();
  // Compares major, minor, bugfix, service-pack major, service-pack minor, then the fourth number:
  // -1, 0 or 1.
  static int Compare(const OSVersion& a, const OSVersion& b);
};

}  // namespace Corvanta::Installer
