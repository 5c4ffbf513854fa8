// Shared pieces of the data-file locator.
#pragma once
#include <string>

namespace Corvanta::Installer::Internal {

// "InstallCD\<ProductCode>" expanded through the symbols, "InstallCD" without a ProductCode.
std::string ProductInstallCDFolder();
// The folder's locale branch "<folder>\<LocCode>" of the product definitions, the folder itself
// without a LocCode.
std::string LocaleBranch(const std::string& folder);
// The folder's locale-independent branch "<folder>\Global".
std::string GlobalBranch(const std::string& folder);

}  // namespace Corvanta::Installer::Internal
