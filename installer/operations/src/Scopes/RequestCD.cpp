#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/Scopes.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus RequestCD::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<RequestCD> parser{
      {"with_file", &RequestCD::SetCheckFile},
      {"with_title", &RequestCD::SetTitle},
      {"name", &RequestCD::SetName},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus RequestCD::SetCheckFile(const char* value) {
  checkFile_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus RequestCD::SetTitle(const char* value) {
  title_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus RequestCD::SetName(const char* value) {
  name_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus RequestCD::Validate() {
  if (name_.empty())
    return InstallerStatus::MakeError(
        FormatLocalizedString("CD name left unspecified. {ContactTechSupport} (RequestCD::Validate)"));
  if (title_.empty() && checkFile_.empty())
    return InstallerStatus::MakeError(
        FormatLocalizedString("CD title and check file left unspecified. {ContactTechSupport} (RequestCD::Validate)"));
  return InstallerStatus::OK;
}

namespace {

// The disc's data copied beside the installer: the check file lies in the bootstrap folder. A
// check file that climbs out of that folder names nothing there, as it names nothing on a disc.
bool IsBesideInstaller(const std::string& bootstrap, const std::string& checkFile) {
  std::string path;
  if (JoinScopedPath(bootstrap, checkFile, "RequestCD::Execute", &path).level != InstallerStatus::kSuccess)
    return false;
  return File::IsFile(PathToPosix(path).c_str());
}

}  // namespace

// Runs once the jobs are done (default flags), so nothing still reads the previous disc.
InstallerStatus RequestCD::Execute() {
  InstallerState& state = GetInstallerState();
  std::string source = FindVolumeByName(title_.c_str(), checkFile_.c_str());
  if (source.empty()) {
    const std::string bootstrap = GetBootstrapPath();
    if (IsBesideInstaller(bootstrap, checkFile_)) source = bootstrap;
  }
  if (source.empty()) {
    (void)SoundPlayNamed("Audio\\DiscSwap.wav", false, 100);  // a silent request still works
    source = InstallerRequestCD(title_.c_str(), checkFile_.c_str(), name_.c_str());
  }
  if (source.empty()) {
    GetInstallerEngine().Stop();
    return InstallerStatus(InstallerStatus::kCancel, FormatLocalizedString("{InstallCanceled}"),
                           InstallerStatus::NoAction);
  }
  state.sourcePath = source;
  state.SetCurrentDisc({name_, title_, checkFile_});
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
