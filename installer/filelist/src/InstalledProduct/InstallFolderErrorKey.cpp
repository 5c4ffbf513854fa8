// The message shown beside the folder field for a folder-check code.
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

// Takes the codes of ValidateInstallFolder and returns the formatted text for the one key that
// belongs to the code, not the key itself.
std::string InstallFolderErrorKey(int32_t code) {
  switch (code) {
    case kFolderInvalidCharacters:
      return FormatLocalizedString("{Win32_InvalidDirectory}");
    case kFolderNotEnoughSpace:
      return FormatLocalizedString("{Win32_NotEnoughSpace}");
    case kFolderDoesNotExist:
      return FormatLocalizedString("{Win32_DirectoryDoesNotExist}");
    case kFolderExists:
      return FormatLocalizedString("{Win32_DirectoryExists}");
    case kFolderInsideEarlier:
      return FormatLocalizedString("{CantInstallUnderRoDFolder}");
    case kFolderNotWritable:
      return FormatLocalizedString("{CannotWriteToDestination}");
    // kFolderUsable and any code without a case give an empty text, so a caller can take empty as
    // nothing to show.
    default:
      return "";
  }
}

}  // namespace Corvanta::Installer
