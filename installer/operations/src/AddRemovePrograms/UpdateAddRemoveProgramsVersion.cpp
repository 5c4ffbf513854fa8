/*
 * Gives the system's add/remove-programs list a new version text for a product. The attributes are
 * only expanded and stored while parsing; Postflight alone acts on them.
 */
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Operations/AddRemovePrograms.h"

namespace Corvanta::Installer {

InstallerStatus UpdateAddRemoveProgramsVersion::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<UpdateAddRemoveProgramsVersion> parser{
      {"version", &UpdateAddRemoveProgramsVersion::SetVersion},
      {"product", &UpdateAddRemoveProgramsVersion::SetProduct},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus UpdateAddRemoveProgramsVersion::SetVersion(const char* value) {
  version_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus UpdateAddRemoveProgramsVersion::SetProduct(const char* value) {
  product_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

// No attribute is insisted on here: one that was left out is not reported before Postflight passes
// its text on.
InstallerStatus UpdateAddRemoveProgramsVersion::Validate() { return InstallerStatus::OK; }
InstallerStatus UpdateAddRemoveProgramsVersion::Execute() { return InstallerStatus::OK; }

// The status of the system call becomes the operation's result unchanged, so a failure there is a
// failure of this phase.
InstallerStatus UpdateAddRemoveProgramsVersion::Postflight() {
  return InstallerUpdateAddRemoveProgramsVersion(product_.c_str(), version_.c_str());
}

}  // namespace Corvanta::Installer
