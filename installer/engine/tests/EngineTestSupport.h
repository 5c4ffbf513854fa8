// A private world for the engine's tests: TMPDIR, the home folder, the shared folder and the
// (fake) disc volumes inside the test folder, a recording bridge, empty global tables, no options,
// no data-file map, no temporary data folder yet, nothing listed for deletion at exit, and archives
// packed on demand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer::Test {

// Archive member names ('\' form) and their contents.
using ArchiveFiles = std::vector<std::pair<std::string, std::string>>;

class EngineTest : public ::testing::Test {
 public:
  // Empties the global symbol tables (start-up adds to some of them).
  static void ClearTables();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Packs a VRK archive at the absolute path (its folder must exist).
  static void PackArchive(const std::string& path, const ArchiveFiles& files);
  // The names of the recorded bridge calls, in order.
  std::vector<std::string> CallNames() const;

  Corvanta::Test::TempDir temp;
  Corvanta::Test::RecordingBridge bridge;
  std::string volumes;  // each folder made in it is a mounted disc of that name

 private:
  struct SavedVariable {
    const char* name;
    bool had;
    std::string value;
  };
  std::vector<SavedVariable> saved_;
};

}  // namespace Corvanta::Installer::Test
