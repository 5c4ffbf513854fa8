/*
 * Turns the tags of an installer file list into handler calls, which append operations to the
 * caller's FileOperationList. Each Load function resets the shared symbols, binds a new parser to
 * the list and starts the XML read. StartElement and EndElement both lead to HandleTag, which
 * finds the name in one table shared by the parsers, checks the factories of that tag and only
 * then runs the handler. Whether a region is skipped is left to the handlers, so the checks here
 * apply in skipped regions too.
 */
#include <initializer_list>
#include <vector>

#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "FileListParser/FileListParserInternal.h"

namespace Corvanta::Installer {

// The element table: per name the handler of its start tag and of its end tag, and the classes
// each may make. A tag with a class that has no factory is not built yet; it is reported as an
// unknown element before its handler runs, whether or not it lies in a skipped region, so the
// report does not depend on the conditions and an opening tag never makes half of its operations.
// Each tag is decided by its own cell: an unbuilt element whose end tag does nothing reports once.
struct FileListParser::Tables {
  // With an empty makes no factory is checked. That suits handlers that create no operation, such
  // as CreateSymbol, or ReuseArchive, which opens its archive while the list is still being
  // parsed.
  struct Tag {
    Handler handler = nullptr;  // null: the name is not in this tag's table
    std::vector<OperationClass> makes;
  };
  struct Row {
    const char* name;
    Tag start;
    Tag end;
  };

  // names stores positions in rows, so rows must not be reordered or shortened once names is
  // filled.
  std::vector<Row> rows;
  NameTable names;  // name -> index of rows; one probe per tag

