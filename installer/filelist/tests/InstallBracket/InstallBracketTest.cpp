// The install bracket (banner, install-log registration, success line) and the non-fatal blocks
// as the phases run them, among fake operations that record their calls.
#include <cctype>

#include <gtest/gtest.h>

#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/FileList/Test/FakeOperation.h"
#include "Corvanta/Installer/Foundation/Services.h"

namespace FileListTests {
namespace {

// Runs a factory with an empty attribute list, which is an array holding nothing but its closing
// null. The new operation comes back as a raw pointer, which the tests hand straight to the list.
FileOperation* Make(FileOperationFactory create) {
  FileOperation* operation = nullptr;
  const char* none[] = {nullptr};
  EXPECT_EQ(create(&operation, none).level, InstallerStatus::kSuccess);
  EXPECT_NE(operation, nullptr);
  return operation;
}

// ctime's form without its line feed: weekday, month, day padded to two, time, year.
bool IsCtimeForm(const std::string& text) {
  // Each letter of the shape names a class of character and anything else has to match itself.
  // "Wed Jun  5 09:07:03 2024" fits: the first digit of the day may be a blank, which is what 'D'
  // allows and 'd' does not. The length is compared first, so the loop can index both strings.
  const std::string shape = "Aaa Aaa Dd 00:00:00 0000";
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    // The character functions are undefined for negative values, which a plain char above 127 can
    // have.
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool fits = shape[i] == 'A'   ? std::isupper(c)
                : shape[i] == 'a' ? std::islower(c)
                : shape[i] == 'D' ? (c == ' ' || std::isdigit(c))
                : shape[i] == 'd' || shape[i] == '0' ? std::isdigit(c)
                                                     : c == static_cast<unsigned char>(shape[i]);
    if (!fits) return false;
  }
  return true;
}

class InstallFolderService : public InstallerStateService {
 public:
  std::string GetInstallFolder() override { return "\\opt\\Gravok II\\"; }
};

// Records the registrations and answers with the result its test set.
class RecordingRegistration : public ConflictRegistration {
 public:
  // The call is recorded before the answer is given, so a test can check the arguments even when
  // the answer is an error.
  InstallerStatus AddFileOrWarn(int32_t pass, const std::string& path, bool optional) override {
    calls.push_back({pass, path, optional});
    return answer;
  }
  struct Call {
    int32_t pass;
    std::string path;
    bool optional;
  };
  std::vector<Call> calls;
  InstallerStatus answer;
};

// Sets the product name, the two message texts and the folder that the bracket writes into the
// log. TearDown detaches the two services first, because they are members of the fixture and are
// destroyed with it, and leaves the base class for last.
class InstallBracket : public PhaseTest {
 protected:
  void SetUp() override {
    PhaseTest::SetUp();
    InstallerProductData.Set("DisplayProductName", "Gravok II");
    InstallerLocalization.Set("Installing%sTo%sOn%s", "Installing %s to %s on %s.");
    InstallerLocalization.Set("InstallSuccessful", "Gravok II was installed.");
    // The state and the service name the same folder, both with backslashes. The tests expect
    // "/opt/Gravok II/", so they also show that the path is converted before it is logged or
    // registered.
    GetInstallerState().installFolder = "\\opt\\Gravok II\\";
    SetInstallerStateService(&folder);
    SetConflictRegistration(&registration);
  }
  void TearDown() override {
    SetConflictRegistration(nullptr);
    SetInstallerStateService(nullptr);
    GetInstallerState().installFolder.clear();
    for (const char* name : kVariantConditions) TheConditions.SetCondition(name, false);
    InstallerProductData.ResetToDefaults();
    InstallerLocalization.ResetToDefaults();
    PhaseTest::TearDown();
  }

  // SetCondition works on conditions shared between tests, so this list serves to clear the
  // variants both before a case and after a test.
  static constexpr const char* kVariantConditions[] = {"MigrationInstallVT", "24xMigrationInstallVT", "FullInstallVT"};

