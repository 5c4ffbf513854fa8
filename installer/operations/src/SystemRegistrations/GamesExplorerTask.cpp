/*
 * Reads the attributes of the play and support tasks of Games Explorer into members. Both types
 * share the base GamesExplorerTask, which keeps the name, the file and the all-users flag and
 * picks up the shared game identifier on construction. The play task adds arguments and a working
 * folder.
 */
#include "Attributes/DecimalAttribute.h"
#include "Corvanta/Installer/Operations/SystemRegistrations.h"

namespace Corvanta::Installer {
namespace {
// Symbols first; a text they leave as it was is a product fact, and a fact that is missing or
// empty a page text (which shows as "<key>" when that is missing too).
std::string ExpandTaskText(const char* raw) {
  std::string text = Symbols.Expand(raw);
  // Compares contents, not pointers. Plain text without symbols also comes out unchanged and so
  // goes through the product data too; text that the symbols change to something else skips it.
  if (text == raw) text = InstallerProductData.Expand(raw);
  // Reached with an empty text from either step above, so symbols that expand to nothing also end
  // in the page text.
  if (text.empty()) text = PageLocalization.Expand(raw);
  return text;
}
}  // namespace

// The identifier is read at construction, so the guid of RegisterInGamesExplorer has to be set
// before a task is built.
GamesExplorerTask::GamesExplorerTask() : gameIdentifier_(GetGamesExplorerIdentifier()) {}

InstallerStatus GamesExplorerTask::Validate() { return InstallerStatus::OK; }
InstallerStatus GamesExplorerTask::Execute() { return InstallerStatus::OK; }

InstallerStatus GamesExplorerTask::SetName(const char* value) {
  name_ = ExpandTaskText(value);
  return InstallerStatus::OK;
}

InstallerStatus GamesExplorerTask::SetFile(const char* value) {
  file_ = ExpandTaskText(value);
  return InstallerStatus::OK;
}

InstallerStatus GamesExplorerTask::SetAllUsers(const char* value) {
  allUsers_ = ReadDecimalAttribute(Symbols.Expand(value).c_str()) != 0;
  return InstallerStatus::OK;
}

InstallerStatus GamesExplorerPlayTask::Create(FileOperation** place, const char* const* attributes) {
  // SetName, SetFile and SetAllUsers come from the base; their member pointers convert implicitly
  // to the derived type.
  static const AttributeParser<GamesExplorerPlayTask> parser{
      {"name", &GamesExplorerPlayTask::SetName},
      {"file", &GamesExplorerPlayTask::SetFile},
      {"args", &GamesExplorerPlayTask::SetArguments},
      {"working_dir", &GamesExplorerPlayTask::SetWorkingFolder},
      {"all_users", &GamesExplorerPlayTask::SetAllUsers},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus GamesExplorerPlayTask::RegisterTask() { return InstallerStatus::OK; }

InstallerStatus GamesExplorerPlayTask::SetArguments(const char* value) {
  // Symbols only: unlike the name and the file, the arguments and the working folder do not fall
  // back to product data or page texts.
  arguments_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus GamesExplorerPlayTask::SetWorkingFolder(const char* value) {
  workingFolder_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus GamesExplorerSupportTask::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<GamesExplorerSupportTask> parser{
      {"name", &GamesExplorerSupportTask::SetName},
      {"file", &GamesExplorerSupportTask::SetFile},
      {"all_users", &GamesExplorerSupportTask::SetAllUsers},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus GamesExplorerSupportTask::RegisterTask() { return InstallerStatus::OK; }

}  // namespace Corvanta::Installer
