/*
 * Keeps the engine's process-wide state from leaking between tests. SetUp saves the environment
 * variables, points them into the test's folder, resets the global state and then sets the
 * recording bridge. TearDown goes the other way: the bridge goes first, then the state is reset
 * while the variables still point into the test's folder, and the old values come back last. Tests
 * on this base fill the emptied tables and pack their archives after SetUp has run.
 */
#include "EngineTestSupport.h"

#include <cstdlib>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Error.h"
#include "Corvanta/Installer/Engine/Test/DataUnpackingTesting.h"
#include "Corvanta/Installer/Engine/Test/ReplacementTesting.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/DataFilesTesting.h"
#include "Corvanta/Installer/Foundation/Test/OptionsTesting.h"
#include "Corvanta/Installer/Foundation/Test/ServicesTesting.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Network/Test/ReportTesting.h"

namespace Corvanta::Installer::Test {
namespace {

// Runs before and after each test, so it must work both on what an earlier test left and on a
// state that is already empty.
void ResetWorld() {
  EngineTest::ClearTables();
  Testing::ResetOptions();
  Testing::ResetServices();
  Testing::ForgetTempDataFolder();
  Testing::ResetUIDataUnpack();
  DataFileMap::Destroy();
  ResetBootstrapValues();
  GetInstallerState().SetLaunchOnShutdown(nullptr);
  Testing::ResetReplacementState();
  Report::Testing::ResetReport();  // start-up records values, shutdown sends them
  GetInstallerEngine().AttachAgentLink(nullptr, false);
  Error::SetRecordsEnabled(1);
  // Whatever a test listed lies in its own folder.
  InstallerProcessDeleteAtExitList();
}

}  // namespace

void EngineTest::ClearTables() {
  for (SymbolTable* table : std::initializer_list<SymbolTable*>{&Symbols, &InstallerLocalization, &PageLocalization,
                                                                 &PageVisuals, &InstallerProductData, &InstallerProductDefs})
    table->Clear();
}

void EngineTest::SetUp() {
  volumes = temp.MakeFolder("volumes");
  const std::pair<const char*, std::string> variables[] = {
      {"TMPDIR", temp.MakeFolder("tmp")},
      {"CORVANTA_HOME", temp.MakeFolder("home")},
      {"CORVANTA_SHARED_DIR", temp.MakeFolder("shared")},
      {"CORVANTA_VOLUMES_DIR", volumes},
  };
  for (const auto& [name, value] : variables) {
    const char* old = std::getenv(name);
    // An unset variable and an empty one are different things, so "had" is kept beside the value;
    // TearDown unsets the first and sets the second to "" again.
    saved_.push_back({name, old != nullptr, old ? old : ""});
    setenv(name, value.c_str(), 1);
  }
  ResetWorld();
  SetBridge(&bridge);
}

void EngineTest::TearDown() {
  SetBridge(nullptr);
  // This also deletes the files listed for deletion at exit, so it has to come before the
  // variables lead back to the user's real folders.
  ResetWorld();
  for (const SavedVariable& variable : saved_) {
    if (variable.had)
      setenv(variable.name, variable.value.c_str(), 1);
    else
      unsetenv(variable.name);
  }
}

void EngineTest::PackArchive(const std::string& path, const ArchiveFiles& files) {
  namespace Pack = Corvanta::ArchiveTools::VrkPack;
  Pack::Settings settings;
  ArchiveHandle archive = 0;
  std::string error;
  ASSERT_TRUE(Pack::CreateArchive(path, settings, &archive, &error)) << error;
  // A failed file is only noted and the loop goes on, so that CloseArchive is still reached. An
  // ASSERT here would return with the archive open.
  for (const auto& [name, contents] : files)
    EXPECT_TRUE(Pack::AddBytes(archive, name, reinterpret_cast<const uint8_t*>(contents.data()), contents.size(),
                               settings, &error))
        << error;
  ASSERT_TRUE(Pack::CloseArchive(archive, path, &error)) << error;
}

std::vector<std::string> EngineTest::CallNames() const {
  std::vector<std::string> names;
  for (const auto& call : bridge.Calls()) names.push_back(call.name);
  return names;
}

}  // namespace Corvanta::Installer::Test
