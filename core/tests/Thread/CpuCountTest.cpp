/*
 * Checks how physical cores are counted from a folder tree with one folder per logical processor.
 * The fixture builds such a tree in a fresh temporary folder, runs the count on it and deletes it
 * afterwards. The last test asks the real machine and can only compare the answer with the number
 * of online processors.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Corvanta/Thread.h"
#include "Thread/CpuTopology.h"

namespace Corvanta::Thread {
namespace {

namespace fs = std::filesystem;

class FakeTopology : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvanta-cpu-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Set only once the folder exists. If mkdtemp fails, root stays empty and TearDown has nothing
    // to remove.
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  // A core is identified by its package and core numbers together, so each processor folder gets
  // both files.
  void AddCpu(const std::string& name, long package, long core) {
    fs::path topology = root / name / "topology";
    fs::create_directories(topology);
    Write(topology / "physical_package_id", package);
    Write(topology / "core_id", core);
  }
  static void Write(const fs::path& path, long value) {
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "%ld\n", value);
    std::fclose(file);
  }
  uint32_t Count() { return Internal::CountPhysicalCores(root.c_str()); }

  fs::path root;
};

// Four processors carry only the pairs (0,0) and (0,1), each twice.
TEST_F(FakeTopology, HyperThreadSiblingsCountOnce) {
  AddCpu("cpu0", 0, 0);
  AddCpu("cpu1", 0, 1);
  AddCpu("cpu2", 0, 0);
  AddCpu("cpu3", 0, 1);
  EXPECT_EQ(Count(), 2u);
}

// The pairs (0,0), (1,0) and (1,3) all differ, and cpu10 shows that numbers of two digits are
// accepted.
TEST_F(FakeTopology, SameCoreNumberInTwoPackagesIsTwoCores) {
  AddCpu("cpu0", 0, 0);
  AddCpu("cpu1", 1, 0);
  AddCpu("cpu10", 1, 3);
  EXPECT_EQ(Count(), 3u);
}

TEST_F(FakeTopology, OtherEntriesAndOfflineProcessorsAreIgnored) {
  AddCpu("cpu0", 0, 0);
  AddCpu("cpufreq", 0, 7);  // not a processor folder
  AddCpu("cpuidle", 0, 8);
  fs::create_directories(root / "cpu1");  // offline: no topology
  fs::create_directories(root / "cpu2" / "topology");  // unreadable values
  EXPECT_EQ(Count(), 1u);
}

TEST_F(FakeTopology, NoTreeGivesZeroSoTheCallerFallsBack) {
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Internal::CountPhysicalCores((root / "missing").c_str()), 0u);
}

TEST(CpuCount, PositiveCachedAndAtMostTheOnlineProcessors) {
  uint32_t count = CpuCount();
  EXPECT_GT(count, 0u);
  // sysconf returns a signed long, so the count is widened to compare like with like.
  EXPECT_LE(long(count), sysconf(_SC_NPROCESSORS_ONLN));
  EXPECT_EQ(CpuCount(), count);
}

}  // namespace
}  // namespace Corvanta::Thread
