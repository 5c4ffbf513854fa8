// A private world for the engine's tests: TMPDIR inside the test folder, a recording bridge, empty
// global tables, no options, no data-file map, no temporary data folder yet, nothing listed for
// deletion at exit, and archives packed on demand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Test/RecordingBridge.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer::Test {

// Archive member names ('\' form) and their contents.
using ArchiveFiles = std::vector<std::pair<std::string, std::string>>;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Packs a VRK archive at the absolute path (its folder must exist).
  static void PackArchive(const std::string& path, const ArchiveFiles& files);
  // The names of the recorded bridge calls, in order.
  std::vector<std::string> CallNames() const;

  Corvanta::Test::TempDir temp;
  Corvanta::Test::RecordingBridge bridge;

 private:
  std::string savedTmpdir_;
  bool hadTmpdir_ = false;
};

}  // namespace Corvanta::Installer::Test
