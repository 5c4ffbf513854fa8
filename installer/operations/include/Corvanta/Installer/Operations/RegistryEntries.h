// <registry_key> and <remove_registry_key>: values of the registry emulation, written and removed
// after the install has committed its files. A created value is also queued for the uninstall
// data, as the <remove_registry_key> line that takes it away again.
//
// Both change the emulation in "postflighting" and write its preference files at once, so that
// the record of the install is on disk as soon as the install has succeeded.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

class CreateRegistryKey : public FileOperation {
 public:
  enum ValueKind : int32_t { kUnset = 0, kString = 1, kNumber = 2, kTargetPath = 3, kTargetAlias = 4 };

  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  // Queues the uninstall line once every field is there.
  InstallerStatus Validate() override;
  // 256 bytes, weight 1024.
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override;
  InstallerStatus Execute() override;
  // Writes the value; a failure is a WARNING.
  InstallerStatus Postflight() override;

  // "where": "user", "halcyra" or "machine", as written.
  InstallerStatus SetRegistryDestination(const char* value);
  InstallerStatus SetKeyName(const char* value);
  InstallerStatus SetValueName(const char* value);
  InstallerStatus SetString(const char* value);
  InstallerStatus SetNumber(const char* value);
  InstallerStatus SetTargetPath(const char* value);
  InstallerStatus SetTargetAlias(const char* value);

  const std::string& GetKeyName() const { return keyName_; }
  const std::string& GetValueName() const { return valueName_; }
  int32_t GetArea() const { return area_; }
  const std::string& GetValueText() const { return valueText_; }
  int32_t GetValueNumber() const { return valueNumber_; }
  int32_t GetValueKind() const { return valueKind_; }

 private:
  std::string keyName_;
  std::string valueName_;
  int32_t area_ = 0;  // the registry root: 1, 2 or 4
  std::string valueText_;
  int32_t valueNumber_ = 0;
  int32_t valueKind_ = kUnset;
};

class RemoveRegistryKey : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  InstallerStatus Validate() override;
  InstallerStatus Execute() override;
  // Removes the value; a failure is a WARNING unless the entry is optional.
  InstallerStatus Postflight() override;

  InstallerStatus SetKey(const char* value);
  InstallerStatus SetValue(const char* value);
  InstallerStatus SetFlags(const char* value);
  InstallerStatus SetOptional(const char* value);

  const std::string& GetKey() const { return key_; }
  const std::string& GetValue() const { return value_; }
  int32_t GetArea() const { return flags_; }
  bool IsOptional() const { return optional_; }

 private:
  std::string key_;
  std::string value_;
  int32_t flags_ = 0;  // the registry root
  bool optional_ = false;
};

}  // namespace Corvanta::Installer
