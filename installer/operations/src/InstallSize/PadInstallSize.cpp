/*
 * Adds a given number of megabytes to the install's disk-space figure without writing a byte.
 * Validate limits the amount before it is converted to bytes.
 */
#include "Attributes/DecimalAttribute.h"
#include "Corvanta/Installer/Operations/InstallSize.h"

namespace Corvanta::Installer {

InstallerStatus PadInstallSize::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<PadInstallSize> parser{{"megabytes", &PadInstallSize::SetMegabytes}};
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus PadInstallSize::SetMegabytes(const char* value) {
  megabytes_ = static_cast<uint32_t>(ReadDecimalAttribute(Symbols.Expand(value).c_str()));
  return InstallerStatus::OK;
}

InstallerStatus PadInstallSize::Validate() {
  // The limit itself and zero are both accepted.
  if (megabytes_ <= kMaximumMegabytes) return InstallerStatus::OK;
  return InstallerStatus::MakeError(FormatLocalizedString(
      "Amount of padding is unspecified or too large. {ContactTechSupport} (PadInstallSize::Validate)"));
}

InstallerStatus PadInstallSize::CalculateDiskSpaceAndInstallDuration() {
  // Widened to 64 bits before multiplying: 4096 megabytes make 4294967296 bytes, one more than 32
  // bits can hold.
  diskSpace_ = int64_t(megabytes_) * 1048576;
  // Padding takes no time, so it must not count towards the duration.
  weight_ = 0.0f;
  return InstallerStatus::OK;
}

InstallerStatus PadInstallSize::Execute() { return InstallerStatus::OK; }

}  // namespace Corvanta::Installer
