/*
 * Rewrites a deprecated copy or extract element as three operations: open a file target, repack
 * into it, close it. The attributes go into slots first and are then shared out between the target
 * and the repack.
 */
#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "FileListParser/DeprecatedElements.h"
#include "FileListParser/FileListParserInternal.h"

namespace Corvanta::Installer {
namespace {

// The last entry is the number of slots and sizes the vector below.
enum CopySlot : uint32_t { kFrom, kTo, kSize, kTypeAndCreator, kConflict, kUninstall, kCopySlotCount };

}  // namespace

// <copy> and <extract>: a file target around one repack of the source to the target name.
InstallerStatus FileListParser::SynthesizeCopyOp(const char* const* attributes) {
  // "from" and "input0" share a slot, so if both are given the later one wins.
  static const NameTable slotsByName{{"from", kFrom},
                                     {"input0", kFrom},
                                     {"to", kTo},
                                     {"size", kSize},
                                     {"type_and_creator", kTypeAndCreator},
                                     {"conflict", kConflict},
                                     {"uninstall", kUninstall}};
  // Made before the skip test, so an element in a skipped region still reports that it is
  // deprecated.
  InstallerStatus result = InstallerStatus::MakeWarning(FormatLocalizedString(
      "The <copy> and <extract> tags are deprecated. (Used on line %d of the installer file list.) "
      "{ContactTechSupport} (FileListParser::SynthesizeCopyOp)",
      int(CurrentLine())));
  if (ComparisonParser::IsSkipping() || DatasetParser::IsSkipping()) return result;

  std::vector<std::string> slots(kCopySlotCount);
  std::string unknown;
  if (!ReadDeprecatedSlots(slotsByName, attributes, slots, &unknown))
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Unrecognized attribute \"%s\". {ContactTechSupport} (FileListParser::SynthesizeCopyOp)", unknown.c_str()));

  AttributeList target;
  target.Add("type", "file");
  target.AddIfSet("conflict", slots[kConflict]);
  target.AddIfSet("uninstall", slots[kUninstall]);
  // An empty value adds no option; "abc" becomes "type_and_creator/abc".
  target.AddIfSet("options", slots[kTypeAndCreator].empty() ? "" : "type_and_creator/" + slots[kTypeAndCreator]);
  AttributeList repack;
  // A missing source or target name is not caught here; the attribute is simply left out of the
  // list.
  repack.AddIfSet("input0", slots[kFrom]);
  repack.AddIfSet("to", slots[kTo]);
  repack.AddIfSet("size", slots[kSize]);

  // The order matters, as the repack must lie between opening and closing the target. A failed
  // step does not stop the later ones; its status is merged into the result.
  result.Merge(CreateOp(OperationClass::OpenRepackTarget, target.Get()));
  result.Merge(CreateOp(OperationClass::Repack, repack.Get()));
  result.Merge(CreateOp(OperationClass::CloseRepackTarget, kNoAttributes));
  return result;
}

}  // namespace Corvanta::Installer
