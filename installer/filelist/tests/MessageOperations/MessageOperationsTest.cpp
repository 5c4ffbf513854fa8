// <flunk>, <warn> and <log>: the text each takes from its attribute and what "validating" makes of it.
#include <gtest/gtest.h>

#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/FileList/MessageOperations.h"
#include "Corvanta/Installer/FileList/Test/FakeOperation.h"

namespace FileListTests {
namespace {

// The caller owns the result; the tests hand it to list.Add or to a unique_ptr. The vector is
// taken by value because the closing null is appended to it: {"message", "x"} reaches the factory
// as "message", "x", null, names and values in turn. The checks here do not end the test, so a
// failed factory can still make this return null.
FileOperation* MakeWith(FileOperationFactory create, std::vector<const char*> attributes) {
  attributes.push_back(nullptr);
  FileOperation* operation = nullptr;
  EXPECT_EQ(create(&operation, attributes.data()).level, InstallerStatus::kSuccess);
  EXPECT_NE(operation, nullptr);
  return operation;
}

class MessageOperations : public PhaseTest {
 protected:
  void SetUp() override {
    PhaseTest::SetUp();
    // Runs before each test body, so {Disc} in a message expands to 2 unless the test sets it
    // again.
    Symbols.Set("Disc", "2");
  }
  void TearDown() override {
    // The symbol table outlives a single test, so the value of Disc has to be taken back here.
    Symbols.ResetToDefaults();
    PhaseTest::TearDown();
  }
};

TEST_F(MessageOperations, EachClassGivesValidatingItsLevelOfTheTextExpandedAtParseTime) {
  struct Case {
    const char* name;
    FileOperationFactory create;
    int32_t level;
    int32_t action;
  } cases[] = {
      {"flunk", Flunk::Create, InstallerStatus::kError, InstallerStatus::kActionDefaultError},
      {"warn", Warn::Create, InstallerStatus::kWarning, InstallerStatus::kActionNone},
      {"log", Log::Create, InstallerStatus::kMessage, InstallerStatus::kActionNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left Disc at 3, so it is put back to 2 before the next operation is made.
    Symbols.Set("Disc", "2");
    std::unique_ptr<FileOperation> operation(MakeWith(c.create, {"message", "Insert disc {Disc} {Unknown}"}));
    Symbols.Set("Disc", "3");  // later changes do not reach the stored text
    // The second round shows that validating does not use up or change the stored message.
    for (int round = 0; round < 2; ++round) {
      InstallerStatus result = operation->Validate();
      EXPECT_EQ(result.level, c.level);
      // {Disc} became 2 when the factory ran. {Unknown} has no symbol and stays as written, braces
      // included.
      EXPECT_EQ(result.message, "Insert disc 2 {Unknown}");
      EXPECT_EQ(result.action.kind, c.action);
    }
    // The message belongs to validating alone: the later steps succeed, and the operation claims
    // neither progress nor disk space.
    EXPECT_EQ(operation->Execute().level, InstallerStatus::kSuccess);
    EXPECT_EQ(operation->ConflictCheck().level, InstallerStatus::kSuccess);
    EXPECT_EQ(operation->Postflight().level, InstallerStatus::kSuccess);
    EXPECT_EQ(operation->GetWeight(), 0.0f);
    EXPECT_EQ(operation->GetDiskSpace(), 0);
  }
}

TEST_F(MessageOperations, WithoutAMessageNothingIsLoggedOrCollectedAndAFlunkDoesNotFail) {
  list.Add(MakeWith(Flunk::Create, {}));
  list.Add(MakeWith(Warn::Create, {}));
  list.Add(MakeWith(Log::Create, {}));
  list.Add(MakeWith(Log::Create, {"message", ""}));
  Add("after");
  EXPECT_TRUE(list.Validate(collected));
  EXPECT_TRUE(collected.empty());
  EXPECT_TRUE(GetInstallLog().IsInstallLogEmpty());
  // Only fake operations write to the journal, so the one entry shows that validating went on past
  // all four message operations.
  EXPECT_EQ(journal, (Journal{"after.Validate"}));
  // Index 3 is the last Log added. Asked directly it still reports kMessage, so the empty log
  // above does not come from a success result.
  EXPECT_EQ(list.GetOperation(3)->Validate().level, InstallerStatus::kMessage);
}

TEST_F(MessageOperations, AnUnknownAttributeFailsTheFactoryButTheOperationKeepsItsMessage) {
  const char* attributes[] = {"colour", "red", "message", "Disc {Disc}", nullptr};
  FileOperation* place = nullptr;
  InstallerStatus result = Warn::Create(&place, attributes);
  // Takes ownership before the first ASSERT, which would leave the test at once and leak the
  // operation.
  std::unique_ptr<FileOperation> made(place);
  EXPECT_EQ(result.level, InstallerStatus::kError);
  EXPECT_EQ(result.message, "Unrecognized attribute \"colour\". (AttributeParser::Parse)");
  ASSERT_NE(place, nullptr);
  // "message" follows the unknown "colour" in the array, so parsing went on after the error and
  // expanded the text.
  EXPECT_EQ(made->Validate().message, "Disc 2");
}

TEST_F(MessageOperations, WarningsAreCollectedInOrderAndLogLinesOnlyLogged) {
  list.Add(MakeWith(Warn::Create, {"message", "first warning"}));
  list.Add(MakeWith(Log::Create, {"message", "a note for disc {Disc}"}));
  list.Add(MakeWith(Warn::Create, {"message", "second warning"}));
  EXPECT_TRUE(list.Validate(collected));
  ASSERT_EQ(collected.size(), 2u);
  EXPECT_EQ(collected[0].message, "first warning");
  EXPECT_EQ(collected[1].message, "second warning");
  std::string log = LogText();
  // The label is written between angle brackets and the log file escapes them, hence "&gt;" after
  // the word. The note from Log has no such label to search for. The three offsets are compared
  // below to prove the order.
  size_t first = log.find("Warning&gt;: first warning\r\n");
  size_t note = log.find("a note for disc 2\r\n");
  size_t second = log.find("Warning&gt;: second warning\r\n");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(note, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, note);
  EXPECT_LT(note, second);
}

TEST_F(MessageOperations, AFlunkStopsValidatingEvenInsideANonfatalBlock) {
  // An array holding only the closing null means no attributes.
  const char* none[] = {nullptr};
  FileOperation* open = nullptr;
  FileOperation* close = nullptr;
  ASSERT_EQ(BeginNonfatal::Create(&open, none).level, InstallerStatus::kSuccess);
  ASSERT_EQ(EndNonfatal::Create(&close, none).level, InstallerStatus::kSuccess);
  list.Add(open);
  list.Add(MakeWith(Flunk::Create, {"message", "This computer cannot run Gravok II."}));
  list.Add(close);
  Add("after");
  // The flunk sits between the opening and closing operations, yet its error is collected and ends
  // the phase.
  EXPECT_FALSE(list.Validate(collected));
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0].level, InstallerStatus::kError);
  EXPECT_EQ(collected[0].message, "This computer cannot run Gravok II.");
  // Of the four operations only "after" writes here, so an empty journal means that it was not
  // reached.
  EXPECT_TRUE(journal.empty());
  EXPECT_NE(LogText().find("Error&gt;: This computer cannot run Gravok II."), std::string::npos);
}

}  // namespace
}  // namespace FileListTests
