/*
 * Saves one value in the registry emulation in the postflight phase and queues the uninstall line
 * that removes it again. The attributes choose an area, a key, a value name and one kind of value;
 * Validate insists on all four and then adds the line to the shared installer state. Postflight
 * writes the value according to its kind and flushes the emulation to disk, while Execute has
 * nothing to do.
 */
#include "Attributes/DecimalAttribute.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/RegistryEntries.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "RegistryEntries/RegistryFlush.h"

namespace Corvanta::Installer {

InstallerStatus CreateRegistryKey::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<CreateRegistryKey> parser{
      {"key_name", &CreateRegistryKey::SetKeyName},
      {"value_name", &CreateRegistryKey::SetValueName},
      {"where", &CreateRegistryKey::SetRegistryDestination},
      {"string", &CreateRegistryKey::SetString},
      {"dword", &CreateRegistryKey::SetNumber},
      {"target_path", &CreateRegistryKey::SetTargetPath},
      {"target_alias", &CreateRegistryKey::SetTargetAlias},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus CreateRegistryKey::SetRegistryDestination(const char* value) {
  std::string where = Symbols.Expand(value);
  // Compared after symbol expansion and with case respected, so "User" is refused. An unknown word
  // leaves the area as it was.
  if (where == "user") {
    area_ = kRegistryRootCurrentUser;
  } else if (where == "halcyra") {
    area_ = kRegistryRootHalcyra;
  } else if (where == "machine") {
    area_ = kRegistryRootLocalMachine;
  } else {
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Unknown registry key destination \"%s\"! {ContactTechSupport} (CreateRegistryKey::SetRegistryDestination)",
        where.c_str()));
  }
  return InstallerStatus::OK;
}

InstallerStatus CreateRegistryKey::SetKeyName(const char* value) {
  keyName_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateRegistryKey::SetValueName(const char* value) {
  valueName_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateRegistryKey::SetString(const char* value) {
  // The four value setters share one kind field, so the last one parsed decides: "string" followed
  // by "dword" saves a number, and the text is ignored.
  valueKind_ = kString;
  valueText_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateRegistryKey::SetNumber(const char* value) {
  valueKind_ = kNumber;
  valueNumber_ = ReadDecimalAttribute(Symbols.Expand(value).c_str());
  return InstallerStatus::OK;
}

InstallerStatus CreateRegistryKey::SetTargetPath(const char* value) {
  // Only the element's own text is kept; the target folder is put in front in Postflight, from the
  // scope in force then.
  valueKind_ = kTargetPath;
  valueText_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateRegistryKey::SetTargetAlias(const char* value) {
  valueKind_ = kTargetAlias;
  valueText_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

// All checks come before the uninstall line is added, so a refused element leaves none behind.
// Each successful call adds a line, so this must run once per element. The names are escaped
// because a quote or ampersand would break the XML, and the area is written in decimal, the form
// RemoveRegistryKey::SetFlags reads: area 2 becomes flags="2".
InstallerStatus CreateRegistryKey::Validate() {
  if (area_ == 0)
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Registry key flags left unspecified. {ContactTechSupport} (CreateRegistryKey::Validate)"));
  if (valueKind_ == kUnset)
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Registry key type left unspecified. {ContactTechSupport} (CreateRegistryKey::Validate)"));
  if (keyName_.empty())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Registry key name left unspecified. {ContactTechSupport} (CreateRegistryKey::Validate)"));
  if (valueName_.empty())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Registry value name left unspecified. {ContactTechSupport} (CreateRegistryKey::Validate)"));
  // Built without a fixed buffer: a long key must not cut the line and spoil the uninstall file.
  GetInstallerState().uninstallLines.push_back("<remove_registry_key key=\"" + XMLEscape(keyName_) + "\" value=\"" +
                                               XMLEscape(valueName_) + "\" flags=\"" +
                                               std::to_string(static_cast<uint32_t>(area_)) + "\" />");
  return InstallerStatus::OK;
}

InstallerStatus CreateRegistryKey::CalculateDiskSpaceAndInstallDuration() {
  // A flat allowance, whatever the length of the value.
  diskSpace_ = 256;
  weight_ = 1024.0f;
  return InstallerStatus::OK;
}

InstallerStatus CreateRegistryKey::Execute() { return InstallerStatus::OK; }

InstallerStatus CreateRegistryKey::Postflight() {
  bool saved = true;
  const char* where = "CreateRegistryKey::Postflight";
  switch (valueKind_) {
    case kString:
      saved = SRegSaveString(keyName_.c_str(), valueName_.c_str(), area_, valueText_.c_str());
      break;
    case kNumber:
      saved = SRegSaveNumber(keyName_.c_str(), valueName_.c_str(), area_, valueNumber_);
      break;
    // Both path kinds save the same string and differ only in the place named by a warning. Target
    // folder and text are joined with no separator added, so "Games\" and "Data" give "Games\Data"
    // before the conversion to a POSIX path.
    case kTargetPath:
    case kTargetAlias: {
      // From the attribute's text each time, so a second run does not prefix it twice.
      std::string path = PathToPosix(GetInstallerState().targetPath + valueText_);
      saved = SRegSaveString(keyName_.c_str(), valueName_.c_str(), area_, path.c_str());
      if (valueKind_ == kTargetAlias) where = "CreateRegistryKey::Postflight/SRegSaveString/targetAlias";
      break;
    }
    // Nothing was saved, so there is nothing to flush.
    default:
      return InstallerStatus::OK;
  }
  if (!saved) {
    // The key and value name fill the two %s inside the braces. The place is one of the two
    // literals above and holds no percent sign, so it can be part of the format.
    std::string format = std::string("{CouldntCreateRegistryKey%s%s} (") + where + ")";
    // A warning, not an error, as the install has already committed. The flush is skipped.
    return InstallerStatus::MakeWarning(FormatLocalizedString(format.c_str(), keyName_.c_str(), valueName_.c_str()));
  }
  return FlushRegistryEntries("CreateRegistryKey::Postflight");
}

}  // namespace Corvanta::Installer
