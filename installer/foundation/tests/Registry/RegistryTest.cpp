// Values saved, read, removed and written back into the preference files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "Registry/RegistryTestSupport.h"

namespace Corvanta::Installer::RegistryTest {
namespace {

using Registry::Testing::PeekValue;

// Declared after the using line above because from here on the plain name Registry means this
// class and hides the namespace that holds Testing.
class Registry : public RegistryFixture {};

// Saved values sit in a table in memory until the flush moves them to files. The root picks the
// folder and the first component of the key picks the file, so these three saves end in three
// files.
TEST_F(Registry, FlushWritesTheRecordsOfEachRootIntoItsOwnFile) {
  ASSERT_TRUE(SRegSaveString("Software\\Game", "InstallPath", kRegistryRootCurrentUser, "C:\\Games\\Game"));
  ASSERT_TRUE(SRegSaveNumber("Software\\Game", "Count", kRegistryRootLocalMachine, -5));
  ASSERT_TRUE(SRegSaveNumber("Tools", "Level", kRegistryRootHalcyra, 7));
  ASSERT_TRUE(SRegFlush());

  // A record is two lines: a type mark followed by the root, key and value name, then the value
  // itself. The mark is $ for a string and # for a number; the next test adds @ for bytes.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Software")), "$Current User\\Software\\Game\\InstallPath\nC:\\Games\\Game\n");
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(SharedFile("Software")), "#Local Machine\\Software\\Game\\Count\n-5\n");
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("shared/Halcyra/com.corvanta.Tools.prefs")), "#Halcyra\\Tools\\Level\n7\n");
  // Shared, but written only by its owner.
  EXPECT_EQ(ModeOf(temp.Join("shared/Corvanta")), 0755);
  EXPECT_EQ(ModeOf(temp.Join("shared/Halcyra")), 0755);
  EXPECT_EQ(ModeOf(SharedFile("Software")), 0644);
  // Type 0 means the table has no entry. PeekValue looks at the table alone: the file holds this
  // value by now, and a lookup that loaded files would find it.
  EXPECT_EQ(PeekValue("Current User\\Software\\Game\\InstallPath").type, 0) << "the flush empties the table";
}

TEST_F(Registry, EveryValueTypeSurvivesAFlushAndAFreshRead) {
  std::string allBytes;
  // Starts at 1 because the save takes a C string, which a NUL would end. The run includes the
  // line feed, which would end the value's line if it were written as it is.
  for (int value = 1; value < 256; ++value) allBytes += char(value);
  const int numbers[] = {0, -5, 1, INT_MIN, INT_MAX};
  ASSERT_TRUE(SRegSaveString("Software\\Game", "Text", 1, "line\n\tand 100% more"));
  ASSERT_TRUE(SRegSaveString("Software\\Game", "AllBytes", 1, allBytes.c_str()));
  ASSERT_TRUE(SRegSaveString("Software\\Game", "Empty", 1, ""));
  for (int number : numbers) ASSERT_TRUE(SRegSaveNumber("Software\\Numbers", std::to_string(number).c_str(), 4, number));
  // Bytes values come only from files; they are written back as they were read.
  WriteUserFile("Blob", "@Current User\\Blob\\Data\n%00FF%x%0A%\n");
  // Without this refused read the flush would leave Blob untouched, as it does with files that
  // were not loaded, and the rewritten form checked below would not appear.
  ASSERT_FALSE(SRegReadNumber("Blob", "Data", 1, nullptr)) << "reading as another type loads the file";
  ASSERT_TRUE(SRegFlush());
  // Percent signs enclose runs of hex digits, and characters outside them stand for themselves.
  // The input reads as 00 FF, then x, then 0A; since x is 0x78, the four bytes come back as the
  // single run 00FF780A.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Blob")), "@Current User\\Blob\\Data\n%00FF780A%\n");

  EXPECT_EQ(ReadString("Software\\Game", "Text", 1), "line\n\tand 100% more");
  EXPECT_EQ(ReadString("Software\\Game", "AllBytes", 1), allBytes);
  EXPECT_EQ(ReadString("Software\\Game", "Empty", 1), "");
  for (int number : numbers) {
    // Starts at a value that is not among the numbers, so a read that reports success without
    // storing anything is noticed.
    int read = 12345;
    EXPECT_TRUE(SRegReadNumber("Software\\Numbers", std::to_string(number).c_str(), 4, &read));
    EXPECT_EQ(read, number);
  }
  // The flush emptied the table, so this refused read is what brings Blob back in for PeekValue to
  // see.
  ASSERT_FALSE(SRegReadString("Blob", "Data", 1, nullptr, 0));
  auto blob = PeekValue("Current User\\Blob\\Data");
  EXPECT_EQ(blob.type, 3);
  // The length is given because the first byte is NUL, which would otherwise make the expected
  // string empty. The escape \xff ends before the x, which is not a hex digit.
  EXPECT_EQ(blob.bytes, std::string("\x00\xffx\n", 4));
}

