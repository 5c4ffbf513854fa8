#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "FileListParser/FileListParserInternal.h"

namespace Corvanta::Installer {
namespace {
thread_local unsigned t_tagLine = 0;
}  // namespace

unsigned FileListParser::GetLineOfCurrentTag() { return t_tagLine; }

InstallerStatus FileListParser::CreateOp(OperationClass operationClass, const char* const* attributes) {
  if (ComparisonParser::IsSkipping() || DatasetParser::IsSkipping()) return InstallerStatus::OK;
  FileOperationFactory factory = GetOperationFactory(operationClass);
  // Unregistered between the tag's check and now.
  if (!factory) return UnrecognizedAttribute(element_);
  FileOperation* made = nullptr;
  const unsigned outerLine = t_tagLine;
  t_tagLine = CurrentLine();
  InstallerStatus result = factory(&made, attributes ? attributes : kNoAttributes);
  t_tagLine = outerLine;
  // A class that takes attributes hands out its operation also with a failed attribute; the list
  // owns it from here.
  if (made) {
    list_.Add(made);
  } else if (result.level <= InstallerStatus::kMessage) {
    result = InstallerStatus::MakeError(FormatLocalizedString(
        "Unknown XML parse error on line %u. {ContactTechSupport} (FileListParser::CreateOp)", CurrentLine()));
  }
  return result;
}

// Neither class takes attributes, so an <install> with any makes neither and reports OpenPass's
// error, the later of two equal ones.
InstallerStatus FileListParser::OpenInstall(const char* const* attributes) {
  InstallerStatus result;
  result.Merge(CreateOp(OperationClass::BeginInstall, attributes));
  result.Merge(CreateOp(OperationClass::OpenPass, attributes));
  return result;
}

// Only data ever set "Win32"; without it uninstall data come from explicit elements alone.
InstallerStatus FileListParser::CloseInstall(const char* const* /*attributes*/) {
  static const char* const kUninstallLocation[] = {"location", "uninstall", nullptr};
  static const char* const kUninstallData[] = {"path", "Uninstall.xml", nullptr};
  InstallerStatus result;
  if (TheConditions.IsSet("Win32")) {
    result.Merge(CreateOp(OperationClass::OpenTargetPath, kUninstallLocation));
    result.Merge(CreateOp(InstallerProductData.HasSymbol("BaseUninstallRegistryKey")
                              ? OperationClass::UpdateUninstallData
                              : OperationClass::CreateUninstallData,
                          kUninstallData));
    result.Merge(CreateOp(OperationClass::CloseTargetPath, kNoAttributes));
  }
  result.Merge(CreateOp(OperationClass::FinishInstall, kNoAttributes));
  return result;
}

}  // namespace Corvanta::Installer
