// The uninstall rule: its keywords, its two checks and its attribute text.
#include "Corvanta/Installer/Operations/UninstallInfo.h"

#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

// Turns uninstall keywords from the file list into a type, checks that type and message fit a file
// or a folder, and writes them back as attribute text. SetUninstallType is the one function here
// that changes the object; the two validators and WriteAttributes just read type and
// option_message. The keyword check says nothing about whether the type suits its element, so a
// validator has to run after the attributes are set.
const UninstallInfo UninstallInfo::kNormal{};
const UninstallInfo UninstallInfo::kDefer{UninstallInfo::defer, {}};

namespace {

bool IsRecursive(int32_t type) { return type == UninstallInfo::recursive || type == UninstallInfo::force_recursive; }

}  // namespace

InstallerStatus UninstallInfo::SetUninstallType(const char* text) {
  static const NameTable keywords{
      {"normal", normal}, {"skip", skip}, {"defer", defer}, {"recursive", recursive}, {"force_recursive", force_recursive},
  };
  // Left uninitialised on purpose of the short-circuit below: it is read only after Lookup has
  // reported a hit.
  uint32_t value;
  if (text && keywords.Lookup(text, &value)) {
    type = static_cast<int32_t>(value);
    return InstallerStatus::OK;
  }
  // A null or unknown keyword also discards a type set earlier: after "skip" and then "Skipp" the
  // rule is normal, not skip.
  type = normal;
  return InstallerStatus::MakeError(FormatLocalizedString(
      "Unrecognized uninstall type \"%s\". {ContactTechSupport} (UninstallInfo::SetUninstallType)", text ? text : ""));
}

InstallerStatus UninstallInfo::ValidateForFile() const {
  if (IsRecursive(type))
    return InstallerStatus::MakeError(FormatLocalizedString(
        "You can only use recursive uninstallation on folders. {ContactTechSupport} (UninstallInfo::ValidateForFile)"));
  // Recursive types have already returned, so a message found here belongs to a type that cannot
  // carry one.
  if (!option_message.empty())
    return InstallerStatus::MakeError(
        FormatLocalizedString("You can only assign a message (such as \"%s\") to a recursively uninstalled folder. "
                              "{ContactTechSupport} (UninstallInfo::ValidateForFile)",
                              option_message.c_str()));
  return InstallerStatus::OK;
}

InstallerStatus UninstallInfo::ValidateForFolder() const {
  if (!option_message.empty() && !IsRecursive(type))
    return InstallerStatus::MakeError(
        FormatLocalizedString("You can only assign a message (such as \"%s\") to a recursively uninstalled folder. "
                              "{ContactTechSupport} (UninstallInfo::ValidateForFolder)",
                              option_message.c_str()));
  return InstallerStatus::OK;
}

std::string UninstallInfo::WriteAttributes() const {
  switch (type) {
    case skip:
      return "type=\"skip\"";
    case defer:
      return "type=\"defer\"";
    case recursive:
      if (option_message.empty()) return "type=\"recursive\"";
      // Joined without a formatting buffer: a cut message could end inside an entity.
      return "type=\"recursive\" option_message=\"" + XMLEscape(option_message) + "\"";
    case force_recursive:
      return "type=\"force_recursive\"";
    // The normal type lands here and writes nothing, because normal is what a rule without the
    // attribute means.
    default:
      return "";
  }
}

}  // namespace Corvanta::Installer
