/*
 * Reduces three product flags to the single rule that ChooseInstallFolder hands to the path sheet.
 */
#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {
namespace {
bool ProductFlag(const char* reference) { return LeadingNumber(InstallerProductData.Expand(reference)) != 0; }
}  // namespace

int32_t GetFolderRule() {
  const bool newFolder = ProductFlag("{MustInstallInNewFolder}");
  // Tested first, so {MustInstallInExistingFolder} is not even read when this flag is set;
  // newFolder then only picks between the two results.
  if (ProductFlag("{CantInstallUnderRoDFolder}")) return newFolder ? kFolderNewAndNotInsideEarlier : kFolderNotInsideEarlier;
  if (ProductFlag("{MustInstallInExistingFolder}")) return kFolderMustExist;
  return newFolder ? kFolderMustNotExist : 0;
}

}  // namespace Corvanta::Installer