  Tables() {
    using P = FileListParser;
    using C = OperationClass;
    // A known tag without work. It differs from an empty {} cell, whose null handler gets the tag
    // reported as unknown.
    auto nothing = [] { return Tag{&P::Ignore, {}}; };
    // Must list each class that SynthesizeCopyOp creates. If one were left out, HandleTag would
    // not notice its missing factory, and the handler could fail after earlier operations are
    // already in the list.
    const std::vector<C> kCopyMakes{C::OpenRepackTarget, C::Repack, C::CloseRepackTarget};
    // For a handler that makes a single class. The rows name the class twice, as template argument
    // and as made, and the two must agree, because HandleTag checks only made.
    auto op = [](auto handler, C made) { return Tag{handler, {made}}; };
    rows = {
        {"if", {&P::StartIfTag, {}}, {&P::EndIfTag, {}}},
        {"then", {&P::StartThenTag, {}}, {&P::EndThenTag, {}}},
        {"else", {&P::StartElseTag, {}}, {&P::EndElseTag, {}}},
        {"replace", {&P::CreateSymbol, {}}, nothing()},
        {"copy", {&P::SynthesizeCopyOp, kCopyMakes}, nothing()},
        {"extract", {&P::SynthesizeCopyOp, kCopyMakes}, nothing()},
        {"install",
         {&P::OpenInstall, {C::BeginInstall, C::OpenPass}},
         {&P::CloseInstall,
          {C::OpenTargetPath, C::CreateUninstallData, C::UpdateUninstallData, C::CloseTargetPath, C::FinishInstall}}},
        {"multipass_install", op(&P::Op<C::BeginInstall>, C::BeginInstall),
         op(&P::CloseOp<C::FinishInstall>, C::FinishInstall)},
        {"pass", op(&P::Op<C::OpenPass>, C::OpenPass), nothing()},
        {"disc", op(&P::Op<C::RequestCD>, C::RequestCD), op(&P::CloseOp<C::CloseCD>, C::CloseCD)},
        {"base", op(&P::Op<C::OpenBasePath>, C::OpenBasePath), op(&P::CloseOp<C::CloseBasePath>, C::CloseBasePath)},
        {"target", op(&P::Op<C::OpenTargetPath>, C::OpenTargetPath),
         op(&P::CloseOp<C::CloseTargetPath>, C::CloseTargetPath)},
        {"source", op(&P::Op<C::OpenSourcePath>, C::OpenSourcePath),
         op(&P::CloseOp<C::CloseSourcePath>, C::CloseSourcePath)},
        {"archive", op(&P::Op<C::OpenArchive>, C::OpenArchive), op(&P::CloseOp<C::CloseArchive>, C::CloseArchive)},
        {"repack_into", op(&P::Op<C::OpenRepackTarget>, C::OpenRepackTarget),
         op(&P::CloseOp<C::CloseRepackTarget>, C::CloseRepackTarget)},
        {"nonfatal", op(&P::Op<C::BeginNonfatal>, C::BeginNonfatal), op(&P::CloseOp<C::EndNonfatal>, C::EndNonfatal)},
        {"repack", op(&P::Op<C::Repack>, C::Repack), nothing()},
        {"create_shortcut", op(&P::Op<C::CreateShortcut>, C::CreateShortcut), nothing()},
        {"registry_key", op(&P::Op<C::CreateRegistryKey>, C::CreateRegistryKey), nothing()},
        {"remove_registry_key", op(&P::Op<C::RemoveRegistryKey>, C::RemoveRegistryKey), nothing()},
        {"install_directx", op(&P::Op<C::InstallDirectX>, C::InstallDirectX), nothing()},
        {"add_remove_programs", op(&P::Op<C::CreateAddRemoveProgramsEntry>, C::CreateAddRemoveProgramsEntry),
         nothing()},
        {"must_exist", op(&P::Op<C::MustExist>, C::MustExist), nothing()},
        {"create_folder", op(&P::Op<C::CreateFolder>, C::CreateFolder), nothing()},
        {"flunk", op(&P::Op<C::Flunk>, C::Flunk), nothing()},
        {"warn", op(&P::Op<C::Warn>, C::Warn), nothing()},
        {"log", op(&P::Op<C::Log>, C::Log), nothing()},
        {"progress", op(&P::Op<C::ProgressMessage>, C::ProgressMessage), nothing()},
        {"delete", op(&P::Op<C::DeleteFile>, C::DeleteFile), nothing()},
        {"move",
         {&P::SynthesizeMoveOp,
          {C::DeleteFile, C::OpenRepackTarget, C::BeginNonfatal, C::Repack, C::EndNonfatal, C::CloseRepackTarget}},
         nothing()},
        {"launch_on_shutdown", op(&P::Op<C::LaunchOnShutdown>, C::LaunchOnShutdown), nothing()},
        {"pad_install_size", op(&P::Op<C::PadInstallSize>, C::PadInstallSize), nothing()},
        {"create_uninstall_data", op(&P::Op<C::CreateUninstallData>, C::CreateUninstallData), nothing()},
        {"update_uninstall_data", op(&P::Op<C::UpdateUninstallData>, C::UpdateUninstallData), nothing()},
        {"register_games_explorer", op(&P::Op<C::RegisterInGamesExplorer>, C::RegisterInGamesExplorer), nothing()},
        {"play_task", op(&P::Op<C::GamesExplorerPlayTask>, C::GamesExplorerPlayTask), nothing()},
        {"support_task", op(&P::Op<C::GamesExplorerSupportTask>, C::GamesExplorerSupportTask), nothing()},
        {"windows_firewall_add_app", op(&P::Op<C::WindowsFirewallAddApp>, C::WindowsFirewallAddApp), nothing()},
        {"dataset", {&P::StartDatasetTag, {}}, {&P::EndDatasetTag, {}}},
        {"reuse_archive", {&P::ReuseArchive, {}}, nothing()},
        {"patch_archive", {&P::PatchArchive, {}}, nothing()},
        {"update_add_remove_programs_version",
         op(&P::Op<C::UpdateAddRemoveProgramsVersion>, C::UpdateAddRemoveProgramsVersion), nothing()},
        {"register_file_association", op(&P::Op<C::RegisterFileAssociation>, C::RegisterFileAssociation),
         nothing()},
        {"preallocate", nothing(), nothing()},
        // End tags only: their start tags are unknown elements.
        {"uninstall_entire_folder", {}, nothing()},
        {"create_streaming_manifest", {}, nothing()},
    };
    // The numbers follow the order of the rows: "if" is 0, "then" 1, "replace" 3. They are taken
    // from the finished list, so a new row can go anywhere in it.
    for (size_t index = 0; index < rows.size(); ++index) names.Add(rows[index].name, uint32_t(index));
  }
};

// Refuses a tag in three steps: an unknown name, a name without a handler for this kind of tag,
// and a class without a factory. Each gives the same error, and none of them has touched the
// operation list by then.
InstallerStatus FileListParser::HandleTag(const char* name, const char* const* attributes, bool start) {
  static const Tables tables;  // built once, on first use, under the static guard
  uint32_t index;
  if (!tables.names.Lookup(name, &index)) return UnrecognizedAttribute(name);
  const Tables::Tag& tag = start ? tables.rows[index].start : tables.rows[index].end;
  if (!tag.handler) return UnrecognizedAttribute(name);
  // The classes a handler may make are checked, not those it will make. The end tag of "install"
  // needs all five factories, although CloseInstall creates just FinishInstall when "Win32" is not
  // set, and otherwise only one of the two uninstall data classes.
  for (OperationClass made : tag.makes)
    if (!GetOperationFactory(made)) return UnrecognizedAttribute(name);
  // Set before the call because CreateOp names this element in its error if a factory has gone
  // since the check. A refused tag leaves the earlier value in place.
  element_ = name;
  return (this->*tag.handler)(attributes);
}

InstallerStatus FileListParser::StartElement(const char* name, const char** attributes) {
  return HandleTag(name, attributes, true);
}

// End tags have no attributes. Handlers get the empty list and not null, so they can look at the
// first entry without a null test.
InstallerStatus FileListParser::EndElement(const char* name) { return HandleTag(name, kNoAttributes, false); }

// Attributes are dropped unread, so "preallocate" is accepted with whatever attributes it carries.
InstallerStatus FileListParser::Ignore(const char* const* /*attributes*/) { return InstallerStatus::OK; }

// The reset comes first because Symbols outlives the parser: a value that a "replace" element set
// during an earlier load would otherwise be expanded in this one. The parser lives for this call
// only, while its operations stay in list. Nothing here takes them out again when a later tag
// fails, so the caller must look at the status before using the list.
InstallerStatus FileListParser::LoadFromArchive(ArchiveHandle archive, const char* name, FileOperationList& list) {
  Symbols.ResetToDefaults();
  FileListParser parser(list);
  // The qualifier is required: this class's own LoadFromArchive hides the inherited one of the
  // same name.
  return parser.XMLParser::LoadFromArchive(archive, name);
}

InstallerStatus FileListParser::LoadFromFile(const char* path, FileOperationList& list) {
  Symbols.ResetToDefaults();
  FileListParser parser(list);
  return parser.XMLParser::LoadFromFile(path);
}

InstallerStatus FileListParser::LoadFromMemory(const char* bytes, size_t length, FileOperationList& list) {
  Symbols.ResetToDefaults();
  FileListParser parser(list);
  // The inherited method has a different name here, so it needs no qualifier.
  return parser.LoadXMLFromMemory(bytes, length);
}

}  // namespace Corvanta::Installer
