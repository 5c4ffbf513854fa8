// Preference files as outside input, and writing them back without losing anything.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>

#include "Corvanta/Test/FaultInjection.h"
#include "Registry/RegistryTestSupport.h"

namespace Corvanta::Installer::RegistryTest {
namespace {

using Registry::Testing::PeekValue;

class PreferenceFile : public RegistryFixture {};

struct Malformed {
  const char* name;
  std::string contents;
  int type;  // of Current User\Software\Game\V after the load; 0 none or empty
  std::string bytes;
  int number;
};

class MalformedFiles : public RegistryFixture, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedFiles, ReadAsFarAsTheyMakeSense) {
  const Malformed& c = GetParam();
  WriteUserFile("Software", c.contents);
  (void)SRegReadString("Software\\Game", "V", 1, nullptr, 0);  // loads the file
  auto value = PeekValue("Current User\\Software\\Game\\V");
  EXPECT_EQ(value.type, c.type);
  if (c.type == 2 || c.type == 3) {
    EXPECT_EQ(value.bytes, c.bytes);
  }
  if (c.type == 1) {
    EXPECT_EQ(value.number, c.number);
  }
}

const std::string kName = "Current User\\Software\\Game\\V";

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedFiles,
    ::testing::Values(Malformed{"Empty", "", 0, "", 0},
                      Malformed{"NameLineWithoutItsEnd", "$" + kName, 0, "", 0},
                      Malformed{"ValueLineWithoutItsEnd", "$" + kName + "\nto the end", 2, "to the end", 0},
                      Malformed{"StringWithoutValueLine", "$" + kName + "\n", 2, "", 0},
                      Malformed{"UnknownTypeHasNoValueLine", "?" + kName + "\n$Current User\\Software\\Game\\W\nw\n", 0, "", 0},
                      Malformed{"NumberIsNotANumber", "#" + kName + "\nabc\n", 0, "", 0},
                      Malformed{"NumberTooLarge", "#" + kName + "\n99999999999\n", 0, "", 0},
                      Malformed{"NumberWithCarriageReturn", "#" + kName + "\n42\r\n", 1, "", 42},
                      Malformed{"FirstOfTwoRecordsWins", "$" + kName + "\nfirst\n$" + kName + "\nsecond\n", 2, "first", 0},
                      Malformed{"OpenRunAtTheEnd", "@" + kName + "\n%41", 3, "A", 0},
                      Malformed{"ZeroBytesInTheName", "$" + kName + std::string(1, '\0') + "\nx\n", 0, "", 0},
                      Malformed{"HugeNameLine", "$" + std::string(100000, 'n') + "\nx\n$" + kName + "\nafter\n", 2, "after", 0}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST_F(PreferenceFile, RandomGarbageNeitherCrashesNorLoops) {
  std::mt19937 random(4711);
  const char alphabet[] = "#$@%\n\\0A Current User Software Game V";
  for (int round = 0; round < 200; ++round) {
    std::string contents(random() % 300, '\0');
    for (char& c : contents) c = random() % 4 ? alphabet[random() % (sizeof alphabet - 1)] : char(random() % 256);
    WriteUserFile("Software", contents);
    Reload();
    (void)SRegReadString("Software\\Game", "V", 1, nullptr, 0);
    int number = 0;
    (void)SRegReadNumber("Software\\Other", "V", 1, &number);
  }
  ASSERT_TRUE(SRegFlush());
}

TEST_F(PreferenceFile, AFileSuppliesOnlyRecordsOfItsOwnRootAndKey) {
  // Anybody who may write the shared folder must not reach into the user's own preferences.
  WriteSharedFile("Software",
                  "$Local Machine\\Software\\Game\\Path\n/opt/game\n"
                  "$Current User\\Software\\Game\\InstallPath\n/planted\n"
                  "$Local Machine\\Other\\Key\nplanted too\n"
                  "$Halcyra\\Software\\Game\\Path\nplanted as well\n");
  EXPECT_EQ(ReadString("Software\\Game", "Path", 4), "/opt/game");
  EXPECT_EQ(ReadString("Software\\Game", "InstallPath", 1), "<missing>");
  EXPECT_EQ(ReadString("Other", "Key", 4), "<missing>");
  EXPECT_EQ(ReadString("Software\\Game", "Path", 2), "<missing>");
  ASSERT_TRUE(SRegSaveNumber("Software\\Game", "Runs", 1, 1));
  ASSERT_TRUE(SRegFlush());
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Software")), "#Current User\\Software\\Game\\Runs\n1\n");
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(SharedFile("Other")));
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(SharedFile("Software")), "$Local Machine\\Software\\Game\\Path\n/opt/game\n");
}

