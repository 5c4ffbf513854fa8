// Preference files as outside input, and writing them back without losing anything.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Test/TrustTesting.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Registry/RegistryTestSupport.h"

namespace Corvanta::Installer::RegistryTest {
namespace {

using Registry::Testing::PeekValue;

class PreferenceFile : public RegistryFixture {};

// One preference file and what becomes of value V after loading it. The type follows the marker
// before the name: 1 for "#", a number; 2 for "$", a string; 3 for "@", bytes.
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
  // Looks at the loaded value directly, so type and contents can be told apart where the reading
  // functions would only report failure.
  auto value = PeekValue("Current User\\Software\\Game\\V");
  EXPECT_EQ(value.type, c.type);
  // Only the field that fits the type is compared; the others in a row are fillers.
  if (c.type == 2 || c.type == 3) {
    EXPECT_EQ(value.bytes, c.bytes);
  }
  if (c.type == 1) {
    EXPECT_EQ(value.number, c.number);
  }
}

const std::string kName = "Current User\\Software\\Game\\V";

// A record is a name line and a value line. A name line cut off by the end of the file is dropped,
// but a value line is taken as far as it goes. After an unknown marker only the name line is
// skipped, so the next line is read as a new record. Text that is no number, or 99999999999, which
// does not fit into 32 bits, yields no value at all.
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
  // Made of the format's own markers, digits and key names, so that garbage often gets past the
  // first check and into the parser.
  const char alphabet[] = "#$@%\n\\0A Current User Software Game V";
  for (int round = 0; round < 200; ++round) {
    std::string contents(random() % 300, '\0');
    // Three of four characters come from the alphabet and the rest are arbitrary bytes. The
    // subtraction leaves out the literal's closing zero.
    for (char& c : contents) c = random() % 4 ? alphabet[random() % (sizeof alphabet - 1)] : char(random() % 256);
    WriteUserFile("Software", contents);
    // Makes the reads below load the new contents instead of answering from an earlier round.
    Reload();
    (void)SRegReadString("Software\\Game", "V", 1, nullptr, 0);
    int number = 0;
    (void)SRegReadNumber("Software\\Other", "V", 1, &number);
  }
  // Whatever the garbage left in memory must still be writable.
  ASSERT_TRUE(SRegFlush());
}

// The name of a file fixes the key, and its folder the root. Of the four records only the first
// fits the shared "Software" file; the others name another root or another key.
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
  // Saving a value of the user's own forces a write, which would carry planted records into the
  // user's file if they had been taken in.
  ASSERT_TRUE(SRegSaveNumber("Software\\Game", "Runs", 1, 1));
  ASSERT_TRUE(SRegFlush());
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Software")), "#Current User\\Software\\Game\\Runs\n1\n");
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(SharedFile("Other")));
  // The shared file is left with its one fitting record; the three foreign ones are gone from it
  // after the flush.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(SharedFile("Software")), "$Local Machine\\Software\\Game\\Path\n/opt/game\n");
}

TEST_F(PreferenceFile, AFailedWriteKeepsTheOldFileAndLeavesNoOther) {
  std::string old = "$Current User\\Software\\Game\\InstallPath\n/old\n";
  WriteUserFile("Software", old);
  ASSERT_TRUE(SRegSaveString("Software\\Game", "InstallPath", 1, "/new"));
  // A second key means a second file, which shows that one failure does not keep the others from
  // being written.
  ASSERT_TRUE(SRegSaveString("Tools", "X", 1, "written all the same"));
  {
    Corvanta::Test::FaultInjection faults;
    // The first write is the one for "Software": its file keeps the old contents while "Tools"
    // goes through.
    faults.FailNth(Corvanta::Test::FileFault::kWrite, 1, ENOSPC);
    EXPECT_FALSE(SRegFlush());
  }
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Software")), old);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Tools")), "$Current User\\Tools\\X\nwritten all the same\n");
  // The exact list of names is compared, so a half-written file left beside the two would show up.
  EXPECT_EQ(EntriesOf(temp.Join("home/.config")), (std::set<std::string>{"com.corvanta.Software.prefs", "com.corvanta.Tools.prefs"}))
      << "a temporary file stayed";
}

TEST_F(PreferenceFile, AFileThatCannotBeReadIsNotReplacedByTheFewValuesKnown) {
  // Two values, because "B" is never touched below: a file rebuilt from the one new value would
  // lose it.
  std::string old = "$Current User\\Software\\Game\\InstallPath\n/old\n$Current User\\Software\\Game\\B\nb\n";
  WriteUserFile("Software", old);
  {
    Corvanta::Test::FaultInjection faults;
    faults.FailNth(Corvanta::Test::FileFault::kRead, 1);
    // The failed read looks like a missing value to the caller, but it has to be remembered for
    // the flush.
    EXPECT_EQ(ReadString("Software\\Game", "InstallPath", 1), "<missing>");
  }
  ASSERT_TRUE(SRegSaveString("Software\\Game", "InstallPath", 1, "/new"));
  // The fault is over by now, and the flush still refuses, since writing "/new" alone would
  // replace a file whose other values were never read.
  EXPECT_FALSE(SRegFlush()) << "the new value is lost, and that is said";
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Software")), old);
}

// The one path whose owner the fake reports as another user; everything else as lstat says.
std::string plantedPath;
// Stands in for the file facts in the ownership check. It uses lstat, so a link is described as
// itself and not as its target, and it changes only the owner, because giving a file away for real
// needs root.
bool PlantedFacts(const std::string& path, struct stat* out) {
  if (::lstat(path.c_str(), out) != 0) return false;
  if (path == plantedPath) out->st_uid = 4242;
  return true;
}

