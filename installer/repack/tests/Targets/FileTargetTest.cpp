/*
 * Tests the target that writes install entries as plain files, by driving its calls against a
 * temporary folder and reading the results back from disk. The basic tests prepare an empty file,
 * then go through Open, Write and Close or Discard. The record tests put the conflict manager
 * around that path: ConflictCheck lists the names, CreateAllObjects runs before the opens, and
 * ResolveConflicts with EndCommit, or UncreateAllObjects, finishes. Other cases cover names that
 * leave the target folder, Finder codes, the bundle's date and the wait for a running program.
 * Installer state, conflict manager and program probe are reached through global access, so
 * fixtures and tests set them up for themselves.
 */
#include "Corvanta/Installer/Repack/FileTarget.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Lock.h"
#include "Corvanta/Platform/FinderInfo.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Targets/TargetFixture.h"

namespace Corvanta::Installer {
namespace {

class FileTargetTest : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    target = FileTarget::Create(resolution, &uninstall, "");
  }
  void TearDown() override {
    // The release is checked here, so a test also fails when its target cannot be released cleanly
    // after the test's own steps.
    EXPECT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
    // The probe is set through a static function and would otherwise stay in place for the tests
    // that follow.
    FileTarget::SetRunningProgramProbe(nullptr);
    TargetTest::TearDown();
  }
  // The empty file the conflict manager would have made.
  std::string Prepared(const std::string& name) { return temp.WriteFile(name, ""); }

  FileTarget* target = nullptr;
};

TEST_F(FileTargetTest, WritesTheFileAndCountsWholeBlocks) {
  const std::string path = Prepared("Game.dat");
  RepackTarget::OpenResult opened = target->Open("Game.dat", "In.dat", 5000, "", 0);
  ASSERT_EQ(opened.status.level, InstallerStatus::kSuccess) << opened.status.message;
  const std::string data(5000, 'x');
  EXPECT_EQ(target->Write(opened.handle, data.data(), 3000, 0).level, InstallerStatus::kSuccess);
  // The last argument is the offset in the file, so the second piece starts at 3000, where the
  // first one ended.
  EXPECT_EQ(target->Write(opened.handle, data.data() + 3000, 2000, 3000).level, InstallerStatus::kSuccess);
  EXPECT_EQ(target->Close(opened.handle).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(path), data);
  // Space is counted in blocks of 4096 bytes: 5000 bytes need two of them, which makes 8192.
  EXPECT_EQ(Consumed(), 8192u);

  // A second entry without data counts nothing more.
  Prepared("Empty.dat");
  // An entry without data may come with null for both its source name and its options.
  opened = target->Open("Empty.dat", nullptr, 0, nullptr, 0);
  ASSERT_EQ(opened.status.level, InstallerStatus::kSuccess);
  EXPECT_EQ(target->Close(opened.handle).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Consumed(), 8192u);
}

// Several writers at once, each with its own open file: every file gets exactly its own bytes,
// a file discarded meanwhile is left empty, and the consumed space counts the closed files only.
TEST_F(FileTargetTest, WritersOfDifferentFilesRunAtOnce) {
  constexpr int kFiles = 8;
  constexpr uint32_t kSize = 200000;  // above the writeback threshold
  std::vector<std::string> paths;
  std::vector<RepackTarget::OpenResult> opened;
  // The main thread does every open before a writer starts, so the vector no longer grows while
  // the threads read their handles from it.
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(Prepared("File" + std::to_string(i) + ".dat"));
    opened.push_back(target->Open(("File" + std::to_string(i) + ".dat").c_str(), "In.dat", kSize, "", 0));
    ASSERT_EQ(opened.back().status.level, InstallerStatus::kSuccess) << opened.back().status.message;
  }
  std::vector<std::thread> writers;
  // Sized in advance, so each thread stores into an element of its own and needs no lock.
  std::vector<InstallerStatus> results(kFiles);
  for (int i = 0; i < kFiles; ++i)
    writers.emplace_back([&, i] {
      const std::string data(kSize, char('a' + i));
      InstallerStatus status;
      // Twenty writes of 10000 bytes make up the 200000; the loop counter serves as position in
      // the data and as offset in the file.
      for (uint32_t at = 0; at < kSize && status.level < InstallerStatus::kWarning; at += 10000)
        status = target->Write(opened[i].handle, data.data() + at, 10000, at);
      // File 3 is discarded while other writers may still be busy, which shows that a discard
      // touches no other file.
      results[i] = i == 3 ? target->Discard(opened[i].handle) : target->Close(opened[i].handle);
    });
  for (std::thread& writer : writers) writer.join();
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(results[i].level, InstallerStatus::kSuccess) << results[i].message;
    EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(paths[i]), i == 3 ? std::string() : std::string(kSize, char('a' + i)));
  }
  // Rounding 200000 up to whole blocks gives 49 * 4096 = 200704, and seven closed files make
  // 1404928. The discarded file adds nothing.
  EXPECT_EQ(Consumed(), uint64_t(kFiles - 1) * ((kSize + 4095) & ~4095u));
}

