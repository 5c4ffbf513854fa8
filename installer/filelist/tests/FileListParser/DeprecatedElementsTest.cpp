// <copy>, <extract> and <move>: the operations each stands for, with the attributes handed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/Test/FakeOperation.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace FileListTests {
namespace {

using C = OperationClass;
using Strings = std::vector<std::string>;

// Fixture for the old elements that are translated into several operations. The fakes record each
// factory call as text, so a case can state the whole translation as a list of strings.
class DeprecatedElementsTest : public PhaseTest {
 protected:
  void SetUp() override {
    PhaseTest::SetUp();
    InstallerLocalization.Set("ContactTechSupport", "Call support.");
  }
  void TearDown() override {
    InstallerLocalization.ResetToDefaults();
    PhaseTest::TearDown();
  }

  // The element on line 2, inside a bracket that sets the symbol "Dir" (a load resets Symbols).
  InstallerStatus Load(const std::string& element) {
    const std::string document =
        "<multipass_install><replace symbol='Dir' with='Data'/>\n" + element + "\n</multipass_install>";
    return FileListParser::LoadFromMemory(document.data(), document.size(), list);
  }
  // The factories' calls between the bracket's two.
  Strings Calls() const {
    // Keeps the entries that end in ")", the form of a factory call, and leaves out the two made
    // by the root element, so the expected lists contain just what the element itself became.
    Strings calls;
    for (const std::string& entry : journal)
      if (!entry.empty() && entry.back() == ')' && entry != "BeginInstall()" && entry != "FinishInstall()")
        calls.push_back(entry);
    return calls;
  }

  FakeFactories fakes{journal};
};

// One text serves both tags, because <extract> is handled as <copy>.
constexpr const char* kCopyWarning =
    "The <copy> and <extract> tags are deprecated. (Used on line 2 of the installer file list.) Call support. "
    "(FileListParser::SynthesizeCopyOp)";
constexpr const char* kMoveWarning =
    "The <move> tag is deprecated. (Used on line 2 of the installer file list.) Call support. "
    "(FileListParser::SynthesizeMoveOp)";

// "from" is handed on as input0 with its symbols expanded. "to" and the size go to the repack,
// while conflict, uninstall and type_and_creator go to the opening of the target, in a fixed order
// whatever the order in the element.
TEST_F(DeprecatedElementsTest, EachStandsForItsOperations) {
  struct Case {
    const char* name;
    const char* element;
    // For <move> the deletion of the source is made first, ahead of the repack. The non-fatal pair
    // encloses the repack alone and appears when "optional" reads as a number such as " 1", not
    // for "yes".
    Strings calls;
    const char* warning;
  } cases[] = {
      {"copy with source, target and size", "<copy from='{Dir}/a' to='b' size='12'/>",
       {"OpenRepackTarget(type=file)", "Repack(input0=Data/a,to=b,size=12)", "CloseRepackTarget()"}, kCopyWarning},
      {"extract is copy", "<extract from='a' to='b'/>",
       {"OpenRepackTarget(type=file)", "Repack(input0=a,to=b)", "CloseRepackTarget()"}, kCopyWarning},
      {"the later of from and input0", "<copy from='a' input0='c'/>",
       {"OpenRepackTarget(type=file)", "Repack(input0=c)", "CloseRepackTarget()"}, kCopyWarning},
      {"target attributes in their order", "<copy uninstall='u' type_and_creator='TEXTttxt' conflict='replace'/>",
       {"OpenRepackTarget(type=file,conflict=replace,uninstall=u,options=type_and_creator/TEXTttxt)", "Repack()",
        "CloseRepackTarget()"},
       kCopyWarning},
      {"move", "<move from='{Dir}/a' to='b'/>",
       {"DeleteFile(type=file,path=Data/a,__use_source_path__=1)", "OpenRepackTarget(type=file)",
        "Repack(input0=Data/a,to=b,size=1?)", "CloseRepackTarget()"},
       kMoveWarning},
      {"optional move in a non-fatal block", "<move from='a' to='b' optional=' 1'/>",
       {"DeleteFile(type=file,path=a,optional= 1,__use_source_path__=1)", "OpenRepackTarget(type=file)",
        "BeginNonfatal()", "Repack(input0=a,to=b,size=1?)", "EndNonfatal()", "CloseRepackTarget()"},
       kMoveWarning},
      // The text still reaches the deletion, which reads it by its own rule.
      {"optional word is no number", "<move from='a' optional='yes'/>",
       {"DeleteFile(type=file,path=a,optional=yes,__use_source_path__=1)", "OpenRepackTarget(type=file)",
        "Repack(input0=a,size=1?)", "CloseRepackTarget()"},
       kMoveWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The journal grows across loads, so without this a case would also see the calls of the cases
    // before it.
    journal.clear();
    InstallerStatus result = Load(c.element);
    EXPECT_EQ(Calls(), c.calls);
    // Even a translation without any trouble ends in a warning, because the element itself is
    // deprecated.
    EXPECT_EQ(result.level, InstallerStatus::kWarning);
    EXPECT_EQ(result.message, c.warning);
  }
}

// The attributes are checked before any factory is called, so a bad one leaves no half-made group
// behind, such as an opened target without its closer. "size" is known to <copy> but not to
// <move>, which supplies a size of its own.
TEST_F(DeprecatedElementsTest, AnUnknownAttributeMakesNothing) {
  struct Case {
    const char* element;
    const char* error;
  } cases[] = {
      {"<copy from='a' mode='x'/>",
       "Unrecognized attribute \"mode\". Call support. (FileListParser::SynthesizeCopyOp)"},
      {"<move from='a' size='1'/>",
       "Unrecognized attribute \"size\". Call support. (FileListParser::SynthesizeMoveOp)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    journal.clear();
    InstallerStatus result = Load(c.element);
    EXPECT_EQ(Calls(), Strings{});
    EXPECT_EQ(result.level, InstallerStatus::kError);
    // The error takes the place of the deprecation warning; the result carries one message, not
    // both.
    EXPECT_EQ(result.message, c.error);
  }
}

TEST_F(DeprecatedElementsTest, SkippedElementsMakeNothingButStillWarn) {
  for (const char* element : {"<copy from='a'/>", "<move from='a'/>"}) {
    SCOPED_TRACE(element);
    journal.clear();
    // Starting with a std::string makes the additions join text; two plain literals or pointers
    // could not be added.
    InstallerStatus result = Load(std::string("<if true_condition='Never'>") + element + "</if>");
    EXPECT_EQ(Calls(), Strings{});
    EXPECT_EQ(result.level, InstallerStatus::kWarning);
  }
}

// A failing factory is merged in, and the operations after it are still made.
TEST_F(DeprecatedElementsTest, AFailedPartIsReportedAndTheRestMade) {
  // Set before the load, since the factory is called while the document is read.
  fakes.For(C::Repack).result = InstallerStatus::MakeError("bad repack");
  InstallerStatus result = Load("<copy from='a'/>");
  // The closer is still made after the failure, so the target opened before it is closed again.
  EXPECT_EQ(Calls(), (Strings{"OpenRepackTarget(type=file)", "Repack(input0=a)", "CloseRepackTarget()"}));
  // The element's own deprecation warning is outranked by the factory's error.
  EXPECT_EQ(result.level, InstallerStatus::kError);
  EXPECT_EQ(result.message, "bad repack");
}

}  // namespace
}  // namespace FileListTests