// A shared file that another user wrote, or can still change, could name any folder as the
// earlier install: its values are not used, the reason is said, and the file stays as it is.
TEST_F(PreferenceFile, SharedFilesThatAnotherUserCanChangeAreIgnoredAndLeftAsTheyAre) {
  enum How { kOwn, kOtherOwner, kWritableByAll, kLink };
  const struct Case {
    const char* name;
    // Either the file or one of the folders above it. Whoever controls a folder can exchange what
    // is in it, so a fault at any of these levels must rule the file out.
    const char* object;  // below the test folder
    How how;
    const char* why;  // null: read
  } cases[] = {
      {"the user's own", "shared/Corvanta/com.corvanta.Software.prefs", kOwn, nullptr},
      {"a file of another user", "shared/Corvanta/com.corvanta.Software.prefs", kOtherOwner, "belongs to user 4242"},
      {"a folder of another user", "shared/Corvanta", kOtherOwner, "belongs to user 4242"},
      {"a shared folder of another user", "shared", kOtherOwner, "belongs to user 4242"},
      {"a file everyone may write", "shared/Corvanta/com.corvanta.Software.prefs", kWritableByAll,
       "can be written by other users"},
      {"a folder everyone may write", "shared/Corvanta", kWritableByAll, "can be written by other users"},
      {"a file that is a link", "shared/Corvanta/com.corvanta.Software.prefs", kLink, "is a symbolic link"},
  };
  const std::string planted = "$Local Machine\\Software\\Game\\InstallPath\n/planted\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left open modes, a link or loaded values behind, so the tree, the
    // values in memory and the log all start again.
    Corvanta::Test::TempDir::RemoveTree(temp.Join("shared"));
    Reload();
    GetInstallLog().ClearInstallLog();
    const std::string file = WriteSharedFile("Software", planted);
    const std::string object = temp.Join(c.object);
    switch (c.how) {
      case kOwn:
        break;
      case kOtherOwner:
        // Set before the fake facts are installed, as they compare against it.
        plantedPath = object;
        Testing::SetTrustFileFacts(PlantedFacts);
        break;
      case kWritableByAll:
        // The object keeps its owner, so the mode alone has to be the reason for the refusal.
        ASSERT_EQ(::chmod(object.c_str(), 0777), 0);
        break;
      case kLink:
        // The real file moves away and a link takes its place. Its contents and owner are
        // unchanged, so following the link would return "/planted".
        ASSERT_EQ(::rename(file.c_str(), temp.Join("elsewhere.prefs").c_str()), 0);
        ASSERT_EQ(::symlink(temp.Join("elsewhere.prefs").c_str(), file.c_str()), 0);
        break;
    }
    ::testing::internal::CaptureStderr();
    // The read has to fall between starting and ending the capture, because it is what loads the
    // file and prints the reason.
    const std::string read = ReadString("Software\\Game", "InstallPath", kRegistryRootLocalMachine);
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (!c.why) {
      EXPECT_EQ(read, "/planted");
      EXPECT_EQ(said, "");
      Testing::SetTrustFileFacts(nullptr);
      continue;
    }
    EXPECT_EQ(read, "<missing>");
    // The message names the file even if the fault lies in a folder above it; the second half,
    // checked next, says what is wrong.
    EXPECT_NE(said.find("Ignoring the preference file " + file + ": "), std::string::npos) << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    EXPECT_FALSE(GetInstallLog().IsInstallLogEmpty()) << "the install log keeps the reason";
    // Nothing is written where another user can change it: not over the file, not beside it.
    ASSERT_TRUE(SRegSaveString("Software\\Game", "InstallPath", kRegistryRootLocalMachine, "/mine"));
    EXPECT_FALSE(SRegFlush()) << "the new value is lost, and that is said";
    EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(file), planted);
    EXPECT_EQ(EntriesOf(temp.Join("shared/Corvanta")), (std::set<std::string>{"com.corvanta.Software.prefs"}));
    // Back to the real facts, or the next case would still see the fake owner.
    Testing::SetTrustFileFacts(nullptr);
    plantedPath.clear();
  }
  GetInstallLog().ClearInstallLog();
}

TEST_F(PreferenceFile, SharedFilesAreWritableOnlyByTheirOwner) {
  ASSERT_EQ(::chmod(temp.c_str(), 0777), 0);  // nobody may make the home and shared folders in it
  // The outcome comes back as a number: 0 for success, 1 if a value could not be saved, 2 if the
  // flush failed, and -1 if the user could not be changed.
  int result = TestHelpers::RunAsNobody([] {
    ::umask(0);  // even with nothing masked, nothing shared may become writable for others
    Registry::Testing::ForgetFolders();
    // Root 4 creates the shared folders and file, root 1 the user's own.
    if (!SRegSaveNumber("Software\\Game", "Runs", 4, 1) || !SRegSaveNumber("Software\\Game", "Runs", 1, 1)) return 1;
    return SRegFlush() ? 0 : 2;
  });
  ::chmod(temp.c_str(), 0700);
  // The temporary folder's mode is already restored at this point, so skipping leaves nothing open
  // behind.
  if (result == -1) GTEST_SKIP() << "needs root and the user nobody to drop privileges";
  ASSERT_EQ(result, 0);
  // With nothing masked these are exactly the modes asked for. Under the common mask 022 a folder
  // created with 0777 would also end up as 0755, and the difference would stay hidden.
  EXPECT_EQ(ModeOf(temp.Join("shared")), 0755);
  EXPECT_EQ(ModeOf(temp.Join("shared/Corvanta")), 0755);
  EXPECT_EQ(ModeOf(SharedFile("Software")), 0644);
  EXPECT_TRUE(Corvanta::Test::TempDir::Exists(UserFile("Software")));
}

}  // namespace
}  // namespace Corvanta::Installer::RegistryTest
