// A fresh record and a fresh folder for each test of the conflict manager.
#pragma once
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {

// GoogleTest finds this overload through the enum's namespace and uses it in failure messages. The
// names must stay in the numeric order of the enum.
inline void PrintTo(ConflictManager::ObjectState state, std::ostream* out) {
  static const char* const kNames[] = {"Absent",         "DeletedFile", "NewFile",       "ReplacedFile",
                                       "FolderOverFile", "ExistingFile", "DeletedFolder", "NewFolder",
                                       "FileOverFolder", "ExistingFolder"};
  // A value past the table prints as a number: State(10) has no name among the ten and comes out
  // as "state 10".
  const auto index = static_cast<uint32_t>(state);
  *out << (index < std::size(kNames) ? kNames[index] : "state ") << (index < std::size(kNames) ? "" : std::to_string(index));
}
inline void PrintTo(ConflictManager::ObjectType type, std::ostream* out) {
  static const char* const kNames[] = {"None", "File", "Folder"};
  *out << kNames[static_cast<uint32_t>(type) % 3];
}

class ConflictManagerTest : public Test::TempDirTest {
 protected:
  using State = ConflictManager::ObjectState;
  using Type = ConflictManager::ObjectType;

  // The tests share the manager that Get() returns, so records are dropped on both sides of a test
  // and none leaks into the next.
  void SetUp() override { manager.Reset(); }
  void TearDown() override { manager.Reset(); }

  // The key of a path below the test folder ("" is the folder itself).
  std::string Key(const std::string& relative) const {
    return PathToWindows(relative.empty() ? temp.Path() : temp.Join(relative));
  }
  // Creates the record when it is missing; use Recorded to ask without creating.
  ConflictManager::Object& Record(const std::string& relative, uint32_t pass = 0) {
    return manager.FindOrCreateObject(pass, Key(relative)).second;
  }
  // Record runs first and extends the entries up to the pass, so the index is in range.
  ConflictManager::PassEntry& Entry(const std::string& relative, uint32_t pass) { return Record(relative, pass).passes[pass]; }
  bool Recorded(const std::string& relative) { return manager.GetObjects().count(Key(relative)) != 0; }

  ConflictManager& manager = ConflictManager::Get();
};

}  // namespace Corvanta::Installer
