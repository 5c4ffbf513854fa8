// The ground of the engine's tests: a recording bridge, the engine's services as start-up installs
// them, a user's install folder with one file, and a file list of fake operations whose "files"
// operation replaces old.txt and makes new.txt through the real conflict manager.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Corvanta/Installer/FileList/Test/FakeOperation.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/ScopedEnvironment.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer::Test {

using FileListTests::FakeOperation;
using FileListTests::Journal;
using FileListTests::Status;
using Tree = std::map<std::string, std::string>;  // name in the install folder -> contents

// Writes a file at an absolute path ('/' form), making its folders.
void Touch(const std::string& path, const std::string& contents);

class EngineFixture : public Corvanta::Test::TempDirTest {
 public:
  void SetUp() override;
  void TearDown() override;

  // Puts back what a test may have changed: engine, state, conditions, tables, options.
  static void ResetAll();

  // The install folder in the installer's '\' form, with its trailing '\'.
  std::string InstallFolder() const;
  // A path below the install folder, '\' form.
  std::string Key(const std::string& name) const;

  FakeOperation& AddOperation(const std::string& name);
  // The "files" operation: registers old.txt and new.txt in its conflict check and writes their
  // new contents under their temporary names in its execute step.
  FakeOperation& AddFilesOperation();
  // What an install request does before it starts the install thread: the conflict check and the
  // pre-creation.
  void Prepare();
  // The install thread, with this thread as the main thread, up to and including the
  // main-thread end of the attempt.
  void RunAttempt();

  // Runs the main thread's posts until the attempt's main-thread end has run (the install thread
  // was started by the code under test).
  void RunUntilAttemptEnds();

  // The install folder's files, the install log aside.
  Tree Files() const;
  static Tree OldFiles() { return {{"old.txt", "old bytes"}}; }
  static Tree NewFiles() { return {{"new.txt", "new new.txt"}, {"old.txt", "new old.txt"}}; }

  // Calls by name of the bridge.
  std::vector<Corvanta::Test::RecordingBridge::Call> CallsOf(const std::string& name) const {
    return bridge.Calls(name);
  }
  // The message boxes, each as heading and messages.
  struct Box {
    std::string heading;
    std::vector<std::string> messages;
  };
  std::vector<Box> Boxes() const;
  int FailureSounds() const;

  Corvanta::Test::RecordingBridge bridge;
  Corvanta::Test::FakeClock clock;
  std::optional<Corvanta::Test::FaultInjection> faults;
  Journal journal;
  std::string install;  // the install folder, '/' form without trailing '/'

 private:
  // The installer's temporary data folder goes inside the test's folder.
  std::optional<Corvanta::Test::ScopedEnvironment> tmpdir_;
};

}  // namespace Corvanta::Installer::Test
