/*
 * Passes command lines to InstallerParseCommandLine and reads the outcome back by option number.
 * The options and the result of the first parse are kept for the whole process, so a test has to
 * reset them before it can parse again. InstallerSetOption writes to the same options directly,
 * without a command line. A refused argument must give a message that helps the user type the
 * right one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Test/OptionsTesting.h"

namespace I = Corvanta::Installer;

namespace {
class InstallerOptions : public ::testing::Test {
 protected:
  // Reset before the test as well as after it, so that a parse made elsewhere in the process
  // cannot stand in for the one under test.
  void SetUp() override { I::Testing::ResetOptions(); }
  void TearDown() override { I::Testing::ResetOptions(); }

  // Puts a program name in front, as in the arguments of main, so the tests list only what a user
  // would type. The pointers are handed on as they are, so the strings must live until the call
  // returns.
  static I::InstallerStatus Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "Installer");
    return I::InstallerParseCommandLine(int(args.size()), args.data());
  }
};
}  // namespace

// The value may follow "=" or be the next argument, spaces included. The locale is given once in
// each form and the later deDE wins. The argument without leading dashes is passed over without an
// error.
TEST_F(InstallerOptions, StoresBothWrittenFormsAndTheLastOfARepeatedOption) {
  I::InstallerStatus status = Parse({"--path", "/Volumes/Disc 1", "--locale=frFR", "stray argument",
                                     "--patchlist", "a.vrk", "--locale", "deDE", "--patchlist=b.vrk",
                                     "--hiddenProcessing=1", "--cancelAt", ""});
  EXPECT_EQ(status.level, I::InstallerStatus::kSuccess) << status.message;
  EXPECT_EQ(I::InstallerGetOption(I::kOptionPath), "/Volumes/Disc 1");
  EXPECT_EQ(I::InstallerGetOption(I::kOptionLocale), "deDE");
  EXPECT_EQ(I::InstallerGetOption(I::kOptionPatchList), "b.vrk");
  // Unlike the single option, which keeps only b.vrk, the patch list collects every file in the
  // order given.
  EXPECT_EQ(I::InstallerGetPatchList(), (std::vector<std::string>{"a.vrk", "b.vrk"}));
  EXPECT_EQ(I::InstallerGetOption(I::kOptionHiddenProcessing), "1");
  EXPECT_EQ(I::InstallerGetOption(I::kOptionCancelAt), "");  // an empty value is no value
  EXPECT_EQ(I::InstallerGetOption(I::kOptionTomes), "");
}

// The numbers are written out here rather than taken from the constants, so renumbering an option
// makes this test fail. 0, 2, 3 and 4 have no name and do not appear.
TEST_F(InstallerOptions, EveryNamedOptionReachesItsNumber) {
  struct Case {
    const char* name;
    int32_t number;
  } cases[] = {
      {"path", 1},
      {"conditions", 5},
      {"errors", 6},
      {"nondestructive", 7},
      {"noverify", 8},
      {"forceincremental", 9},
      {"externalpatchcmd", 10},
      {"externallocalizationxml", 11},
      {"externalproductdataxml", 12},
      {"externalproductvariantxml", 13},
      {"locale", 14},
      {"localelist", 15},
      {"weaksignaturecheck", 16},
      {"destination", 17},
      {"skippostlaunch", 18},
      {"nopatchnotes", 19},
      {"patchlist", 20},
      {"mfil", 21},
      {"hiddenProcessing", 22},
      {"hiddenPort", 23},
      {"hiddenagentcommport", 24},
      {"hiddenagenttaskid", 25},
      {"agentdebug", 26},
      {"toolsPatching", 27},
      {"tomes", 28},
      {"passthroughparams", 29},
      {"optout", 30},
      {"xml", 31},
      {"testui", 32},
      {"cancelAt", 33},
      {"gamepath", 34},
      {"productcode", 35},
      {"silent", 36},
      {"noui", 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed for each row: without it the second parse would be ignored and the first row's option
    // would still be set.
    I::Testing::ResetOptions();
    // Held in a variable because the parser receives only a pointer into it.
    std::string arg = std::string("--") + c.name + "=v";
    ASSERT_EQ(Parse({arg.c_str()}).level, I::InstallerStatus::kSuccess);
    // Looks at all the numbers, not just the expected one, so a name that also filled another slot
    // would be caught.
    for (int32_t n = 0; n < I::kOptionCount; ++n) EXPECT_EQ(I::InstallerGetOption(n), n == c.number ? "v" : "");
  }
}

// One bad argument is enough to refuse the line, even between good ones, and the message puts its
// name in quotes.
TEST_F(InstallerOptions, ARejectedArgumentIsAnErrorNamingIt) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* named;
  } cases[] = {
      {"unknown name in the middle", {"--tomes", "T", "--bogus", "x", "--xml", "Main.xml"}, "--bogus"},
      {"names are case-sensitive", {"--Path", "p"}, "--Path"},
      {"value missing at the end", {"--xml", "Main.xml", "--productcode"}, "--productcode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    I::Testing::ResetOptions();
    I::InstallerStatus status = Parse(c.args);
    EXPECT_EQ(status.level, I::InstallerStatus::kError);
    EXPECT_NE(status.message.find(std::string("\"") + c.named + "\""), std::string::npos) << status.message;
    EXPECT_NE(status.message.find("(InstallerParseCommandLine)"), std::string::npos);
    // The message names what would have been accepted, in the form to type it.
    for (const char* accepted : {"--path=value", "--destination=value", "--tomes=value", "--cancelAt=value", "--noui=value"})
      EXPECT_NE(status.message.find(accepted), std::string::npos) << accepted << " in " << status.message;
    // Counts the options offered in the message. The table above has number 1 and numbers 5 to 37,
    // which makes 1 + 33 = 34; a new named option changes this count.
    size_t named = 0;
    for (size_t at = status.message.find("=value"); at != std::string::npos; at = status.message.find("=value", at + 1))
      ++named;
    EXPECT_EQ(named, 34u) << status.message;  // every option that has a name
    // A second call (the start-up's) gives the same refusal.
    EXPECT_EQ(I::InstallerParseCommandLine(0, nullptr).message, status.message);
  }
}

TEST_F(InstallerOptions, OnlyTheFirstParseCounts) {
  ASSERT_EQ(Parse({"--destination", "/opt/Gravok"}).level, I::InstallerStatus::kSuccess);
  // The unknown --bogus would be an error in a first parse. Success here shows that the later line
  // is not even looked at.
  EXPECT_EQ(Parse({"--destination", "/elsewhere", "--bogus"}).level, I::InstallerStatus::kSuccess);
  EXPECT_EQ(I::InstallerGetOption(I::kOptionDestination), "/opt/Gravok");
}

TEST_F(InstallerOptions, NumbersOutsideTheTableAreRefused) {
  EXPECT_TRUE(I::InstallerSetOption("/Users/me/Gravok.vrk", I::kOptionPath));
  EXPECT_EQ(I::InstallerGetOption(I::kOptionPath), "/Users/me/Gravok.vrk");
  // Number 0 has no name on the command line but can still be set and read by number.
  EXPECT_TRUE(I::InstallerSetOption("zero", 0));
  EXPECT_EQ(I::InstallerGetOption(0), "zero");
  // Just below the range, the first number past its end, and one far outside. Setting reports
  // false, while reading gives an empty string instead of failing.
  for (int32_t n : {-1, int32_t(I::kOptionCount), 1000}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(I::InstallerSetOption("x", n));
    EXPECT_EQ(I::InstallerGetOption(n), "");
  }
  // A null value is accepted and clears what was stored before.
  EXPECT_TRUE(I::InstallerSetOption(nullptr, I::kOptionPath));
  EXPECT_EQ(I::InstallerGetOption(I::kOptionPath), "");
}
