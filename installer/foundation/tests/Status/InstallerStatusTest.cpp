/*
 * Checks the status value that installer steps hand back: a level, a message and an action with a
 * text. Most of the weight lies on Merge, which folds the results of several steps into one status
 * and treats the message and the action by different rules. Tables of cases drive the merge,
 * factory and level name tests, and each case carries a label or level that shows up in a failure.
 * The last test covers the formatter that writes into a buffer of fixed capacity.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"

using Corvanta::Installer::InstallerStatus;
using S = InstallerStatus;

namespace {
// Builds a status with any level and action, including pairs that the factories do not give, such
// as a cancel that carries an open action.
S Make(int32_t level, const char* message, int32_t kind, const char* text = "") {
  return S(level, message, S::Action{kind, text});
}
}  // namespace

// A result of equal or higher level replaces level and message; a lower one is dropped whole,
// action included. The action is taken only while the current one is none. For two errors, "open"
// with kActionOpen and then "write" with kActionWrite, the outcome is therefore the message
// "write" with the action kActionOpen.
TEST(InstallerStatusMerge, KeepsTheMostSevereAndTheFirstAction) {
  struct Case {
    const char* name;
    // The order matters: ties go to the later message but to the earlier action.
    std::vector<S> merged;  // in order, into a fresh OK
    int32_t level;
    const char* message;
    int32_t kind;
    const char* text;
  } cases[] = {
      {"warning into ok", {S::MakeWarning("w")}, S::kWarning, "w", S::kActionNone, ""},
      {"ok after a warning is dropped", {S::MakeWarning("w"), S::OK}, S::kWarning, "w", S::kActionNone, ""},
      {"message after a warning is dropped", {S::MakeWarning("w"), Make(S::kMessage, "m", 100)},
       S::kWarning, "w", S::kActionNone, ""},
      {"ties replace the message", {S::MakeError("first"), S::MakeError("second")}, S::kError, "second",
       S::kActionDefaultError, ""},
      {"first action sticks",
       {Make(S::kError, "open", S::kActionOpen), Make(S::kError, "write", S::kActionWrite)},
       S::kError, "write", S::kActionOpen, ""},
      {"action text travels with the first action",
       {Make(S::kError, "read", S::kActionMediaRead, "/a/b"), Make(S::kError, "space", S::kActionLackOfSpace, "12")},
       S::kError, "space", S::kActionMediaRead, "/a/b"},
      {"a none action is replaced later",
       {S::MakeWarning("w"), Make(S::kError, "e", S::kActionWrite)}, S::kError, "e", S::kActionWrite, ""},
      {"a default error action never changes",
       {S::MakeError("e"), Make(S::kCancel, "c", S::kActionOpen), Make(S::kCancel, "c2", S::kActionWrite)},
       S::kCancel, "c2", S::kActionDefaultError, ""},
      {"cancel beats error", {S::MakeError("e"), Make(S::kCancel, "stop", 100), S::MakeError("late")},
       S::kCancel, "stop", S::kActionDefaultError, ""},
      {"a dropped result leaves its action behind",
       {S::MakeWarning("w"), Make(S::kMessage, "m", S::kActionOpen), S::MakeError("e")},
       S::kError, "e", S::kActionDefaultError, ""},
      {"ok into ok", {S::OK, S::OK}, S::kSuccess, "", S::kActionNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh status starts at success with no action, so the first result above success sets
    // both.
    S current;
    for (const S& result : c.merged) current.Merge(result);
    EXPECT_EQ(current.level, c.level);
    EXPECT_EQ(current.message, c.message);
    EXPECT_EQ(current.action.kind, c.kind);
    EXPECT_EQ(current.action.text, c.text);
  }
}

// Assign takes level and message without comparing severity, so an error can become a warning. The
// action already held stays, together with its text, which is where Assign and plain copying
// differ.
TEST(InstallerStatusMerge, AssignFollowsTheSourceEvenWhenItIsLessSevere) {
  S target = Make(S::kError, "e", S::kActionOpen, "x");
  target.Assign(S::MakeWarning("w"));
  EXPECT_EQ(target.level, S::kWarning);
  EXPECT_EQ(target.message, "w");
  EXPECT_EQ(target.action.kind, S::kActionOpen);
  EXPECT_EQ(target.action.text, "x");
}

// The factories for errors come in two forms, for std::string and for characters, and a null
// character pointer gives an empty message. MakeError sets the default error action, whereas a
// warning carries none.
TEST(InstallerStatusFactories, GiveTheirLevelsAndActions) {
  struct Case {
    const char* name;
    S status;
    int32_t level;
    const char* message;
    int32_t kind;
  } cases[] = {
      {"default", S(), S::kSuccess, "", S::kActionNone},
      {"OK", S::OK, S::kSuccess, "", S::kActionNone},
      {"error from std::string", S::MakeError(std::string("a")), S::kError, "a", S::kActionDefaultError},
      {"error from characters", S::MakeError("b"), S::kError, "b", S::kActionDefaultError},
      {"error from null", S::MakeError(static_cast<const char*>(nullptr)), S::kError, "", S::kActionDefaultError},
      {"error with action", S::MakeErrorWithAction("c", {S::kActionWrite, {}}), S::kError, "c", S::kActionWrite},
      {"error with action from std::string",
       S::MakeErrorWithAction(std::string("d"), {S::kActionOpen, {}}), S::kError, "d", S::kActionOpen},
      {"warning", S::MakeWarning("w"), S::kWarning, "w", S::kActionNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status.level, c.level);
    EXPECT_EQ(c.status.message, c.message);
    EXPECT_EQ(c.status.action.kind, c.kind);
    // None of these factories is given an action text, so it must be empty in each case.
    EXPECT_TRUE(c.status.action.text.empty());
  }
  EXPECT_EQ(S::NoAction.kind, S::kActionNone);
}

// A copy shares the storage of the action text until one side changes it. The append gives b its
// own storage, so a still reads the old text.
TEST(InstallerStatusFactories, CopiesShareTheActionTextAndStayIndependent) {
  S a = Make(S::kError, "e", S::kActionMediaRead, "/disc/file");
  S b = a;
  EXPECT_TRUE(b.action.text.SharesStorageWith(a.action.text));
  b.action.text += "!";
  EXPECT_EQ(a.action.text, "/disc/file");
  EXPECT_EQ(b.action.text, "/disc/file!");
}

// Shorter names are padded on the left, so printed levels line up in a column. Numbers on either
// side of the known range, here 5 and -1, give UNKNOWN.
TEST(InstallerStatusLevels, PrintedNamesArePaddedToSeven) {
  struct Case {
    int32_t level;
    const char* name;
  } cases[] = {{0, "SUCCESS"}, {1, "MESSAGE"}, {2, "WARNING"}, {3, "  ERROR"}, {4, " CANCEL"}, {5, "UNKNOWN"}, {-1, "UNKNOWN"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_STREQ(S::LevelName(c.level), c.name);
  }
}

TEST(InstallerStatusFormatToBuffer, CutsAt1023CharactersAndTerminates) {
  char buffer[2048];
  // Fills the buffer, which is larger than the formatter's capacity, with a known byte so that a
  // write beyond that capacity can be seen.
  std::memset(buffer, 'x', sizeof buffer);
  std::string long_text(1500, 'a');
  int n = Corvanta::Installer::FormatToBuffer(buffer, "%s", long_text.c_str());
  // The result is the length the whole text would have had, as with snprintf, and not the 1023
  // characters that were stored. A caller can detect a cut by comparing the two.
  EXPECT_EQ(n, 1500);
  EXPECT_EQ(std::strlen(buffer), 1023u);
  EXPECT_EQ(buffer[1024], 'x');  // nothing written past the fixed capacity

  // The call passes no buffer size, so a caller's buffer needs the full capacity even for a text
  // as short as this one.
  char small[Corvanta::Installer::kFormatToBufferSize];
  Corvanta::Installer::FormatToBuffer(small, "%lld", -42ll);
  EXPECT_STREQ(small, "-42");
}