TEST_F(FileTargetTest, DiscardLeavesAnEmptyFile) {
  const std::string path = temp.WriteFile("Game.dat", "old contents");
  RepackTarget::OpenResult opened = target->Open("Game.dat", "", 3, "", 0);
  ASSERT_EQ(opened.status.level, InstallerStatus::kSuccess);
  EXPECT_EQ(target->Write(opened.handle, "new", 3, 0).level, InstallerStatus::kSuccess);
  EXPECT_EQ(target->Discard(opened.handle).level, InstallerStatus::kSuccess);
  // Neither the old contents nor the three new bytes survive; a discard does not bring back what
  // the file held before the open.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(path), "");
}

// An install folder whose new files the conflict record leaves to the target, at pass 1.
class FileTargetRecordTest : public FileTargetTest {
 protected:
  void SetUp() override {
    FileTargetTest::SetUp();
    temp.MakeFolder("install");
    GetInstallerState().installFolder = PathToWindows(temp.Join("install"));
    // The trailing backslash is needed because Temporary appends the entry's name directly to this
    // path.
    GetInstallerState().targetPath = GetInstallerState().installFolder + "\\";
    // Temporary asks the conflict manager about pass 1 as well, so the two numbers have to agree.
    GetInstallerState().passNumber = 1;
  }
  void TearDown() override {
    // The installer state outlives the fixture, and the folder set here lies in this test's
    // temporary folder.
    GetInstallerState().installFolder.clear();
    FileTargetTest::TearDown();
  }
  // The entry's temporary file ('/' form), and whether its writer is still to make it.
  std::string Temporary(const std::string& name, bool* make) const {
    const std::string path = GetInstallerState().targetPath + name;
    // The '/' form is what the file checks and the recorded open paths are compared with.
    return PathToPosix(ConflictManager::Get().GetFileToWrite(1, path.c_str(), make));
  }
  // The conflict manager's commit and rollback calls take this list, and the tests look through it
  // afterwards for warnings.
  std::vector<InstallerStatus> results;
};

// Every open of a file that may create it, by its path.
struct OpenCounts {
  // The hook runs on whichever thread opens a file, so the writers may count at the same time.
  Lock::Mutex mutex;
  std::map<std::string, int> byPath GUARDED_BY(mutex);
  // A static function, since the hook is a plain function pointer; the counts come back through
  // the context pointer.
  static void Count(Corvanta::Test::FileFault, const File::Request* request, void* context) {
    auto* counts = static_cast<OpenCounts*>(context);
    Lock::ScopedLock hold(counts->mutex);
    // A request without a path is passed over, because a null pointer cannot become a map key.
    if (request->op == File::kOpOpen && request->path) ++counts->byPath[request->path];
  }
};

