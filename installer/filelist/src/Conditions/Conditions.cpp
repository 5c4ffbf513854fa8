#include "Corvanta/Installer/FileList/Conditions.h"

namespace Corvanta::Installer {

// Built when the program starts; the memory module must outlive its sets at shutdown.
class Conditions TheConditions;

Conditions::Conditions() : Using::ScopedUse("Conditions", "Corvanta::Memory") {}

void Conditions::Change(Set& set, const char* name, bool value) {
  Util::RefString key(name ? name : "");
  if (value)
    set.insert(key);
  else
    set.erase(key);
}

void Conditions::SetCondition(const char* name, bool value) {
  Lock::ScopedLock lock(mutex_);
  Change(persistent_, name, value);
}

void Conditions::SetOneTimeCondition(const char* name, bool value) {
  Lock::ScopedLock lock(mutex_);
  Change(oneTime_, name, value);
}

bool Conditions::IsSet(const char* name) {
  Util::RefString key(name ? name : "");
  Lock::ScopedLock lock(mutex_);
  return persistent_.count(key) != 0 || oneTime_.count(key) != 0;
}

void Conditions::SetChanged(const std::string& name) {
  std::string changed = name + "HasChanged";  // built before the lock is taken
  SetCondition(changed.c_str(), true);
}

void Conditions::ClearOneTimeConditions() {
  Lock::ScopedLock lock(mutex_);
  oneTime_.clear();
}

}  // namespace Corvanta::Installer
