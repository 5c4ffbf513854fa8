// The window mask, data-file preloading and the condition elements.
#include <memory>
#include <string>

#include "Corvanta/Frontend/Pages/HitMask.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "PageParser/InstallerPageParser.h"
#include "PageParser/PageNames.h"
#include "PageParser/ValueForms.h"

namespace Corvanta::Frontend {

using Installer::InstallerStatus;

namespace {

// Fills one HitMask, an attribute at a time: the parser in MaskElement picks the handler by
// attribute name. Only the image name goes through PageVisuals; the other values are read as
// written.
struct MaskRecord {
  HitMask& mask;
  InstallerStatus Image(const char* value) {
    const Internal::PageDataFile file = Internal::ResolvePageDataFile(Installer::PageVisuals.Expand(value), true);
    // A name that gives no path leaves the mask's image as it was; the status still tells the
    // caller why.
    if (!file.path.empty()) mask.SetImage(LoadImage(file.path.c_str()));
    return file.status;
  }
  InstallerStatus HitValue(const char* value) {
    // ReadHex and not ReadColour, so the top byte is not forced: "FF00FF" reads as 0x00FF00FF.
    mask.hitvalue = Internal::ReadHex(value);
    return InstallerStatus::OK;
  }
  InstallerStatus SysmenuPosition(const char* value) {
    Internal::ScanPair(value, mask.sysmenu_position);
    return InstallerStatus::OK;
  }
  // The four numbers are stored in the order written, and those missing at the end keep the value
  // the mask had.
  InstallerStatus IconRegion(const char* value) {
    (void)Internal::ScanCoordinates(value, mask.icon_region.data(), 4);
    return InstallerStatus::OK;
  }
  InstallerStatus TitlebarRegion(const char* value) {
    (void)Internal::ScanCoordinates(value, mask.titlebar_region.data(), 4);
    return InstallerStatus::OK;
  }
};

// Resolving with extract set to true is the whole effect of the element; no widget or page state
// changes.
struct PreloadRecord {
  std::string path;  // not needed yet: the file is unpacked now rather than when first used
  InstallerStatus File(const char* value) {
    Internal::PageDataFile file = Internal::ResolvePageDataFile(value, true);
    path = std::move(file.path);
    return file.status;
  }
};

// Serves both condition elements; the flag set by the calling method chooses which setter gets the
// name. Either way the condition becomes true, as the page has no value to give.
struct ConditionRecord {
  bool oneTime;
  InstallerStatus Name(const char* value) {
    if (oneTime)
      Installer::TheConditions.SetOneTimeCondition(value, true);
    else
      Installer::TheConditions.SetCondition(value, true);
    return InstallerStatus::OK;
  }
};

// One table for both elements, built on the first call and reused, since it holds no state of a
// record.
const Installer::AttributeParser<ConditionRecord>& ConditionParser() {
  static const Installer::AttributeParser<ConditionRecord> parser{{"name", &ConditionRecord::Name}};
  return parser;
}

}  // namespace

InstallerStatus InstallerPageParser::MaskElement(const char** attributes) {
  if (IsGated()) return InstallerStatus::OK;
  static const Installer::AttributeParser<MaskRecord> parser{
      {"image", &MaskRecord::Image},
      {"hitvalue", &MaskRecord::HitValue},
      {"sysmenu_position", &MaskRecord::SysmenuPosition},
      {"icon_region", &MaskRecord::IconRegion},
      {"titlebar_region", &MaskRecord::TitlebarRegion},
  };
  auto mask = std::make_unique<HitMask>();
  // The record only refers to the mask, so parsing has to end before the mask is moved to the UI.
  MaskRecord record{*mask};
  InstallerStatus result = parser.Parse(record, attributes);
  ui_.SetHitMask(std::move(mask));  // whatever the attributes said
  return result;
}

InstallerStatus InstallerPageParser::PreloadElement(const char** attributes) {
  // Acts wherever it stands, also inside a false branch.
  static const Installer::AttributeParser<PreloadRecord> parser{{"file", &PreloadRecord::File}};
  PreloadRecord record;
  return parser.Parse(record, attributes);
}

InstallerStatus InstallerPageParser::SetConditionElement(const char** attributes) {
  if (IsGated()) return InstallerStatus::OK;
  ConditionRecord record{false};
  return ConditionParser().Parse(record, attributes);
}

InstallerStatus InstallerPageParser::SetOneTimeConditionElement(const char** attributes) {
  if (IsGated()) return InstallerStatus::OK;
  ConditionRecord record{true};
  return ConditionParser().Parse(record, attributes);
}

// Runs the product detection again on the shared conditions; attributes are not looked at.
InstallerStatus InstallerPageParser::ConditionsResetElement(const char**) {
  if (IsGated()) return InstallerStatus::OK;
  Installer::DetectInstalledProduct(Installer::TheConditions);
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Frontend