TEST_F(Registry, NamesCompareIgnoringCaseAndMemoryWinsOverTheFile) {
  WriteUserFile("Software", "$Current User\\Software\\Game\\InstallPath\n/from/file\n$Current User\\Software\\Game\\Other\nkept\n");
  EXPECT_EQ(ReadString("software\\game", "INSTALLPATH", 1), "/from/file");
  // The read above already put this entry into the table, so the save replaces its value under the
  // old spelling and adds no second record.
  ASSERT_TRUE(SRegSaveString("SOFTWARE\\Game", "installpath", 1, "/saved"));
  EXPECT_EQ(ReadString("Software\\Game", "InstallPath", 1), "/saved");
  // The file is rewritten from the table. Other survives because the first read loaded the whole
  // file and not just the value it asked for.
  ASSERT_TRUE(SRegFlush());
  // One file: the table key keeps the case it was first seen with.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Software")),
            "$Current User\\Software\\Game\\InstallPath\n/saved\n$Current User\\Software\\Game\\Other\nkept\n");
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(UserFile("SOFTWARE")));
}

TEST_F(Registry, PreferenceFilesAreFoundIgnoringCase) {
  std::string existing = WriteUserFile("SOFTWARE", "$Current User\\Software\\Game\\InstallPath\n/opt/game\n");
  EXPECT_EQ(ReadString("Software\\Game", "InstallPath", 1), "/opt/game");
  // The key says Software while the file on disk is SOFTWARE. The flush has to settle on the file
  // that the read found, yet the new record keeps the spelling of the key.
  ASSERT_TRUE(SRegSaveNumber("Software\\Game", "Runs", 1, 2));
  ASSERT_TRUE(SRegFlush());
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(UserFile("Software"))) << "no second file beside the one found";
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(existing),
            "$Current User\\Software\\Game\\InstallPath\n/opt/game\n#Current User\\Software\\Game\\Runs\n2\n");
}

TEST_F(Registry, RemovingTheLastValueOfAFileDeletesTheFile) {
  WriteUserFile("Software", "$Current User\\Software\\Game\\InstallPath\n/opt/game\n");
  WriteUserFile("Other", "#Current User\\Other\\Kept\n1\n");
  // The file is read first, so that a value only the file holds goes too.
  EXPECT_TRUE(SRegRemoveValue("Software\\Game", "InstallPath", 1));
  // Removing a value that does not exist counts as success, and so does an empty key with an empty
  // name.
  EXPECT_TRUE(SRegRemoveValue("Software\\Game", "NeverThere", 1));
  EXPECT_TRUE(SRegRemoveValue("", "", 1));
  // No flush has run yet, so the file still holds the value. The read must not load the file a
  // second time, or the removed value would come back.
  EXPECT_EQ(ReadString("Software\\Game", "InstallPath", 1), "<missing>");
  ASSERT_TRUE(SRegFlush());
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(UserFile("Software")));
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Other")), "#Current User\\Other\\Kept\n1\n") << "files not loaded stay";
}

// A copy that a writer killed before its rename left goes at the next write of the file; the
// copies of writers that still run stay, and so do names of other forms.
TEST_F(Registry, FlushDeletesTheCopiesOfWritersThatNoLongerRun) {
  // Gives a process id that belongs to no running process. The waitpid below matters: until the
  // parent collects it, an ended child still occupies its id and could pass for a live writer.
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  // Leaves the child at once, without running the exit handlers or flushing the stdio buffers it
  // inherited from the test program.
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  WriteUserFile("Software", "#Current User\\Software\\Old\n1\n");
  const std::string file = "home/.config/com.corvanta.Software.prefs";
  const std::string abandoned = temp.WriteFile(file + ".temp_" + std::to_string(ended) + "_0000abcd", "copy");
  std::vector<std::string> kept;
  // The first two names carry the ids of this process and its parent, which both run. The last two
  // carry the ended id with another ending, or no id at all, so they do not have the form of a
  // writer's copy.
  for (const std::string& suffix : {".temp_" + std::to_string(getpid()) + "_0000abcd",
                                    ".temp_" + std::to_string(getppid()) + "_0000abcd",
                                    ".temp_" + std::to_string(ended) + "_short", std::string(".temp_0000abcd")})
    kept.push_back(temp.WriteFile(file + suffix, "copy"));
  ASSERT_TRUE(SRegSaveNumber("Software\\Game", "Runs", 1, 2));
  ASSERT_TRUE(SRegFlush());
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(abandoned));
  for (const std::string& copy : kept) EXPECT_TRUE(Corvanta::Test::TempDir::Exists(copy)) << copy;
}