TEST_F(PreferenceFile, AFailedWriteKeepsTheOldFileAndLeavesNoOther) {
  std::string old = "$Current User\\Software\\Game\\InstallPath\n/old\n";
  WriteUserFile("Software", old);
  ASSERT_TRUE(SRegSaveString("Software\\Game", "InstallPath", 1, "/new"));
  ASSERT_TRUE(SRegSaveString("Tools", "X", 1, "written all the same"));
  {
    Corvanta::Test::FaultInjection faults;
    faults.FailNth(Corvanta::Test::FileFault::kWrite, 1, ENOSPC);
    EXPECT_FALSE(SRegFlush());
  }
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Software")), old);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Tools")), "$Current User\\Tools\\X\nwritten all the same\n");
  EXPECT_EQ(EntriesOf(temp.Join("home/.config")), (std::set<std::string>{"com.corvanta.Software.prefs", "com.corvanta.Tools.prefs"}))
      << "a temporary file stayed";
}

TEST_F(PreferenceFile, AFileThatCannotBeReadIsNotReplacedByTheFewValuesKnown) {
  std::string old = "$Current User\\Software\\Game\\InstallPath\n/old\n$Current User\\Software\\Game\\B\nb\n";
  WriteUserFile("Software", old);
  {
    Corvanta::Test::FaultInjection faults;
    faults.FailNth(Corvanta::Test::FileFault::kRead, 1);
    EXPECT_EQ(ReadString("Software\\Game", "InstallPath", 1), "<missing>");
  }
  ASSERT_TRUE(SRegSaveString("Software\\Game", "InstallPath", 1, "/new"));
  EXPECT_FALSE(SRegFlush()) << "the new value is lost, and that is said";
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Software")), old);
}

// Runs body in a forked child as "nobody" with the creation mask cleared; the exit code is its
// answer, -1 when this process cannot drop its privileges.
int RunAsNobody(const std::function<int()>& body) {
  if (::geteuid() != 0) return -1;
  struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return -1;
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(99);
    ::umask(0);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status);
}

TEST_F(PreferenceFile, SharedFilesAreWritableOnlyByTheirOwner) {
  ASSERT_EQ(::chmod(temp.c_str(), 0777), 0);  // nobody may make the home and shared folders in it
  int result = RunAsNobody([] {
    Registry::Testing::ForgetFolders();
    if (!SRegSaveNumber("Software\\Game", "Runs", 4, 1) || !SRegSaveNumber("Software\\Game", "Runs", 1, 1)) return 1;
    return SRegFlush() ? 0 : 2;
  });
  ::chmod(temp.c_str(), 0700);
  if (result == -1) GTEST_SKIP() << "needs root and the user nobody to drop privileges";
  ASSERT_EQ(result, 0);
  EXPECT_EQ(ModeOf(temp.Join("shared")), 0755);
  EXPECT_EQ(ModeOf(temp.Join("shared/Corvanta")), 0755);
  EXPECT_EQ(ModeOf(SharedFile("Software")), 0644);
  EXPECT_TRUE(Corvanta::Test::TempDir::Exists(UserFile("Software")));
}

}  // namespace
}  // namespace Corvanta::Installer::RegistryTest
