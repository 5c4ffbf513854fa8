/*
 * Removes one value from the registry emulation in the postflight phase and writes the emulation
 * back. Its key, value and flags attributes are those CreateRegistryKey puts in its uninstall
 * line, and Validate requires all three. A failure gives a warning at most, and the optional flag
 * silences even that.
 */
#include "Attributes/DecimalAttribute.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Operations/RegistryEntries.h"
#include "RegistryEntries/RegistryFlush.h"

namespace Corvanta::Installer {

InstallerStatus RemoveRegistryKey::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<RemoveRegistryKey> parser{
      {"key", &RemoveRegistryKey::SetKey},
      {"value", &RemoveRegistryKey::SetValue},
      {"flags", &RemoveRegistryKey::SetFlags},
      {"optional", &RemoveRegistryKey::SetOptional},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus RemoveRegistryKey::SetKey(const char* value) {
  key_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus RemoveRegistryKey::SetValue(const char* value) {
  value_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus RemoveRegistryKey::SetFlags(const char* value) {
  // Selects the registry area, in the decimal form CreateRegistryKey writes. Zero counts as not
  // given and is refused by Validate.
  flags_ = ReadDecimalAttribute(Symbols.Expand(value).c_str());
  return InstallerStatus::OK;
}

InstallerStatus RemoveRegistryKey::SetOptional(const char* value) {
  // Read as a number, so "0" leaves the element required and "1" makes it optional.
  optional_ = ReadDecimalAttribute(Symbols.Expand(value).c_str()) != 0;
  return InstallerStatus::OK;
}

InstallerStatus RemoveRegistryKey::Validate() {
  if (flags_ == 0)
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Registry key flags left unspecified. {ContactTechSupport} (RemoveRegistryKey::Validate)"));
  if (key_.empty())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Registry key name left unspecified. {ContactTechSupport} (RemoveRegistryKey::Validate)"));
  if (value_.empty())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Registry value name left unspecified. {ContactTechSupport} (RemoveRegistryKey::Validate)"));
  return InstallerStatus::OK;
}

InstallerStatus RemoveRegistryKey::Execute() { return InstallerStatus::OK; }

InstallerStatus RemoveRegistryKey::Postflight() {
  // The removal comes first in the condition so that it is attempted for optional elements too. A
  // required one that fails returns here, before the flush.
  if (!SRegRemoveValue(key_.c_str(), value_.c_str(), flags_) && !optional_)
    return InstallerStatus::MakeWarning(
        FormatLocalizedString("{ErrorRemovingRegistryKey%s%s}", key_.c_str(), value_.c_str()));
  // Flushed for optional elements as well; only the outcome is hidden for them.
  InstallerStatus flushed = FlushRegistryEntries("RemoveRegistryKey::Postflight");
  return optional_ ? InstallerStatus::OK : flushed;
}

}  // namespace Corvanta::Installer
