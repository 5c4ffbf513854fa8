// The operation base class, the factory forms and the list's ownership.
#include <gtest/gtest.h>

#include "Corvanta/Installer/FileList/Test/FakeOperation.h"

namespace FileListTests {
namespace {

// An operation that gives only what every class must.
class Minimal : public FileOperation {
 public:
  InstallerStatus Validate() override { return InstallerStatus::OK; }
  InstallerStatus Execute() override { return InstallerStatus::OK; }
};

// A class with attributes, made the way every such class's Create is.
class Labelled : public FileOperation {
 public:
  InstallerStatus Validate() override { return InstallerStatus::OK; }
  InstallerStatus Execute() override { return InstallerStatus::OK; }
  // The parser calls this with the value that follows "label". The text is copied into a
  // std::string, so it does not depend on the attribute array afterwards.
  InstallerStatus SetLabel(const char* value) {
    label = value;
    return InstallerStatus::OK;
  }
  InstallerStatus SetSize(const char* value) {
    size = value;
    return InstallerStatus::OK;
  }
  static InstallerStatus Create(FileOperation** place, const char* const* attributes) {
    // Built on the first call and shared by later ones. It holds only names and member pointers,
    // so nothing of one operation carries over to the next.
    static const AttributeParser<Labelled> parser{{"label", &Labelled::SetLabel}, {"size", &Labelled::SetSize}};
    return CreateWithAttributes(place, attributes, parser);
  }
  std::string label;
  std::string size;
};

// The level alone is not enough: a success that carries a message or an action does not count as
// OK.
bool IsOK(const InstallerStatus& status) {
  return status.level == InstallerStatus::kSuccess && status.message.empty() &&
         status.action.kind == InstallerStatus::kActionNone;
}

TEST(FileOperation, DefaultsLeaveEverythingAtZeroAndWaitBeforeExecute) {
  Minimal operation;
  EXPECT_TRUE(IsOK(operation.CalculateDiskSpaceAndInstallDuration()));
  EXPECT_TRUE(IsOK(operation.ConflictCheck()));
  EXPECT_TRUE(IsOK(operation.Preflight()));
  EXPECT_TRUE(IsOK(operation.ApplyScope()));
  EXPECT_TRUE(IsOK(operation.Postflight()));
  EXPECT_EQ(operation.GetWeight(), 0.0f);
  EXPECT_EQ(operation.GetDiskSpace(), 0);
  // The number is written out so that a changed default shows up here. FakeOperation differs: it
  // returns 0 unless a test sets its flags.
  EXPECT_EQ(operation.GetFlags(), 2u);
}

// The progress stack is shared by the process, so the test resets it first and last. BeginProgress
// pushes a range from the current position, as wide as the weight, and the caller has to pop it.
// The values used are exact in binary, which allows EXPECT_EQ on floats.
TEST(FileOperation, BeginProgressPushesItsWeightAtThePositionAndAdvances) {
  ProgressStack& stack = GetProgressStack();
  stack.Reset();
  stack.SetPosition(0.25f);
  Minimal empty;  // weight 0: an empty range, the position stays, and still started
  bool started = false;
  empty.BeginProgress(&started);
  EXPECT_TRUE(started);
  EXPECT_EQ(stack.GetTopFrame().base, 0.25f);
  EXPECT_EQ(stack.GetTopFrame().scale, 0.0f);
  stack.PopRange();
  EXPECT_EQ(stack.GetPosition(), 0.25f);

  Minimal weighted;
  weighted.SetWeight(0.5f);
  // Cleared so that the second call has to set the flag itself.
  started = false;
  weighted.BeginProgress(&started);
  EXPECT_TRUE(started);
  EXPECT_EQ(stack.GetTopFrame().base, 0.25f);
  EXPECT_EQ(stack.GetTopFrame().scale, 0.5f);
  stack.PopRange();
  // The range began at 0.25 and was 0.5 wide, so the position now stands at its end, 0.75.
  EXPECT_EQ(stack.GetPosition(), 0.75f);
  stack.Reset();
}

TEST(FileOperationFactory, WithoutAttributesRefusesAnyAttributeAndMakesNothing) {
  const char* none[] = {nullptr};
  const char* one[] = {"x", "1", nullptr};
  FileOperation* place = nullptr;
  // The last argument only names the factory in the error text; the template parameter decides
  // which class is made.
  InstallerStatus refused = CreateWithoutAttributes<Minimal>(&place, one, "BeginInstall::Create");
  EXPECT_EQ(refused.level, InstallerStatus::kError);
  EXPECT_NE(refused.message.find("(BeginInstall::Create)"), std::string::npos) << refused.message;
  // A refused call leaves the pointer as it was, so there is nothing to delete.
  EXPECT_EQ(place, nullptr);

  EXPECT_TRUE(IsOK(CreateWithoutAttributes<Minimal>(&place, none, "BeginInstall::Create")));
  ASSERT_NE(place, nullptr);
  delete place;
}

// Unlike the form without attributes, this one hands out an operation together with the error, so
// the caller must delete it in both cases.
TEST(FileOperationFactory, WithAttributesAppliesTheKnownOnesAndHandsOutTheOperationOnError) {
  const char* attributes[] = {"label", "disc 1", "colour", "red", "size", "9", nullptr};
  FileOperation* place = nullptr;
  InstallerStatus result = Labelled::Create(&place, attributes);
  EXPECT_EQ(result.level, InstallerStatus::kError);
  EXPECT_NE(result.message.find("\"colour\""), std::string::npos) << result.message;
  ASSERT_NE(place, nullptr);
  // The cast is valid because Labelled::Create makes nothing but a Labelled.
  auto* made = static_cast<Labelled*>(place);
  EXPECT_EQ(made->label, "disc 1");
  EXPECT_EQ(made->size, "9");  // parsing goes on after the unknown name
  EXPECT_EQ(made->GetWeight(), 0.0f);
  delete place;
}

TEST(FileOperationList, ClearDeletesInDocumentOrderAndStartsAfresh) {
  // Declared before the list so that it is destroyed after it: "d" is still in the list at the end
  // and writes its deletion here.
  Journal journal;
  FileOperationList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetTotalDiskSpace(), 0);
  list.Clear();  // on an empty list: no failure
  for (const char* name : {"a", "b", "c"}) list.Add(new FakeOperation(journal, name));
  EXPECT_FALSE(list.IsEmpty());
  list.Clear();
  // Deletion follows the order of adding, not the reverse.
  EXPECT_EQ(journal, (Journal{"a.Deleted", "b.Deleted", "c.Deleted"}));
  EXPECT_TRUE(list.IsEmpty());
  list.Add(new FakeOperation(journal, "d"));
  EXPECT_EQ(list.GetCount(), 1u);
}

TEST(FileOperationList, DestructionDeletesEveryOperationOnce) {
  Journal journal;
  {
    // The inner scope ends the list's life while the journal can still be read. One entry for each
    // name shows that nothing is deleted twice.
    FileOperationList list;
    list.Add(new FakeOperation(journal, "a"));
    list.Add(new FakeOperation(journal, "b"));
  }
  EXPECT_EQ(journal, (Journal{"a.Deleted", "b.Deleted"}));
}

TEST(FileOperationList, TheProcessListIsTheEnginesAndItsResetDeletesTheOperations) {
  Journal journal;
  FileOperationList& list = GetFileOperationList();
  EXPECT_EQ(&list, &GetFileOperationList());
  EXPECT_EQ(GetInstallerEngine().GetFileList(), &list);
  list.Add(new FakeOperation(journal, "a"));
  // The list outlives this test but the journal does not. The operation writes to the journal when
  // it is deleted, so it has to go before the test returns.
  GetInstallerEngine().Reset();
  EXPECT_EQ(journal, (Journal{"a.Deleted"}));
  EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
}  // namespace FileListTests
