// Operations for tests: each records its calls ("name.Step") in a shared journal and returns the
// result its test set for the step, optionally running a hook inside the step.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Corvanta/Installer/FileList/FileOperation.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/State/Jobs.h"
#include "Corvanta/Installer/State/Progress.h"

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

  const std::string& Name() const { return name_; }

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

// Fake factories for every operation class, registered while the object lives (the previous ones
// are put back after). Each call is recorded in the journal as "Class(name=value,...)"; then the
// class's script decides: by default a FakeOperation named after the class is made (recording its
// steps in the same journal) with a success result.
class FakeFactories {
 public:
  struct Script {
    bool refusesAttributes = false;  // as a class that takes none: any attribute, no operation
    bool makesOperation = true;
    InstallerStatus result;  // returned when no attribute was refused
    std::function<void(FakeOperation&)> setUp;  // applied to each operation made
  };

  explicit FakeFactories(Journal& journal) : journal_(journal) {
    current_ = this;
    Install(std::make_index_sequence<kOperationClassCount>());
  }
  ~FakeFactories() {
    for (size_t index = 0; index < kOperationClassCount; ++index)
      (void)RegisterOperationFactory(OperationClass(index), previous_[index]);
    current_ = nullptr;
  }
  FakeFactories(const FakeFactories&) = delete;
  FakeFactories& operator=(const FakeFactories&) = delete;

  Script& For(OperationClass operationClass) { return scripts_[size_t(operationClass)]; }
  // The class has no factory until the object goes.
  void Unregister(OperationClass operationClass) { (void)RegisterOperationFactory(operationClass, nullptr); }

 private:
  template <size_t... Index>
  void Install(std::index_sequence<Index...>) {
    ((previous_[Index] = RegisterOperationFactory(OperationClass(Index), &Create<Index>)), ...);
  }

  template <size_t Index>
  static InstallerStatus Create(FileOperation** place, const char* const* attributes) {
    return current_->Make(OperationClass(Index), place, attributes);
  }

  InstallerStatus Make(OperationClass operationClass, FileOperation** place, const char* const* attributes) {
    std::string name = OperationClassName(operationClass);
    std::string call = name + "(";
    for (const char* const* attribute = attributes; attribute && attribute[0]; attribute += 2)
      call += std::string(attribute == attributes ? "" : ",") + attribute[0] + "=" + attribute[1];
    journal_.push_back(call + ")");
    const Script& script = scripts_[size_t(operationClass)];
    if (script.refusesAttributes && attributes && attributes[0])
      return InstallerStatus::MakeError(
          FormatLocalizedString("Unrecognized attribute. {ContactTechSupport} (%s::Create)", name.c_str()));
    if (script.makesOperation) {
      auto* operation = new FakeOperation(journal_, name);
      if (script.setUp) script.setUp(*operation);
      *place = operation;
    }
    return script.result;
  }

  static inline FakeFactories* current_ = nullptr;
  Journal& journal_;
  std::array<Script, kOperationClassCount> scripts_;
  std::array<FileOperationFactory, kOperationClassCount> previous_{};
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