TEST_F(Registry, ReadsCopyBoundedAndRefuseTheWrongType) {
  ASSERT_TRUE(SRegSaveString("Software\\Game", "Long", 1, "abcdefghijklmnopqrst"));
  char small[8];
  // Eight bytes hold seven characters and the terminator. A value that is cut to fit still counts
  // as a successful read.
  ASSERT_TRUE(SRegReadString("Software\\Game", "Long", 1, small, sizeof small));
  EXPECT_STREQ(small, "abcdefg");
  int number = 99;
  EXPECT_FALSE(SRegReadNumber("Software\\Game", "Long", 1, &number));
  // A refused read leaves the caller's variable as it was.
  EXPECT_EQ(number, 99);
  ASSERT_TRUE(SRegSaveNumber("Software\\Game", "Long", 1, 3)) << "a save replaces a value of another type";
  EXPECT_EQ(ReadString("Software\\Game", "Long", 1), "<missing>");
  EXPECT_TRUE(SRegReadNumber("Software\\Game", "Long", 1, &number));
  EXPECT_EQ(number, 3);
}

// One key and value name that the registry must turn down. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores and must be unique in the list.
struct RefusedKey {
  const char* name;
  std::string key;
  std::string valueName;
};

class RefusedKeys : public RegistryFixture, public ::testing::WithParamInterface<RefusedKey> {};

TEST_P(RefusedKeys, AreNeitherSavedNorReadNorWritten) {
  const RefusedKey& c = GetParam();
  // This record is the target of the LineEndInName case: written raw, its line feed would start a
  // new line reading as the header of exactly this value.
  WriteUserFile("Software", "$Current User\\Software\\X\n/opt\n");
  EXPECT_FALSE(SRegSaveString(c.key.c_str(), c.valueName.c_str(), 1, "value"));
  EXPECT_FALSE(SRegSaveNumber(c.key.c_str(), c.valueName.c_str(), 4, 1));
  // Starts as true so that the check below passes only if the read really reports a failure.
  bool found = true;
  ReadString(c.key.c_str(), c.valueName.c_str(), 1, &found);
  EXPECT_FALSE(found);
  // Removal reports success even for a refused key, unlike saving and reading. The file comparison
  // below shows that it changed nothing.
  EXPECT_TRUE(SRegRemoveValue(c.key.c_str(), c.valueName.c_str(), 1));
  ASSERT_TRUE(SRegFlush());
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(UserFile("Software")), "$Current User\\Software\\X\n/opt\n");
  // The refused saves left nothing to write, so the flush had no reason to create the shared
  // folder.
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(temp.Join("shared/Corvanta")));
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(temp.Join("home/x.prefs")));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RefusedKeys,
    ::testing::Values(RefusedKey{"EmptyKey", "", "Name"}, RefusedKey{"EmptyName", "Software", ""},
                      RefusedKey{"SlashInFirstComponent", "../../x\\Game", "Name"},
                      RefusedKey{"SlashLeadsElsewhere", "a/b\\Game", "Name"},
                      RefusedKey{"DotDot", "..\\Game", "Name"},
                      RefusedKey{"LineEndInKey", "Software\\Ga\nme", "Name"},
                      RefusedKey{"LineEndInName", "Software\\Game", "Na\n$Current User\\Software\\X"},
                      // Cut to 1023 characters it would name another value.
                      RefusedKey{"TooLongToStoreWhole", "Software\\" + std::string(1100, 'k'), "Name"}),
    [](const ::testing::TestParamInfo<RefusedKey>& info) { return std::string(info.param.name); });

// The subtraction takes off 13 characters for the root with its backslash, 9 for "Software\" and 2
// for "\N", which leaves 999 for the run of k.
TEST_F(Registry, TheLongestStorableNameIsKeptWhole) {
  // "Current User\" + key + "\" + name is 1023 characters.
  std::string key = "Software\\" + std::string(1023 - 13 - 9 - 2, 'k');
  ASSERT_TRUE(SRegSaveString(key.c_str(), "N", 1, "whole"));
  // One character more makes 1024, and the save fails instead of storing a shortened name.
  ASSERT_FALSE(SRegSaveString((key + "k").c_str(), "N", 1, "cut"));
  ASSERT_TRUE(SRegFlush());
  // Read after the flush, so the long name has passed through the file as well as the table.
  EXPECT_EQ(ReadString(key.c_str(), "N", 1), "whole");
}

}  // namespace
}  // namespace Corvanta::Installer::RegistryTest
