// Operations for tests: each records its calls ("name.Step") in a shared journal and returns the
// result its test set for the step, optionally running a hook inside the step.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Corvanta/Installer/Engine.h"
#include "Corvanta/Installer/FileOperation.h"
#include "Corvanta/Installer/FileOperationList.h"
#include "Corvanta/Installer/InstallLog.h"
#include "Corvanta/Installer/InstallerState.h"
#include "Corvanta/Installer/Jobs.h"
#include "Corvanta/Installer/Options.h"
#include "Corvanta/Installer/Progress.h"

namespace FileListTests {

using namespace Corvanta::Installer;

using Journal = std::vector<std::string>;

class FakeOperation : public FileOperation {
 public:
  FakeOperation(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
  ~FakeOperation() override { journal_.push_back(name_ + ".Deleted"); }

  // The result and the hook of one step ("Validate", "Execute", ...).
  FakeOperation& Returns(const std::string& step, InstallerStatus result) {
    results_[step] = std::move(result);
    return *this;
  }
  FakeOperation& During(const std::string& step, std::function<void()> hook) {
    hooks_[step] = std::move(hook);
    return *this;
  }
  FakeOperation& WithRawWeight(float weight, int64_t bytes = 0) {
    rawWeight_ = weight;
    rawBytes_ = bytes;
    return *this;
  }
  FakeOperation& WithFlags(uint32_t flags) {
    flags_ = flags;
    return *this;
  }

  InstallerStatus Validate() override { return Step("Validate"); }
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override {
    weight_ = rawWeight_;
    diskSpace_ = rawBytes_;
    return Step("Calculate");
  }
  InstallerStatus ConflictCheck() override { return Step("ConflictCheck"); }
  InstallerStatus Preflight() override { return Step("Preflight"); }
  void BeginProgress(bool* started) override {
    journal_.push_back(name_ + ".BeginProgress");
    FileOperation::BeginProgress(started);
    frameAtStep_ = GetProgressStack().GetTopFrame();
  }
  InstallerStatus Execute() override { return Step("Execute"); }
  InstallerStatus Postflight() override { return Step("Postflight"); }
  uint32_t GetFlags() override { return flags_; }

  // The top progress frame right after the last BeginProgress.
  ProgressFrame frameAtStep_{-1.0f, -1.0f};

 private:
  InstallerStatus Step(const std::string& step) {
    journal_.push_back(name_ + "." + step);
    if (auto hook = hooks_.find(step); hook != hooks_.end()) hook->second();
    auto result = results_.find(step);
    return result == results_.end() ? InstallerStatus::OK : result->second;
  }

  Journal& journal_;
  std::string name_;
  std::map<std::string, InstallerStatus> results_;
  std::map<std::string, std::function<void()>> hooks_;
  float rawWeight_ = 0.0f;
  int64_t rawBytes_ = 0;
  uint32_t flags_ = 0;
};

// A status as a queued job reports it, picked up by the next wait for the jobs.
inline void QueueJobStatus(const InstallerStatus& status) { GetInstallerJobController().GetStatusQueue().Push(status); }

inline InstallerStatus Status(int32_t level, const std::string& text) {
  return InstallerStatus(level, text, InstallerStatus::NoAction);
}

// Each test starts from a reset engine, installer state, progress and log, no options.
class PhaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }

  static void ResetAll() {
    GetInstallerEngine().ClearStatusQueue();
    GetInstallerEngine().Reset();
    GetInstallerEngine().SetPastPointOfNoReturn(false);
    (void)InstallerSetOption("", kOptionCancelAt);
  }

  FakeOperation& Add(const std::string& name) {
    auto* operation = new FakeOperation(journal, name);
    list.Add(operation);
    return *operation;
  }

  // The install log's lines of this run, as the file would hold them.
  static std::string LogText() {
    // CTest runs the tests as parallel processes: each writes its own file.
    std::string path = ::testing::TempDir() + "filelist-phase-log-" + std::to_string(getpid()) + ".html";
    EXPECT_EQ(GetInstallLog().WriteInstallLog(path).level, InstallerStatus::kSuccess);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
  }

  Journal journal;
  FileOperationList list;
  std::vector<InstallerStatus> collected;
};

}  // namespace FileListTests
