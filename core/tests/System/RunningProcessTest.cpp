/*
 * Checks how a running program is matched to a path or a name, first as a plain comparison of
 * texts and then against the live process table. The second test builds a bundle in a scratch
 * folder, starts it, waits until the table shows it, and queries it in several forms. It then ends
 * the child and checks that the match is gone.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Corvanta/System.h"
#include "System/SystemInternal.h"
#include "System/SystemTestSupport.h"

namespace Corvanta::System {
namespace {

// Paths match without regard to case when the given one is the location itself or lies below it,
// so "Foo.apple" fails although it begins with "Foo.app". By name, the last component must match
// whole, with or without ".app", and an empty name matches nothing.
TEST(ProcessMatching, WholeNamesAndFolderBoundaries) {
  struct {
    const char* location;
    const char* given;
    bool byName;
    bool expected;
  } cases[] = {
      {"/applications/foo.app", "/Applications/Foo.app/Contents/MacOS/Foo", false, true},
      {"/applications/foo.app", "/Applications/Foo.app", false, true},
      {"/applications/foo.app", "/Applications/Foo.apple", false, false},
      {"/applications/foo.app", "/Applications", false, false},
      {"/Applications/Foo.app", "Foo", true, true},
      {"/Applications/Foo.app", "foo.APP", true, true},
      {"/Applications/Foobar.app", "Foo", true, false},
      {"/Applications/Foo.app", "Fo", true, false},
      {"/Applications/Foo.app", "Foo.ap", true, false},
      {"/Applications/Foo.app", "Foo", false, false},
      {"/usr/bin/sleep", "sleep", true, true},
      {"/usr/bin/sleep", "sle", true, false},
      {"/usr/bin/sleep", "/usr/bin/sleep", false, true},
      {"/usr/bin/sleep", "/usr/bin/sleeper", false, false},
      {"/Applications/Foo.app", "", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Internal::ProcessMatches(c.location, c.given, c.byName), c.expected)
        << c.location << " / " << c.given << " byName=" << c.byName;
}

TEST(ProcessMatching, FindsARunningBundledProgram) {
  SystemTest::ScratchFolder scratch;
  std::string executable = SystemTest::MakeBundle(scratch.path(), "Foo", "/bin/sleep");
  ASSERT_FALSE(executable.empty());
  char* argv[] = {const_cast<char*>(executable.c_str()), const_cast<char*>("30"), nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv, environ), 0);
  // The table shows the new program once exec has happened (within 30 s on a busy machine).
  bool seen = false;
  // 3000 rounds of 10 ms make up the 30 s.
  for (int i = 0; i < 3000 && !seen; ++i) {
    seen = FindRunningProcess(executable.c_str(), 0, 0);
    if (!seen) usleep(10000);
  }
  EXPECT_TRUE(seen);
  std::string bundle = scratch / "Foo.app";
  std::string windowsForm = bundle;
  // Backslashes must be accepted as separators, so the same bundle path is asked for in both
  // forms.
  for (char& c : windowsForm)
    if (c == '/') c = '\\';
  EXPECT_TRUE(FindRunningProcess(bundle.c_str(), 0, 0));
  EXPECT_TRUE(FindRunningProcess(windowsForm.c_str(), 0, 0));
  // The table read once lists the bundle, and its locations match as FindRunningProcess does.
  const std::vector<std::string> locations = RunningProgramLocations(uint32_t(getuid()));
  bool listed = false, inside = false, beside = false;
  // Other programs of the user may be listed as well, so the flags gather over the whole list: one
  // hit is enough for the first two, while a single hit spoils the third.
  for (const std::string& location : locations) {
    listed = listed || location == bundle;
    // MakeBundle creates no Info.plist; the location matches because the path lies inside the
    // bundle, not because the file exists.
    inside = inside || ProgramLocationMatches(location.c_str(), (windowsForm + "\\Contents\\Info.plist").c_str(), false);
    beside = beside || ProgramLocationMatches(location.c_str(), (bundle + "le").c_str(), false);
  }
  EXPECT_TRUE(listed);
  EXPECT_TRUE(inside);
  EXPECT_FALSE(beside);
  EXPECT_TRUE(FindRunningProcess("Foo", 0, 1));
  EXPECT_FALSE(FindRunningProcess((bundle + "le").c_str(), 0, 0));
  EXPECT_FALSE(FindRunningProcess((scratch / "Fo.app").c_str(), 0, 0));
  EXPECT_FALSE(FindRunningProcess(nullptr, 0, 1));
  kill(child, SIGKILL);
  // kill only sends the signal. Waiting for the child makes sure it has ended and left the process
  // table before the last query.
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(FindRunningProcess(bundle.c_str(), 0, 0));
}

}  // namespace
}  // namespace Corvanta::System
