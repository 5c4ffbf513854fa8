#include "Corvanta/Installer/RepackParameters.h"

namespace Corvanta::Installer {

InstallerStatus Converter::ResolveInput(InstallerState&, const std::string& name, const Md5Digest&, int32_t,
                                        ResolvedInput* found) {
  *found = ResolvedInput{};
  return InstallerStatus::MakeError(("Input lookup is not built yet: " + name).c_str());
}

}  // namespace Corvanta::Installer
