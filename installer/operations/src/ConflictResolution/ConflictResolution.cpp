// The strategies: the attribute's text form and the verdict for a file that lands on a file.
#include "Corvanta/Installer/Operations/ConflictResolution.h"

#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

const ConflictResolution ConflictResolution::kReplace{ConflictResolution::replace, {}};

namespace {

InstallerStatus::Action ActionOf(int32_t kind) { return {kind, {}}; }

}  // namespace

// Splits the text at its first slash into keyword and message, so "warn/Busy/x" gives the strategy
// warn and the message "Busy". Null is read as empty text. The message is set before the keyword
// is looked up, so it is filled in even when the result is an error.
InstallerStatus ConflictResolution::Parse(ConflictResolution& resolution, const char* text) {
  static const NameTable keywords{
      {"warn", warn}, {"already_installed", already_installed}, {"replace", replace}, {"overlay_folders", overlay_folders},
  };
  const std::string whole = text ? text : "";
  const size_t slash = whole.find('/');
  // Without a slash the position is npos, and substr then takes the whole text as the keyword.
  const std::string keyword = whole.substr(0, slash);
  if (slash == std::string::npos) {
    resolution.message.clear();
  } else {
    const size_t end = whole.find('/', slash + 1);  // anything after a second '/' is dropped
    // The length leaves out both slashes: in "warn/Busy/x" they stand at 4 and 9, and 9 - 4 - 1 =
    // 4 characters.
    resolution.message = whole.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
  }
  uint32_t value;
  if (keywords.Lookup(keyword.c_str(), &value)) {
    resolution.strategy = static_cast<int32_t>(value);
    return InstallerStatus::OK;
  }
  // An unknown keyword still leaves a defined strategy behind, so a resolution used again does not
  // keep its earlier one.
  resolution.strategy = warn;
  return InstallerStatus::MakeErrorWithAction(
      FormatLocalizedString("Unrecognized conflict resolution \"%s\". {ContactTechSupport} (ConflictResolution::Parse)",
                            whole.c_str()),
      ActionOf(InstallerStatus::kActionDefaultError));
}

// The order of the tests decides the verdict. The strategies already_installed and overlay_folders
// are refused before the read-only flag is looked at, and that flag comes before replace, so even
// replace gives an error for a read-only file.
InstallerStatus ConflictResolution::ReplaceFile(const ConflictResolution& resolution, const std::string& path,
                                                bool readOnly) {
  if (resolution.strategy == already_installed) {
    std::string message = resolution.message;
    if (message.empty())
      message = FormatLocalizedString("{%sAlreadyInstalled}", InstallerProductData.Expand("{DisplayProductName}").c_str());
    return InstallerStatus::MakeErrorWithAction(message, ActionOf(InstallerStatus::kActionOpen));
  }
  if (resolution.strategy == overlay_folders)
    return InstallerStatus::MakeErrorWithAction(
        FormatLocalizedString(
            "Folder-overlay isn't a valid file conflict resolution strategy. {ContactTechSupport} (ConflictResolution::ReplaceFile)"),
        ActionOf(InstallerStatus::kActionDefaultError));
  const std::string shown = PathToPosix(path);
  if (readOnly)
    return InstallerStatus::MakeErrorWithAction(FormatLocalizedString("{File%sIsReadOnly}", shown.c_str()),
                                                ActionOf(InstallerStatus::kActionOpen));
  if (resolution.strategy == replace) return InstallerStatus::OK;
  // What is left, such as warn, gives a warning. A message of the resolution's own is used as it
  // stands, without the path being added.
  return InstallerStatus::MakeWarning(resolution.message.empty()
                                          ? FormatLocalizedString("{File%sWillBeOverwritten}", shown.c_str())
                                          : resolution.message);
}

}  // namespace Corvanta::Installer