// The pre-creation makes none of the target's files; each is made by its open, exclusively, on
// the writer's thread, and written through that one descriptor; an entry without bytes ends as an
// empty file.
TEST_F(FileTargetRecordTest, MakesEachFileLeftToItOnceAtItsOpen) {
  // One entry replaces a file that is already installed, while the other two are new, so both ways
  // through the commit are covered.
  temp.WriteFile("install/Old.dat", "the user's");
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"New.dat", std::string(5000, 'n')}, {"Empty.dat", ""}, {"Old.dat", "the install's"}};
  for (const auto& [name, bytes] : entries)
    ASSERT_LT(target->ConflictCheck(name.c_str()).level, InstallerStatus::kError) << name;
  ConflictManager& manager = ConflictManager::Get();
  // Declared before the fault injection and so destroyed after it, which keeps the hook's context
  // valid for as long as the hook can be called.
  OpenCounts opens;
  Corvanta::Test::FaultInjection faults;
  // Set before CreateAllObjects, so that an open made by the pre-creation would be counted too and
  // push the number above one.
  faults.SetHook(OpenCounts::Count, &opens);
  ASSERT_TRUE(manager.CreateAllObjects(results));
  std::vector<std::string> temporaries;
  for (const auto& [name, bytes] : entries) {
    // After the pre-creation the manager must still ask the writer to make the file, and nothing
    // may exist yet at the temporary name.
    bool make = false;
    temporaries.push_back(Temporary(name, &make));
    EXPECT_TRUE(make) << name;
    EXPECT_FALSE(Corvanta::Test::TempDir::Exists(temporaries.back())) << temporaries.back();
  }

  std::vector<InstallerStatus> written(entries.size());
  std::vector<std::thread> writers;
  for (size_t i = 0; i < entries.size(); ++i)
    writers.emplace_back([&, i] {
      const std::string& bytes = entries[i].second;
      RepackTarget::OpenResult opened = target->Open(entries[i].first.c_str(), "In.dat", uint32_t(bytes.size()), "", 0);
      written[i] = opened.status;
      if (opened.status.level >= InstallerStatus::kWarning) return;
      // The empty entry goes straight from open to close, so the open alone has to create its
      // file.
      if (!bytes.empty()) written[i] = target->Write(opened.handle, bytes.data(), uint32_t(bytes.size()), 0);
      // The close result is merged into the earlier status rather than assigned over it, so that a
      // failed write still counts.
      written[i].Merge(target->Close(opened.handle));
    });
  // The writers have to be finished before the conflicts are resolved, since that step and
  // EndCommit bring the written bytes to their final names.
  for (std::thread& writer : writers) writer.join();
  for (const InstallerStatus& status : written) EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  ASSERT_TRUE(manager.ResolveConflicts(results));
  manager.EndCommit(results);
  faults.SetHook(nullptr, nullptr);
  {
    Lock::ScopedLock hold(opens.mutex);
    // Looking up a path that was never opened gives 0, so a file that was skipped fails here just
    // as one opened twice does.
    for (const std::string& temporary : temporaries)
      EXPECT_EQ(opens.byPath[temporary], 1) << temporary << " is opened once";
  }
  for (const InstallerStatus& result : results) EXPECT_LT(result.level, InstallerStatus::kWarning) << result.message;
  for (const auto& [name, bytes] : entries)
    EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("install/" + name)), bytes) << name;
}

// What took the name of a file left to the target after the record listed it is never opened,
// truncated or written.
TEST_F(FileTargetRecordTest, RefusesAFileThatSomethingElseMadeAtItsName) {
  ASSERT_LT(target->ConflictCheck("New.dat").level, InstallerStatus::kError);
  ASSERT_TRUE(ConflictManager::Get().CreateAllObjects(results));
  bool make = false;
  const std::string temporary = Temporary("New.dat", &make);
  ASSERT_TRUE(make);
  // WriteFile takes a name relative to the temporary folder, so the folder's path and the slash
  // after it are cut off.
  temp.WriteFile(temporary.substr(temp.Path().size() + 1), "someone else's");
  RepackTarget::OpenResult opened = target->Open("New.dat", "In.dat", 3, "", 0);
  EXPECT_EQ(opened.status.level, InstallerStatus::kError);
  EXPECT_NE(opened.status.message.find(temporary), std::string::npos) << opened.status.message;
  // The rollback runs before the contents are compared, so it too must leave the foreign file
  // alone.
  ConflictManager::Get().UncreateAllObjects(results);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temporary), "someone else's");
}

// A file that could not be made, or whose write or close failed, is discarded as the write job
// does; the install's rollback then leaves nothing of it, nor the creation record.
class FileTargetFailureTest : public FileTargetRecordTest,
                              public ::testing::WithParamInterface<Corvanta::Test::FileFault> {};

TEST_P(FileTargetFailureTest, LeavesNothingAfterTheRollback) {
  ASSERT_LT(target->ConflictCheck("New.dat").level, InstallerStatus::kError);
  ASSERT_TRUE(ConflictManager::Get().CreateAllObjects(results));
  {
    // The fault lives only in this block: the pre-creation before it and the rollback after it run
    // undisturbed.
    Corvanta::Test::FaultInjection faults;
    faults.FailNth(GetParam(), 1);
    RepackTarget::OpenResult opened = target->Open("New.dat", "In.dat", 3, "", 0);
    InstallerStatus status = opened.status;
    // The create fault ends at the open, the write fault leads to a discard, and the close fault
    // shows up in the last call. In all three cases the status must reach at least a warning.
    if (status.level < InstallerStatus::kWarning) {
      status = target->Write(opened.handle, "new", 3, 0);
      if (status.level < InstallerStatus::kWarning)
        status = target->Close(opened.handle);
      else
        status.Merge(target->Discard(opened.handle));
    }
    EXPECT_GE(status.level, InstallerStatus::kWarning) << "the fault reached the file";
    EXPECT_EQ(faults.Injected(), 1u);
  }
  ConflictManager::Get().UncreateAllObjects(results);
  for (const InstallerStatus& result : results) EXPECT_LT(result.level, InstallerStatus::kWarning) << result.message;
  std::vector<std::string> left;
  // The walk covers the whole temporary folder, so a leftover temporary file or creation record
  // would appear as an extra element beside the install folder made in SetUp.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.Path()))
    left.push_back(entry.path().string().substr(temp.Path().size() + 1));
  EXPECT_EQ(left, std::vector<std::string>{"install"});
}

