#include <cstdlib>

#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "FileListParser/DeprecatedElements.h"
#include "FileListParser/FileListParserInternal.h"

namespace Corvanta::Installer {
namespace {

enum MoveSlot : uint32_t { kFrom, kTo, kOptional, kMoveSlotCount };

}  // namespace

// <move>: the source's deletion (below the source path; the conflict manager carries it out at the
// commit, after the repack has read it), then a file target around one repack to the new name. An
// optional move lets the repack fail without failing the install.
InstallerStatus FileListParser::SynthesizeMoveOp(const char* const* attributes) {
  static const NameTable slotsByName{{"from", kFrom}, {"to", kTo}, {"optional", kOptional}};
  InstallerStatus result = InstallerStatus::MakeWarning(FormatLocalizedString(
      "The <move> tag is deprecated. (Used on line %d of the installer file list.) {ContactTechSupport} "
      "(FileListParser::SynthesizeMoveOp)",
      int(CurrentLine())));
  if (ComparisonParser::IsSkipping() || DatasetParser::IsSkipping()) return result;

  std::vector<std::string> slots(kMoveSlotCount);
  std::string unknown;
  if (!ReadDeprecatedSlots(slotsByName, attributes, slots, &unknown))
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Unrecognized attribute \"%s\". {ContactTechSupport} (FileListParser::SynthesizeMoveOp)", unknown.c_str()));
  // Leading blanks, a sign, digits; no leading digits read as 0.
  const bool optional = std::strtol(slots[kOptional].c_str(), nullptr, 10) != 0;

  AttributeList deletion;
  deletion.Add("type", "file");
  deletion.AddIfSet("path", slots[kFrom]);
  deletion.AddIfSet("optional", slots[kOptional]);
  deletion.Add("__use_source_path__", "1");
  AttributeList target;
  target.Add("type", "file");
  AttributeList repack;
  repack.AddIfSet("input0", slots[kFrom]);
  repack.AddIfSet("to", slots[kTo]);
  repack.Add("size", "1?");

  result.Merge(CreateOp(OperationClass::DeleteFile, deletion.Get()));
  result.Merge(CreateOp(OperationClass::OpenRepackTarget, target.Get()));
  if (optional) result.Merge(CreateOp(OperationClass::BeginNonfatal, kNoAttributes));
  result.Merge(CreateOp(OperationClass::Repack, repack.Get()));
  if (optional) result.Merge(CreateOp(OperationClass::EndNonfatal, kNoAttributes));
  result.Merge(CreateOp(OperationClass::CloseRepackTarget, kNoAttributes));
  return result;
}

}  // namespace Corvanta::Installer