  InstallFolderService folder;
  RecordingRegistration registration;
};

// The same attributes, "pass" with the value "2", go to the four factories. The two that open
// something answer with an error and leave the pointer null; the two that close something create
// their operation as if nothing had been passed.
TEST_F(InstallBracket, OnlyTheStartsRefuseAttributesEachNamingItsFactory) {
  struct Case {
    const char* name;
    FileOperationFactory create;
    const char* refusal;  // null: attributes are not looked at
  } cases[] = {
      {"BeginInstall", BeginInstall::Create, "(BeginInstall::Create)"},
      {"BeginNonfatal", BeginNonfatal::Create, "(BeginNonfatal::Create)"},
      {"FinishInstall", FinishInstall::Create, nullptr},
      {"EndNonfatal", EndNonfatal::Create, nullptr},
  };
  const char* attributes[] = {"pass", "2", nullptr};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileOperation* place = nullptr;
    InstallerStatus result = c.create(&place, attributes);
    // Takes ownership before the checks, so the operation is freed even if an assertion leaves the
    // test early. The raw pointer is kept for the null comparisons.
    std::unique_ptr<FileOperation> made(place);
    if (c.refusal) {
      EXPECT_EQ(result.level, InstallerStatus::kError);
      // A search backwards that may start no later than position 0 can find the text there or
      // nowhere, which makes this a test for the beginning of the message.
      EXPECT_EQ(result.message.rfind("Unrecognized attribute. ", 0), 0u) << result.message;
      EXPECT_NE(result.message.find(c.refusal), std::string::npos) << result.message;
      EXPECT_EQ(place, nullptr);
    } else {
      EXPECT_EQ(result.level, InstallerStatus::kSuccess);
      ASSERT_NE(place, nullptr);
      EXPECT_EQ(made->Validate().level, InstallerStatus::kSuccess);
    }
  }
}

