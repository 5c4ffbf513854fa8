#include "Corvanta/Installer/Repack/FileTarget.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Platform/FinderInfo.h"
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
    EXPECT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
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
  EXPECT_EQ(target->Write(opened.handle, data.data() + 3000, 2000, 3000).level, InstallerStatus::kSuccess);
  EXPECT_EQ(target->Close(opened.handle).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(path), data);
  EXPECT_EQ(Consumed(), 8192u);

  // A second entry without data counts nothing more.
  Prepared("Empty.dat");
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
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(Prepared("File" + std::to_string(i) + ".dat"));
    opened.push_back(target->Open(("File" + std::to_string(i) + ".dat").c_str(), "In.dat", kSize, "", 0));
    ASSERT_EQ(opened.back().status.level, InstallerStatus::kSuccess) << opened.back().status.message;
  }
  std::vector<std::thread> writers;
  std::vector<InstallerStatus> results(kFiles);
  for (int i = 0; i < kFiles; ++i)
    writers.emplace_back([&, i] {
      const std::string data(kSize, char('a' + i));
      InstallerStatus status;
      for (uint32_t at = 0; at < kSize && status.level < InstallerStatus::kWarning; at += 10000)
        status = target->Write(opened[i].handle, data.data() + at, 10000, at);
      results[i] = i == 3 ? target->Discard(opened[i].handle) : target->Close(opened[i].handle);
    });
  for (std::thread& writer : writers) writer.join();
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(results[i].level, InstallerStatus::kSuccess) << results[i].message;
    EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(paths[i]), i == 3 ? std::string() : std::string(kSize, char('a' + i)));
  }
  EXPECT_EQ(Consumed(), uint64_t(kFiles - 1) * ((kSize + 4095) & ~4095u));
}

TEST_F(FileTargetTest, DiscardLeavesAnEmptyFile) {
  const std::string path = temp.WriteFile("Game.dat", "old contents");
  RepackTarget::OpenResult opened = target->Open("Game.dat", "", 3, "", 0);
  ASSERT_EQ(opened.status.level, InstallerStatus::kSuccess);
  EXPECT_EQ(target->Write(opened.handle, "new", 3, 0).level, InstallerStatus::kSuccess);
  EXPECT_EQ(target->Discard(opened.handle).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(path), "");
}

TEST_F(FileTargetTest, EntryNamesStayInsideTheTargetFolder) {
  ::mkdir(temp.Join("Game").c_str(), 0755);
  GetInstallerState().targetPath = PathToWindows(temp.Join("Game")) + "\\";
  const std::string outside = temp.WriteFile("Outside.txt", "keep");
  for (const char* name : {"..\\Outside.txt", "Data/../../Outside.txt"}) {
    SCOPED_TRACE(name);
    RepackTarget::OpenResult opened = target->Open(name, "", 4, "", 0);
    EXPECT_EQ(opened.status.level, InstallerStatus::kError);
    EXPECT_NE(opened.status.message.find("FileTarget::Open"), std::string::npos) << opened.status.message;
    EXPECT_EQ(opened.handle, nullptr);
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

void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.name; }

class FileTargetTypeTest : public FileTargetTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(FileTargetTypeTest, SetsTypeAndCreatorFromExactlyEightCharacters) {
  const std::string path = Prepared("Readme");
  RepackTarget::OpenResult opened = target->Open("Readme", "", 0, GetParam().options, 0);
  ASSERT_EQ(opened.status.level, InstallerStatus::kSuccess) << opened.status.message;
  EXPECT_EQ(target->Close(opened.handle).level, InstallerStatus::kSuccess);
  uint8_t info[Platform::kFinderInfoSize];
  ASSERT_EQ(Platform::ReadFinderInfo(path.c_str(), info), 0);
  const std::string codes(reinterpret_cast<const char*>(info), 8);
  EXPECT_EQ(codes, GetParam().set ? std::string("TEXTttxt") : std::string(8, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Options, FileTargetTypeTest,
                         ::testing::Values(TypeCase{"Eight", "type_and_creator/TEXTttxt", true},
                                           TypeCase{"AfterAnotherPair", "x/y/type_and_creator/TEXTttxt", true},
                                           TypeCase{"Seven", "type_and_creator/TEXTttx", false},
                                           TypeCase{"Nine", "type_and_creator/TEXTttxtx", false},
                                           TypeCase{"OtherCapitals", "Type_And_Creator/TEXTttxt", false},
                                           TypeCase{"AfterAnEmptyValue", "x//type_and_creator/TEXTttxt", false}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

int64_t ModifiedSeconds(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : -1;
}

TEST_F(FileTargetTest, PostflightOfAnInfoPlistTouchesTheBundle) {
  const std::string bundle = temp.Join("Game.app");
  ::mkdir(bundle.c_str(), 0755);
  ::mkdir((bundle + "/Contents").c_str(), 0755);
  const struct timeval old[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimes(bundle.c_str(), old), 0);
  EXPECT_EQ(target->Postflight("Game.app\\Contents\\Readme.txt").level, InstallerStatus::kSuccess);
  EXPECT_EQ(ModifiedSeconds(bundle), 1000);
  EXPECT_EQ(target->Postflight("Game.app\\Contents\\info.PLIST").level, InstallerStatus::kSuccess);
  EXPECT_GT(ModifiedSeconds(bundle), 1000);
}

// A program that runs for a number of tests, on a clock that only counts the sleeps.
struct FakeProgram {
  static inline int runsForTests = 0;
  static inline int tests = 0;
  static inline uint32_t sleptMs = 0;
  static bool IsRunning(const char*) { return ++tests <= runsForTests; }
  static void Sleep(uint32_t ms) {
    sleptMs += ms;
    if (stopAfterMs && sleptMs >= stopAfterMs) GetInstallerEngine().Stop();
  }
  static inline uint32_t stopAfterMs = 0;
};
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
    EXPECT_EQ(FakeProgram::tests, 0);
  }
  if (c.level == InstallerStatus::kError) {
    EXPECT_NE(status.message.find(temp.Join("Game")), std::string::npos) << status.message;
  }
}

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
