// Which UI archive to open, where it lies, and with which key.
#include <string>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {
namespace {

// Ends the opening without an archive and with no text to show, when no disc can be used.
const InstallerStatus kCancelled(InstallerStatus::kCancel, "", InstallerStatus::NoAction);

// The value of an optional product-data key; an empty text counts as absent.
bool OptionalValue(const char* key, const char* reference, std::string* value) {
  if (!InstallerProductData.HasSymbol(key)) return false;
  *value = InstallerProductData.Expand(reference);
  return !value->empty();
}

}  // namespace

InstallerStatus OpenUIDataArchives(VRKArchive& archive, int32_t selector, uint32_t flags) {
  std::string value;
  bool picked = selector == kUIArchiveMain      ? OptionalValue("MacOS_MainUIData", "{MacOS_MainUIData}", &value)
                : selector == kUIArchivePreload ? OptionalValue("MacOS_PreloadUIData", "{MacOS_PreloadUIData}", &value)
                                                : false;
  // A selector of neither kind, or an optional key that is absent or empty, falls back to the
  // shared key, which must exist.
  if (!picked) {
    if (!InstallerProductData.HasSymbol("MacOS_InstallerData"))
      return InstallerStatus::MakeError("Missing ProductData value: MacOS_InstallerData");
    value = InstallerProductData.Expand("{MacOS_InstallerData}");
  }

  std::string path;
  // A shared key that exists but is empty selects the internal archive; only a missing one is an
  // error.
  if (value.empty()) {
    path = Symbols.Expand("{InternalArchive}");
  } else {
    // Three fields split at colons: "Disc 1:VOL1:Data\UI.vrke" gives the title for the request,
    // the volume to look for and the path below it, so none of them can hold a colon itself.
    const std::string title = StringGetField(value.c_str(), ':', 0);
    const std::string volume = StringGetField(value.c_str(), ':', 1);
    const std::string relative = Symbols.Expand(StringGetField(value.c_str(), ':', 2).c_str());
    path = GetBootstrapPath() + relative;
    // The copy below the bootstrap folder comes first, then a volume found by name, then the
    // request for the disc; a web install stops before looking for one.
    if (IsMissingOrOnDisc(path.c_str())) {
      if (InstallerProductData.HasSymbol("Web_Install")) return kCancelled;
      std::string disc = FindVolumeByName(volume.c_str(), relative.c_str());
      if (disc.empty()) disc = InstallerRequestCD(volume.c_str(), relative.c_str(), title.c_str());
      if (disc.empty()) return kCancelled;
      path = PathToWindows(disc) + relative;
    }
  }

  const char* extension = String::GetExtension(path.c_str());
  if (extension && String::EqualNoCase(extension, "VRKE")) {
    // The key has to stay in a named local, since Open gets a pointer into its bytes.
    const std::string key = GetUIArchiveKey();
    return archive.Open(path.c_str(), reinterpret_cast<const uint8_t*>(key.data()), int32_t(key.size()),
                        kUIArchivePriority, flags);
  }
  return archive.Open(path.c_str(), kUIArchivePriority, flags);
}

}  // namespace Corvanta::Installer