INSTANTIATE_TEST_SUITE_P(Faults, FileTargetFailureTest,
                         ::testing::Values(Corvanta::Test::FileFault::kCreate, Corvanta::Test::FileFault::kWrite,
                                           Corvanta::Test::FileFault::kClose),
                         [](const ::testing::TestParamInfo<Corvanta::Test::FileFault>& info) {
                           // Test names within a suite must be unique, so another fault in the
                           // list above needs a case of its own; the default would name it Close a
                           // second time.
                           switch (info.param) {
                             case Corvanta::Test::FileFault::kCreate: return std::string("Create");
                             case Corvanta::Test::FileFault::kWrite: return std::string("Write");
                             default: return std::string("Close");
                           }
                         });

TEST_F(FileTargetTest, EntryNamesStayInsideTheTargetFolder) {
  ::mkdir(temp.Join("Game").c_str(), 0755);
  // The target folder moves one level down, so that a file outside it can still lie within the
  // test's own temporary folder.
  GetInstallerState().targetPath = PathToWindows(temp.Join("Game")) + "\\";
  const std::string outside = temp.WriteFile("Outside.txt", "keep");
  // Both names end one level above the target: the first directly, the second by entering Data and
  // going up twice. Between them they use both kinds of separator.
  for (const char* name : {"..\\Outside.txt", "Data/../../Outside.txt"}) {
    SCOPED_TRACE(name);
    RepackTarget::OpenResult opened = target->Open(name, "", 4, "", 0);
    EXPECT_EQ(opened.status.level, InstallerStatus::kError);
    EXPECT_NE(opened.status.message.find("FileTarget::Open"), std::string::npos) << opened.status.message;
    EXPECT_EQ(opened.handle, nullptr);
    // The conflict check has to refuse the name as well, since it comes before the open in an
    // install.
    EXPECT_EQ(target->ConflictCheck(name).level, InstallerStatus::kError);
  }
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(outside), "keep");
  // Inside the folder ".." is fine.
  ::mkdir(temp.Join("Game/Data").c_str(), 0755);
  temp.WriteFile("Game/Inside.txt", "");
  RepackTarget::OpenResult opened = target->Open("Data\\..\\Inside.txt", "", 0, "", 0);
  EXPECT_EQ(opened.status.level, InstallerStatus::kSuccess) << opened.status.message;
  EXPECT_EQ(target->Close(opened.handle).level, InstallerStatus::kSuccess);
}

struct TypeCase {
  const char* name;
  const char* options;
  bool set;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.name; }

class FileTargetTypeTest : public FileTargetTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(FileTargetTypeTest, SetsTypeAndCreatorFromExactlyEightCharacters) {
  const std::string path = Prepared("Readme");
  RepackTarget::OpenResult opened = target->Open("Readme", "", 0, GetParam().options, 0);
  // Options that give no valid codes do not make the open fail; they only leave the codes unset.
  ASSERT_EQ(opened.status.level, InstallerStatus::kSuccess) << opened.status.message;
  EXPECT_EQ(target->Close(opened.handle).level, InstallerStatus::kSuccess);
  uint8_t info[Platform::kFinderInfoSize];
  ASSERT_EQ(Platform::ReadFinderInfo(path.c_str(), info), 0);
  // The first four bytes of the Finder info are the file type and the next four the creator, here
  // TEXT and ttxt.
  const std::string codes(reinterpret_cast<const char*>(info), 8);
  EXPECT_EQ(codes, GetParam().set ? std::string("TEXTttxt") : std::string(8, '\0'));
}

