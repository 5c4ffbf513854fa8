// The whole element table through the real classes: what each element of the file list becomes
// once the operations are registered at start-up.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Operations/Archives.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/OperationServices.h"
#include "Corvanta/Installer/Repack/RepackServices.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallProgress.h"

namespace Corvanta::Installer {
namespace {

// Runs file-list documents through the real parser and registered factories, then looks at the
// dynamic type of each operation produced. The registrations live outside the fixture object, so
// each test sets them up afresh and clears hooks afterwards, keeping one test's services from
// reaching the next.
class ElementTable : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallOperationServices();
    InstallRepackServices();
  }
  // Passing nullptr takes back the hooks and factories, and the conflict manager is reset because
  // Get() hands out a shared object that outlives the test.
  void TearDown() override {
    SetEngineHooks(nullptr);
    SetConflictRegistration(nullptr);
    SetOneTimeConditionSetter(nullptr);
    ConflictManager::Get().Reset();
    SetRepackTargetFactory(nullptr);
    (void)RegisterOperationFactory(OperationClass::Repack, nullptr);
  }

  // The class names of the operations the document becomes, without the namespace.
  static std::vector<std::string> Classes(const std::string& document) {
    // The load status is discarded: callers judge a document only by the operations that end up in
    // the list, in list order.
    FileOperationList list;
    (void)FileListParser::LoadFromMemory(document.data(), document.size(), list);
    std::vector<std::string> names;
    for (size_t i = 0; i < list.GetCount(); ++i) {
      // Binding a reference matters: typeid on the object yields its dynamic class, whereas typeid
      // on the pointer would yield just the pointer's static type.
      FileOperation& operation = *list.GetOperation(i);
      int status = 0;
      // With a null output buffer the demangler allocates the result with malloc, so this code
      // owns it and must release it with free, not delete.
      char* demangled = abi::__cxa_demangle(typeid(operation).name(), nullptr, nullptr, &status);
      // Copies the text into a string before the buffer is freed; if demangling fails, the mangled
      // name is used instead.
      std::string name = status == 0 && demangled ? demangled : typeid(operation).name();
      std::free(demangled);
      // Keeps what follows the last "::", so "Corvanta::Installer::OpenPass" is cut at 19 + 2 = 21
      // and gives "OpenPass".
      names.push_back(name.substr(name.rfind("::") + 2));
    }
    return names;
  }
};

TEST_F(ElementTable, EveryClassHasItsFactory) {
  // The cast relies on the enumerators running from 0 to kOperationClassCount - 1 without gaps.
  // EXPECT rather than ASSERT lets one run report every class lacking a factory.
  for (size_t i = 0; i < kOperationClassCount; ++i) {
    const OperationClass operationClass = OperationClass(i);
    SCOPED_TRACE(OperationClassName(operationClass));
    EXPECT_NE(GetOperationFactory(operationClass), nullptr);
  }
}

// Vector equality checks count and order as well as names, so an opening operation must precede
// its closing one.
TEST_F(ElementTable, EachElementBecomesItsOperations) {
  using Names = std::vector<std::string>;
  struct Row {
    const char* element;
    Names classes;
  } rows[] = {
      {"install", {"BeginInstall", "OpenPass", "FinishInstall"}},
      {"multipass_install", {"BeginInstall", "FinishInstall"}},
      {"pass", {"OpenPass"}},
      {"disc", {"RequestCD", "CloseCD"}},
      {"base", {"OpenBasePath", "CloseBasePath"}},
      {"target", {"OpenTargetPath", "CloseTargetPath"}},
      {"source", {"OpenSourcePath", "CloseSourcePath"}},
      {"archive", {"OpenArchive", "CloseArchive"}},
      {"repack_into", {"OpenRepackTarget", "CloseRepackTarget"}},
      {"nonfatal", {"BeginNonfatal", "EndNonfatal"}},
      {"create_shortcut", {"CreateShortcut"}},
      {"registry_key", {"CreateRegistryKey"}},
      {"remove_registry_key", {"RemoveRegistryKey"}},
      {"install_directx", {"InstallDirectX"}},
      {"add_remove_programs", {"CreateAddRemoveProgramsEntry"}},
      {"update_add_remove_programs_version", {"UpdateAddRemoveProgramsVersion"}},
      {"must_exist", {"MustExist"}},
      {"create_folder", {"CreateFolder"}},
      {"delete", {"DeleteFile"}},
      {"flunk", {"Flunk"}},
      {"warn", {"Warn"}},
      {"log", {"Log"}},
      {"progress", {"ProgressMessage"}},
      {"launch_on_shutdown", {"LaunchOnShutdown"}},
      {"pad_install_size", {"PadInstallSize"}},
      {"create_uninstall_data", {"CreateUninstallData"}},
      {"update_uninstall_data", {"UpdateUninstallData"}},
      {"register_games_explorer", {"RegisterInGamesExplorer"}},
      {"play_task", {"GamesExplorerPlayTask"}},
      {"support_task", {"GamesExplorerSupportTask"}},
      {"windows_firewall_add_app", {"WindowsFirewallAddApp"}},
      {"register_file_association", {"RegisterFileAssociation"}},
      {"repack", {"Repack"}},
      {"copy", {"OpenRepackTarget", "Repack", "CloseRepackTarget"}},
      {"extract", {"OpenRepackTarget", "Repack", "CloseRepackTarget"}},
      {"move", {"DeleteFile", "OpenRepackTarget", "Repack", "CloseRepackTarget"}},
      {"preallocate", {}},  // parser state only
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.element);
    // Each element is parsed alone, without attributes or children: "disc" becomes "<disc/>" and
    // must give RequestCD, then CloseCD.
    EXPECT_EQ(Classes(std::string("<") + row.element + "/>"), row.classes);
  }
}

}  // namespace
}  // namespace Corvanta::Installer
