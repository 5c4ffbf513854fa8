// create_uninstall_data: writes the uninstall data file from the conflict manager's results.
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/UninstallData.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Uninstall/UninstallDataInternal.h"

namespace Corvanta::Installer {

InstallerStatus CreateUninstallData::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<CreateUninstallData> parser{{"path", &CreateUninstallData::SetPath}};
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus CreateUninstallData::SetPath(const char* value) {
  path_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateUninstallData::Validate() {
  if (path_.empty())
    return InstallerStatus::MakeError(
        FormatLocalizedString("Path not specified. {ContactTechSupport} (CreateUninstallData::Validate)"));
  return InstallerStatus::OK;
}

InstallerStatus CreateUninstallData::CalculateDiskSpaceAndInstallDuration() {
  // A fixed estimate: the real size depends on the files and folders listed, which are collected
  // only in Execute.
  SetDiskSpace(65536);
  SetWeight(262144.0f);
  return InstallerStatus::OK;
}

// Registers the data file itself as a file of this pass, replacing any that is there. Execute
// relies on this when it asks the manager where to write.
InstallerStatus CreateUninstallData::ConflictCheck() {
  std::string fullPath;
  InstallerStatus result = UninstallDataPath(path_, "CreateUninstallData::ConflictCheck", &fullPath);
  if (result.level >= InstallerStatus::kError) return result;
  return ConflictManager::Get().AddFileOrWarn(uint32_t(GetInstallerState().passNumber), fullPath.c_str(),
                                              &UninstallInfo::kDefer, ConflictResolution::kReplace, false);
}

InstallerStatus CreateUninstallData::Execute() {
  std::string fullPath;
  InstallerStatus result = UninstallDataPath(path_, "CreateUninstallData::Execute", &fullPath);
  if (result.level >= InstallerStatus::kError) return result;
  InstallerState& state = GetInstallerState();
  ConflictManager& manager = ConflictManager::Get();
  // Writing goes to the path the manager gives for this pass, which need not be the final path.
  const std::string onDisk = manager.GetPathAtPass(uint32_t(state.passNumber), fullPath.c_str());

  LineWriter writer;
  result = writer.OpenForAppend(onDisk.c_str());
  if (result.level >= InstallerStatus::kError) return result;
  // Lines are built without a formatting buffer and lose their control characters, so no value
  // is cut inside an entity and the file always parses.
  auto write = [&](const std::string& line) { result.Merge(writer.WriteLine(XMLLineText(line))); };
  write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  // The name stands inside an attribute, so quotes and markup characters in it must be escaped.
  write("<uninstall product=\"" + XMLEscape(InstallerProductData.Expand("{ProductName}")) + "\">");
  write("<localization>");
  result.Merge(InstallerLocalization.Dump(writer));
  write("</localization>");

  ConflictManager::PathRuleMap files, folders;
  ConflictManager::PathSet deletedFiles, deletedFolders;  // not listed
  // Every writer before this operation has finished: a file they left without data is not listed.
  manager.WithdrawUnwrittenFiles();
  // The same maps are passed for installed and for replaced objects, so both kinds land in one
  // list. UninstallXMLUpdater keeps them apart because it merges them with an older file; here
  // there is none to merge.
  manager.CollectResults(files, files, deletedFiles, folders, folders, deletedFolders);
  result.Merge(WriteObjectLines(writer, files, folders));

  // Queued lines are complete elements already and must not be escaped again.
  for (const std::string& line : state.uninstallLines) write(line);
  write("</uninstall>");
  // Merged as well, so that a failure which shows up only on closing still reaches the caller.
  result.Merge(writer.Close());
  return result;
}

// Also called by UninstallXMLUpdater when it reaches the end of the root element, so both
// operations list objects in the same form. It goes on after a failed line and returns the merged
// status.
InstallerStatus CreateUninstallData::WriteObjectLines(LineWriter& writer, const ConflictManager::PathRuleMap& files,
                                                      const ConflictManager::PathRuleMap& folders) {
  InstallerStatus result;
  auto writeLines = [&](const ConflictManager::PathRuleMap& map, const char* element) {
    for (const auto& [path, rule] : map) {
      // Objects whose rule is not recorded get no line, so an uninstall that reads this file does
      // not learn of them.
      if (!rule->IsRecorded()) continue;
      // Paths are stored in POSIX form and escaped; the updater turns them back with PathToWindows
      // before it compares them with the manager's keys.
      const std::string line = std::string("<") + element + " path=\"" + XMLEscape(PathToPosix(path)) + "\" " +
                               rule->WriteAttributes() + " />";
      result.Merge(writer.WriteLine(XMLLineText(line)));
    }
  };
  writeLines(files, "uninstall_file");
  writeLines(folders, "uninstall_folder");
  return result;
}

}  // namespace Corvanta::Installer