// The options are pairs of key and value divided by slashes: in the second case x/y is one pair
// and the codes come from the next. The key must match in case, and the value must have exactly
// eight characters.
INSTANTIATE_TEST_SUITE_P(Options, FileTargetTypeTest,
                         ::testing::Values(TypeCase{"Eight", "type_and_creator/TEXTttxt", true},
                                           TypeCase{"AfterAnotherPair", "x/y/type_and_creator/TEXTttxt", true},
                                           TypeCase{"Seven", "type_and_creator/TEXTttx", false},
                                           TypeCase{"Nine", "type_and_creator/TEXTttxtx", false},
                                           TypeCase{"OtherCapitals", "Type_And_Creator/TEXTttxt", false},
                                           TypeCase{"AfterAnEmptyValue", "x//type_and_creator/TEXTttxt", false}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

// A failed stat gives -1, which matches neither the equal nor the greater comparison with 1000, so
// a missing bundle cannot pass.
int64_t ModifiedSeconds(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : -1;
}

TEST_F(FileTargetTest, PostflightOfAnInfoPlistTouchesTheBundle) {
  const std::string bundle = temp.Join("Game.app");
  ::mkdir(bundle.c_str(), 0755);
  ::mkdir((bundle + "/Contents").c_str(), 0755);
  // Set after Contents is made, because creating an entry in a folder updates the folder's
  // modification time.
  const struct timeval old[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimes(bundle.c_str(), old), 0);
  EXPECT_EQ(target->Postflight("Game.app\\Contents\\Readme.txt").level, InstallerStatus::kSuccess);
  EXPECT_EQ(ModifiedSeconds(bundle), 1000);
  // Neither file exists on disk, so only the name decides: it is matched without regard to case,
  // and the touched bundle is the folder above Contents.
  EXPECT_EQ(target->Postflight("Game.app\\Contents\\info.PLIST").level, InstallerStatus::kSuccess);
  EXPECT_GT(ModifiedSeconds(bundle), 1000);
}

// A program that runs for a number of tests, on a clock that only counts the sleeps.
struct FakeProgram {
  static inline int runsForTests = 0;
  static inline int tests = 0;
  static inline uint32_t sleptMs = 0;
  // With runsForTests 3, the first three calls answer true and the fourth false.
  static bool IsRunning(const char*) { return ++tests <= runsForTests; }
  static void Sleep(uint32_t ms) {
    sleptMs += ms;
    // 0 means that the engine is never stopped; otherwise the stop comes from within the sleep, as
    // if the user had cancelled during the wait.
    if (stopAfterMs && sleptMs >= stopAfterMs) GetInstallerEngine().Stop();
  }
  static inline uint32_t stopAfterMs = 0;
};
// The target is given the address of this probe, so it has static storage rather than living in a
// test.
constexpr RunningProgramProbe kFakeProbe = {FakeProgram::IsRunning, FakeProgram::Sleep};

struct WaitCase {
  const char* name;
  bool existed;
  int runsForTests;
  uint32_t stopAfterMs;
  int32_t level;
  uint32_t sleptMs;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class FileTargetWaitTest : public FileTargetTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(FileTargetWaitTest, WaitsForARunningProgramWithinLimits) {
  const WaitCase& c = GetParam();
  // These members are static and keep the previous case's values, so every one of them is set
  // again before the probe is installed.
  FakeProgram::runsForTests = c.runsForTests;
  FakeProgram::tests = 0;
  FakeProgram::sleptMs = 0;
  FakeProgram::stopAfterMs = c.stopAfterMs;
  FileTarget::SetRunningProgramProbe(&kFakeProbe);
  if (c.existed) temp.WriteFile("Game", "");
  const InstallerStatus status = target->Preflight("Game");
  EXPECT_EQ(status.level, c.level) << status.message;
  EXPECT_EQ(FakeProgram::sleptMs, c.sleptMs);
  if (!c.existed) {
    // Without an existing file there is nothing that could be running, so the probe must not be
    // asked even once.
    EXPECT_EQ(FakeProgram::tests, 0);
  }
  if (c.level == InstallerStatus::kError) {
    EXPECT_NE(status.message.find(temp.Join("Game")), std::string::npos) << status.message;
  }
}

// Each test that finds the program running costs one second of sleep. A program that runs for 60
// tests is found gone by the 61st, after 60000 ms, and still succeeds; one that keeps running
// gives an error at the same limit. A stop at 2000 ms ends the wait with a cancel and no further
// sleep.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileTargetWaitTest,
    ::testing::Values(WaitCase{"NewFileTestsNoProgram", false, 100, 0, InstallerStatus::kSuccess, 0},
                      WaitCase{"NoProgramRuns", true, 0, 0, InstallerStatus::kSuccess, 0},
                      WaitCase{"ProgramQuitsAfterThreeSeconds", true, 3, 0, InstallerStatus::kSuccess, 3000},
                      WaitCase{"ProgramQuitsInTheLastSecond", true, 60, 0, InstallerStatus::kSuccess, 60000},
                      WaitCase{"ProgramNeverQuits", true, 1000, 0, InstallerStatus::kError, 60000},
                      WaitCase{"StopEndsTheWait", true, 1000, 2000, InstallerStatus::kCancel, 2000}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvanta::Installer
