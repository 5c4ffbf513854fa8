// A private world for the data-file tests: TMPDIR, the launch folder and the bootstrap folder
// inside a test folder, empty symbol tables, no data-file map, and UI archives packed on demand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer::Test {

// The launch and bootstrap folder of the tests, and a disc that may be mounted.
class FakeStartup : public StartupService {
 public:
  std::string launch;  // slash form, trailing '/'
  std::string disc;    // what FindVolumeByName answers
  std::string GetLaunchDirectory() override { return launch; }
  std::string FindVolumeByName(const char*, const char*) override { return disc; }
};

// Answers every sheet with `answer` and counts what it was shown.
class FakePresenter : public SheetPresenter {
 public:
  int32_t answer = kFirstButton;
  int sheets = 0;
  int discRequests = 0;
  std::string lastMessage;
  std::string discAnswer;
  int32_t ShowErrorSheet(const std::vector<InstallerStatus>& results, const char*, const char*, const char*) override {
    ++sheets;
    lastMessage = results.empty() ? "" : results.front().message;
    return answer;
  }
};

// The user interface's disc request, answered as the presenter's script says.
class FakeDiscBridge : public Bridge {
 public:
  explicit FakeDiscBridge(FakePresenter& presenter) : presenter_(presenter) {}
  std::string RequestCD(const char*, const char*, const char*) override {
    ++presenter_.discRequests;
    return presenter_.discAnswer;
  }

 private:
  FakePresenter& presenter_;
};

using ArchiveFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

std::vector<uint8_t> Bytes(const std::string& text);
// Writes a file at an absolute path, making its folders.
void Touch(const std::string& path, const std::string& contents = "");

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Packs a UI archive into the launch folder; returns its path.
  std::string PackArchive(const std::string& fileName, const ArchiveFiles& files);
  // Makes the archive beside the installer the preload (or main) UI archive.
  void UsePreloadArchive(const std::string& fileName);
  void UseMainArchive(const std::string& fileName);
  // The temporary data folder in slash form, trailing '/'.
  std::string TempData();

  Corvanta::Test::TempDir temp;
  FakeStartup startup;
  FakePresenter presenter;
  FakeDiscBridge bridge{presenter};

 private:
  std::string savedTmpdir_;
  bool hadTmpdir_ = false;
};

}  // namespace Corvanta::Installer::Test