// A variant adds a suffix to the product name, and either migration variant goes before the full
// one. In those two cases the full condition is set first, so it is not the order of setting that
// decides.
TEST_F(InstallBracket, TheBannerNamesTheFirstVariantSetTheFolderInSlashesAndTheTime) {
  struct Case {
    const char* name;
    std::vector<const char*> set;
    const char* title;
  } cases[] = {
      {"no variant", {}, "Gravok II"},
      {"migration", {"MigrationInstallVT"}, "Gravok II - 2.x.x Migration Installer"},
      {"2.4 migration", {"24xMigrationInstallVT"}, "Gravok II - 2.4.x Migration Installer"},
      {"full", {"FullInstallVT"}, "Gravok II - Full Installer"},
      {"migration before full", {"FullInstallVT", "MigrationInstallVT"}, "Gravok II - 2.x.x Migration Installer"},
      {"2.4 migration before full", {"FullInstallVT", "24xMigrationInstallVT"},
       "Gravok II - 2.4.x Migration Installer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : kVariantConditions) TheConditions.SetCondition(name, false);
    for (const char* name : c.set) TheConditions.SetCondition(name, true);
    // Without this the search below could find the banner of an earlier case.
    GetInstallLog().ClearInstallLog();
    BeginInstall banner;
    EXPECT_EQ(banner.Preflight().level, InstallerStatus::kSuccess);
    std::string log = LogText();
    std::string start = "Installing " + std::string(c.title) + " to /opt/Gravok II/ on ";
    size_t at = log.find(start);
    ASSERT_NE(at, std::string::npos) << log;
    // The end is looked for as a full stop with its line break, because a title such as "2.4.x
    // Migration Installer" has full stops of its own. What lies between "on " and that end is the
    // time.
    size_t end = log.find(".\r\n", at);
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_TRUE(IsCtimeForm(log.substr(at + start.size(), end - at - start.size()))) << log;
  }
}

// Takes one list through its phases in order, with a fake operation between the start and the
// finish. The operations share one log, so the positions of the two texts in it show which was
// written first.
TEST_F(InstallBracket, AnInstallWritesTheBannerOnceAndTheSuccessLineLast) {
  list.Add(Make(BeginInstall::Create));
  Add("copy");
  list.Add(Make(FinishInstall::Create));
  EXPECT_TRUE(list.Validate(collected));
  EXPECT_TRUE(list.CalculateDiskSpaceAndInstallDurations(collected));
  EXPECT_TRUE(list.CheckForConflicts(collected));
  EXPECT_TRUE(list.Preflight(collected));
  EXPECT_TRUE(list.Execute(collected));
  EXPECT_TRUE(list.Postflight(collected));
  EXPECT_TRUE(collected.empty());  // the success line is a message: logged, not collected
  std::string log = LogText();
  size_t banner = log.find("Installing Gravok II to");
  ASSERT_NE(banner, std::string::npos) << log;
  // The search starts one character after the first banner, so a hit would be a second banner from
  // another phase.
  EXPECT_EQ(log.find("Installing Gravok II to", banner + 1), std::string::npos) << log;
  size_t success = log.find("Gravok II was installed.\r\n");
  EXPECT_NE(success, std::string::npos) << log;
  EXPECT_GT(success, banner);
}

// ConflictCheck builds the path from the folder, the log file name and ".html", and registers it
// for pass 1. A warning from the registration becomes a plain success with no message, while an
// error or a cancel is returned with its level and text.
TEST_F(InstallBracket, TheInstallLogIsRegisteredAsAnOptionalFileOfTheFirstPass) {
  struct Case {
    const char* name;
    // In the case without a name the registration is set to answer with an error. Success there
    // shows that it was not asked, which the empty call list confirms.
    const char* logFileName;  // null: the product keeps no install log
    InstallerStatus answer;
    int32_t level;  // ConflictCheck's result
  } cases[] = {
      {"no log", nullptr, InstallerStatus::MakeError("unused"), InstallerStatus::kSuccess},
      {"registered", "Gravok II Install Log", InstallerStatus::OK, InstallerStatus::kSuccess},
      {"warning dropped", "Gravok II Install Log", InstallerStatus::MakeWarning("in use"), InstallerStatus::kSuccess},
      {"error passed on", "Gravok II Install Log", InstallerStatus::MakeError("no room"), InstallerStatus::kError},
      {"cancel passed on", "Gravok II Install Log", Status(InstallerStatus::kCancel, "stopped"),
       InstallerStatus::kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the log file name of the previous case, so that a null name really leaves it
    // undefined.
    InstallerProductData.ResetToDefaults();
    if (c.logFileName) InstallerProductData.Set("LogFileName", c.logFileName);
    registration.calls.clear();
    registration.answer = c.answer;
    InstallerStatus result = FinishInstall().ConflictCheck();
    EXPECT_EQ(result.level, c.level);
    if (c.level != InstallerStatus::kSuccess) {
      EXPECT_EQ(result.message, c.answer.message);
    } else {
      EXPECT_TRUE(result.message.empty());
    }
    if (!c.logFileName) {
      EXPECT_TRUE(registration.calls.empty());
      continue;
    }
    ASSERT_EQ(registration.calls.size(), 1u);
    EXPECT_EQ(registration.calls[0].pass, 1);
    EXPECT_EQ(registration.calls[0].path, "/opt/Gravok II/Gravok II Install Log.html");
    EXPECT_TRUE(registration.calls[0].optional);
  }
}

// Setting null does not leave callers with nothing to call: GetConflictRegistration still returns
// an object, and that one answers with success. FinishInstall can therefore register its log file
// without testing for a manager.
TEST_F(InstallBracket, WithoutAConflictManagerNothingIsRegistered) {
  SetConflictRegistration(nullptr);
  InstallerProductData.Set("LogFileName", "Gravok II Install Log");
  EXPECT_EQ(GetConflictRegistration().AddFileOrWarn(1, "/opt/x.html", false).level, InstallerStatus::kSuccess);
  EXPECT_EQ(FinishInstall().ConflictCheck().level, InstallerStatus::kSuccess);
}

// A file list's executing phase: "<" and ">" open and close a block, "job:X" queues a job that
// fails with X, "fail:X" fails with X itself, "ok" does nothing.
struct BlockCase {
  const char* name;
  std::vector<std::string> script;
  // The expected result of Execute: false when an error was raised outside a block, true when the
  // errors were downgraded.
  bool goesOn;
  std::vector<std::string> collected;   // the ERROR texts collected, in order
  std::vector<std::string> downgraded;  // texts logged as plain messages
};

// GoogleTest finds this function by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

// Blocks nest by depth. In InnerEndKeepsTheOuterBlockOpen the marks take the depth from 0 to 1, 2
// and back to 1, so "inner failed" is still downgraded; the next end brings it to 0 and "later
// failed" is collected. In the last case the job's error belongs to the time before the block, so
// it stops the list, and "copy failed" is expected in neither result.
const BlockCase kBlockCases[] = {
    {"BlockTakesItsJobAndOwnErrors", {"<", "job:read failed", "fail:copy failed", ">", "ok"}, true, {},
     {"read failed", "copy failed"}},
    // The block's job error is reported by its end, which still closes the block.
    {"JobErrorAtTheEndStillClosesTheBlock", {"<", "job:read failed", ">", "fail:later failed"}, false,
     {"later failed"}, {"read failed"}},
    {"InnerEndKeepsTheOuterBlockOpen", {"<", "<", ">", "fail:inner failed", ">", "fail:later failed"}, false,
     {"later failed"}, {"inner failed"}},
    // The job error comes in when the inner block opens, which opens it all the same, so its end
    // does not close the outer one.
    {"JobErrorAtAnInnerStartStillOpensIt",
     {"<", "job:read failed", "<", ">", "fail:inner failed", ">", "fail:later failed"}, false, {"later failed"},
     {"read failed", "inner failed"}},
    {"JobsBeforeTheBlockReportOutsideIt", {"job:read failed", "<", "fail:copy failed", ">"}, false,
     {"read failed"}, {}},
};

// The text is a line of its own, not the text of an "{Error}: " or "{Warning}: " line.
bool LoggedAsMessage(const std::string& log, const std::string& text) {
  size_t at = log.find(text + "\r\n");
  return at != std::string::npos && (at < 2 || log.compare(at - 2, 2, ": ") != 0);
}

class NonfatalBlock : public PhaseTest, public ::testing::WithParamInterface<BlockCase> {};

// Turns a script into operations, executes the list once and compares three things: whether it
// goes on, which errors were collected, and which texts the log holds as messages.
TEST_P(NonfatalBlock, DowngradesExactlyTheErrorsInsideIt) {
  const BlockCase& c = GetParam();
  int count = 0;
  for (const std::string& step : c.script) {
    // The count runs over the block marks as well, so the number in a name is the step's place in
    // the script: in "<", "job:read failed" the job is op2.
    std::string name = "op" + std::to_string(++count);
    if (step == "<") {
      list.Add(Make(BeginNonfatal::Create));
    } else if (step == ">") {
      list.Add(Make(EndNonfatal::Create));
    } else if (step.rfind("job:", 0) == 0) {
      InstallerStatus failure = InstallerStatus::MakeError(step.substr(4));
      // The status is captured by value because the function runs during Execute, when the
      // variable of this loop pass is gone.
      Add(name).During("Execute", [failure] { QueueJobStatus(failure); });
    } else if (step.rfind("fail:", 0) == 0) {
      Add(name).Returns("Execute", InstallerStatus::MakeError(step.substr(5)));
    } else {
      Add(name);
    }
  }
  EXPECT_EQ(list.Execute(collected), c.goesOn);
  std::vector<std::string> texts;
  for (const InstallerStatus& status : collected) texts.push_back(status.message);
  // The collected texts must match completely and in order, so a downgraded error that was also
  // collected would fail here.
  EXPECT_EQ(texts, c.collected);
  std::string log = LogText();
  for (const std::string& text : c.downgraded) {
    EXPECT_TRUE(LoggedAsMessage(log, text)) << text << " in " << log;
  }
  // A list that stopped may not have reached its closing marks, so the state is checked just for
  // scripts that ran to their end.
  if (c.goesOn) {
    EXPECT_FALSE(GetInstallerState().IsInNonfatal());
  }
}

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Scripts, NonfatalBlock, ::testing::ValuesIn(kBlockCases),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// A nonfatal block protects execution, not validation: the error is collected as it is. The
// journal ends with "bad.Validate", so the operation after the block was not validated, and the
// state does not count as inside a block afterwards.
TEST_F(PhaseTest, AValidateErrorInsideANonfatalBlockStopsValidating) {
  list.Add(Make(BeginNonfatal::Create));
  Add("bad").Returns("Validate", InstallerStatus::MakeError("bad attribute"));
  list.Add(Make(EndNonfatal::Create));
  Add("after");
  EXPECT_FALSE(list.Validate(collected));
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0].message, "bad attribute");
  EXPECT_EQ(journal, (Journal{"bad.Validate"}));
  EXPECT_FALSE(GetInstallerState().IsInNonfatal());
}

}  // namespace
}  // namespace FileListTests
