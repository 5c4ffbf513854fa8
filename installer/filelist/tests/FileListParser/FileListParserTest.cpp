// The file-list parser over fake factories that record their calls: which operations each
// document becomes, in which order and with which attributes, and the load's one result.
#include <cstdio>
#include <fstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Corvanta/Installer/FileList/Closers.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/FileList/MessageOperations.h"
#include "Corvanta/Installer/FileList/Test/FakeOperation.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace FileListTests {
namespace {

using C = OperationClass;

// Fixture for whole documents. Calls() shows what the parser asked the factories for, Operations()
// what ended up in the list; the two differ when a factory refuses or makes nothing.
class FileListParserTest : public PhaseTest {
 protected:
  void SetUp() override {
    PhaseTest::SetUp();
    InstallerLocalization.Set("ContactTechSupport", "Call support.");
  }
  void TearDown() override {
    // Conditions and product data are global. If "Win32" stayed set, a later <install> would gain
    // the uninstall operations and no longer match its expected list.
    TheConditions.SetCondition("Win32", false);
    InstallerProductData.ResetToDefaults();
    InstallerLocalization.ResetToDefaults();
    PhaseTest::TearDown();
  }

  // Nothing is wrapped around the document, so each case chooses its own root element and line
  // numbers count from its first character.
  InstallerStatus Load(const std::string& document) {
    return FileListParser::LoadFromMemory(document.data(), document.size(), list);
  }
  // The factories' calls: the journal's entries of the form "Class(...)".
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const std::string& entry : journal)
      if (!entry.empty() && entry.back() == ')') calls.push_back(entry);
    return calls;
  }
  std::vector<std::string> Operations() const {
    std::vector<std::string> names;
    for (size_t index = 0; index < list.GetCount(); ++index) {
      // An operation that is not a fake is listed as "?", so a wrong class shows up in the
      // comparison instead of crashing on a null pointer.
      auto* operation = dynamic_cast<FakeOperation*>(list.GetOperation(index));
      names.push_back(operation ? operation->Name() : "?");
    }
    return names;
  }

  FakeFactories fakes{journal};
};

using Strings = std::vector<std::string>;

// One document with its settings and everything expected of it. The settings have to be in place
// before the load, as factories are called while the document is read.
struct GoldenCase {
  const char* name;
  const char* document;
  bool win32;                       // the condition "Win32" set
  bool baseUninstallKey;            // InstallerProductData holds "BaseUninstallRegistryKey"
  // A refusing factory is still called with the attributes, so it appears in the calls but not in
  // the operations. <install a="1"> gives three calls and leaves one operation, FinishInstall.
  std::vector<C> refuseAttributes;  // classes whose fakes take no attribute
  // Without a factory the element counts as unknown: nothing is recorded in the calls, and the
  // parser reports the element's name itself.
  std::vector<C> unregistered;      // classes without a factory
  Strings calls;                    // the factories' calls in order
  Strings operations;               // the list afterwards
  int32_t level;
  // A load has a single result: the most severe report wins, and among equally severe ones the
  // latest. A warning followed by a message gives "warned"; two warnings give the second.
  const char* message;
};

const char* const kFlunked = "flunked";
// Element names are case-sensitive: "archive" is an element, "Archive" is not.
const char* const kArchiveUnknown = "Unrecognized attribute \"Archive\". (AttributeParser::Parse)";

const GoldenCase kGoldenCases[] = {
    {"EmptyInstall", "<install/>", false, false, {}, {},
     {"BeginInstall()", "OpenPass()", "FinishInstall()"}, {"BeginInstall", "OpenPass", "FinishInstall"},
     InstallerStatus::kSuccess, ""},
    {"InstallUnderWin32", "<install/>", true, false, {}, {},
     {"BeginInstall()", "OpenPass()", "OpenTargetPath(location=uninstall)", "CreateUninstallData(path=Uninstall.xml)",
      "CloseTargetPath()", "FinishInstall()"},
     {"BeginInstall", "OpenPass", "OpenTargetPath", "CreateUninstallData", "CloseTargetPath", "FinishInstall"},
     InstallerStatus::kSuccess, ""},
    {"InstallUnderWin32WithUninstallKey", "<install/>", true, true, {}, {},
     {"BeginInstall()", "OpenPass()", "OpenTargetPath(location=uninstall)", "UpdateUninstallData(path=Uninstall.xml)",
      "CloseTargetPath()", "FinishInstall()"},
     {"BeginInstall", "OpenPass", "OpenTargetPath", "UpdateUninstallData", "CloseTargetPath", "FinishInstall"},
     InstallerStatus::kSuccess, ""},
    // Both refusals are ERRORs; the later one is the result.
    {"InstallWithAnAttribute", "<install a=\"1\"></install>", false, false, {C::BeginInstall, C::OpenPass}, {},
     {"BeginInstall(a=1)", "OpenPass(a=1)", "FinishInstall()"}, {"FinishInstall"}, InstallerStatus::kError,
     "Unrecognized attribute. Call support. (OpenPass::Create)"},
    // The end tag reports too: its error comes after the nested flunk's.
    {"CapitalisedArchive", "<multipass_install><Archive><flunk/></Archive></multipass_install>", false, false, {}, {},
     {"BeginInstall()", "Flunk()", "FinishInstall()"}, {"BeginInstall", "Flunk", "FinishInstall"},
     InstallerStatus::kError, kArchiveUnknown},
    {"UnknownElement", "<bogus/>", false, false, {}, {}, {}, {}, InstallerStatus::kError,
     "Unrecognized attribute \"bogus\". (AttributeParser::Parse)"},
    // Inside the false branch nothing is made, not even the closer, yet the unknown element is
    // reported; its <else> is used, and so is what follows the </if>.
    {"SkippedRegion",
     "<multipass_install><if true_condition=\"Never\"><archive><Archive/><warn/></archive>"
     "<else><log/></else></if><pad_install_size/></multipass_install>",
     false, false, {}, {}, {"BeginInstall()", "Log()", "PadInstallSize()", "FinishInstall()"},
     {"BeginInstall", "Log", "PadInstallSize", "FinishInstall"}, InstallerStatus::kError, kArchiveUnknown},
    // The inner <else> is used on its own level only: the outer one still skips.
    {"NestedSkippedRegionsStayBalanced",
     "<multipass_install><if true_condition=\"Never\"><if true_condition=\"Never\"><else><warn/></else></if>"
     "<dataset name=\"d\"><warn/></dataset></if><pad_install_size/></multipass_install>",
     false, false, {}, {}, {"BeginInstall()", "PadInstallSize()", "FinishInstall()"},
     {"BeginInstall", "PadInstallSize", "FinishInstall"}, InstallerStatus::kSuccess, ""},
    {"EndTagOnlyNameReportsItsStartTagOnly", "<uninstall_entire_folder><flunk/></uninstall_entire_folder>", false,
     false, {}, {}, {"Flunk()"}, {"Flunk"}, InstallerStatus::kError, kFlunked},
    {"TextBetweenElementsIsIgnored", "<multipass_install>\n  text &amp; more <log/>tail</multipass_install>", false,
     false, {}, {}, {"BeginInstall()", "Log()", "FinishInstall()"}, {"BeginInstall", "Log", "FinishInstall"},
     InstallerStatus::kMessage, "logged"},
    {"WarningThenMessageEndsWithTheWarning", "<multipass_install><warn/><log/></multipass_install>", false, false, {},
     {}, {"BeginInstall()", "Warn()", "Log()", "FinishInstall()"}, {"BeginInstall", "Warn", "Log", "FinishInstall"},
     InstallerStatus::kWarning, "warned"},
    {"TwoWarningsEndWithTheSecond", "<multipass_install><warn/><progress/></multipass_install>", false, false, {}, {},
     {"BeginInstall()", "Warn()", "ProgressMessage()", "FinishInstall()"},
     {"BeginInstall", "Warn", "ProgressMessage", "FinishInstall"}, InstallerStatus::kWarning, "progress warned"},
    {"LastOfSeveralErrors", "<multipass_install><bogus/><flunk/></multipass_install>", false, false, {}, {},
     {"BeginInstall()", "Flunk()", "FinishInstall()"}, {"BeginInstall", "Flunk", "FinishInstall"},
     InstallerStatus::kError, kFlunked},
    {"FactoryMakingNothingSilently", "<multipass_install>\n\n<create_folder/>\n</multipass_install>", false, false,
     {}, {}, {"BeginInstall()", "CreateFolder()", "FinishInstall()"}, {"BeginInstall", "FinishInstall"},
     InstallerStatus::kError, "Unknown XML parse error on line 3. Call support. (FileListParser::CreateOp)"},
    {"FactoryWarningWithoutOperationPassesOn", "<must_exist path=\"x\"/>", false, false, {}, {},
     {"MustExist(path=x)"}, {}, InstallerStatus::kWarning, "must"},
    // Attributes reach the factory in document order.
    {"AttributesInDocumentOrder", "<registry_key b=\"2\" a=\"1\" c=\"\"/>", false, false, {}, {},
     {"CreateRegistryKey(b=2,a=1,c=)"}, {"CreateRegistryKey"}, InstallerStatus::kSuccess, ""},
    {"UnbuiltClassIsAnUnknownElement", "<multipass_install><delete/></multipass_install>", false, false, {},
     {C::DeleteFile}, {"BeginInstall()", "FinishInstall()"}, {"BeginInstall", "FinishInstall"},
     InstallerStatus::kError, "Unrecognized attribute \"delete\". (AttributeParser::Parse)"},
    // Its end tag does nothing, so it reports once: the nested flunk's error is the last.
    {"UnbuiltClassReportsItsStartTagOnly", "<delete><flunk/></delete>", false, false, {}, {C::DeleteFile},
     {"Flunk()"}, {"Flunk"}, InstallerStatus::kError, kFlunked},
    {"UnbuiltClassReportsAlsoWhenSkipped", "<if true_condition=\"Never\"><delete/></if>", false, false, {},
     {C::DeleteFile}, {}, {}, InstallerStatus::kError, "Unrecognized attribute \"delete\". (AttributeParser::Parse)"},
    {"UnbuiltCloserReportsItsEndTag", "<archive/>", false, false, {}, {C::CloseArchive}, {"OpenArchive()"},
     {"OpenArchive"}, InstallerStatus::kError, "Unrecognized attribute \"archive\". (AttributeParser::Parse)"},
    // An opening tag makes all of its operations or none.
    {"InstallWithoutPassesMakesNoBeginInstall", "<install></install>", false, false, {}, {C::OpenPass},
     {"FinishInstall()"}, {"FinishInstall"}, InstallerStatus::kError,
     "Unrecognized attribute \"install\". (AttributeParser::Parse)"},
    // <move> stands for operations of several classes: without the repack it is not built.
    {"UnbuiltHandlerReportsAlsoWhenSkipped", "<if true_condition=\"Never\"><move from=\"a\" to=\"b\"/></if>",
     false, false, {}, {C::Repack}, {}, {}, InstallerStatus::kError,
     "Unrecognized attribute \"move\". (AttributeParser::Parse)"},
    {"PreallocateDoesNothing", "<preallocate size=\"9\"/>", false, false, {}, {}, {}, {}, InstallerStatus::kSuccess,
     ""},
};

// Failure output names the case instead of dumping its bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

class FileListGolden : public FileListParserTest, public ::testing::WithParamInterface<GoldenCase> {};

// Applies one case's settings, loads its document once and compares calls, operations, level and
// message. The fakes are given the same answers for every case; they matter just where the
// document uses the element.
TEST_P(FileListGolden, DocumentBecomesItsOperations) {
  const GoldenCase& c = GetParam();
  // Set in both directions, so a case does not depend on what the condition was before.
  TheConditions.SetCondition("Win32", c.win32);
  // With this entry present under Win32, <install> updates the uninstall data instead of creating
  // it.
  if (c.baseUninstallKey) InstallerProductData.Set("BaseUninstallRegistryKey", "Software\\Corvanta");
  for (C refusing : c.refuseAttributes) fakes.For(refusing).refusesAttributes = true;
  for (C missing : c.unregistered) fakes.Unregister(missing);
  // Flunk is the usual source of an error that does not come from the parser, so a case can tell
  // by the message which of the two was reported last.
  fakes.For(C::Flunk).result = InstallerStatus::MakeError(kFlunked);
  fakes.For(C::Warn).result = InstallerStatus::MakeWarning("warned");
  fakes.For(C::Log).result = Status(InstallerStatus::kMessage, "logged");
  fakes.For(C::ProgressMessage).result = InstallerStatus::MakeWarning("progress warned");
  // Makes nothing and reports success, which the parser must turn into an error of its own, since
  // otherwise the element would vanish unnoticed.
  fakes.For(C::CreateFolder).makesOperation = false;
  // Makes nothing either, but says why with a warning. That warning is passed on as it is, and the
  // parser adds no error.
  fakes.For(C::MustExist).makesOperation = false;
  fakes.For(C::MustExist).result = InstallerStatus::MakeWarning("must");

  InstallerStatus result = Load(c.document);
  EXPECT_EQ(Calls(), c.calls);
  EXPECT_EQ(Operations(), c.operations);
  EXPECT_EQ(result.level, c.level);
  // An exact comparison, so it also settles which of several equally severe reports was kept.
  EXPECT_EQ(result.message, c.message);
}

// The case name becomes part of the test name, so names must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Documents, FileListGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// Covers both errors the parser makes itself: one for an element it does not know, one for a
// factory that returns neither an operation nor a complaint.
TEST_F(FileListParserTest, ErrorsMadeByTheParserCarryTheDefaultAction) {
  fakes.For(C::CreateFolder).makesOperation = false;
  EXPECT_EQ(Load("<bogus/>").action.kind, InstallerStatus::kActionDefaultError);
  EXPECT_EQ(Load("<create_folder/>").action.kind, InstallerStatus::kActionDefaultError);
}

// A load drops symbols that were merely set and keeps those registered as defaults. "Replaced" is
// set before the load and must be gone after it; "Kept" must survive.
TEST_F(FileListParserTest, EveryLoadStartsFromTheDefaultSymbols) {
  Symbols.SetDefault("Kept", "1");
  Symbols.Set("Replaced", "2");
  // Log succeeds with its standard fake; the message level used for it in the golden cases is set
  // up by that test alone.
  EXPECT_EQ(Load("<log/>").level, InstallerStatus::kSuccess);
  EXPECT_FALSE(Symbols.HasSymbol("Replaced"));
  EXPECT_TRUE(Symbols.HasSymbol("Kept"));
  Symbols.Clear();
}

TEST_F(FileListParserTest, FileLoadKeepsTheOperationsMadeBeforeAReaderFailure) {
  // The process id keeps test runs going on at the same time from writing to each other's file.
  std::string path = ::testing::TempDir() + "filelist-parser-" + std::to_string(getpid()) + ".xml";
  {
    // The stream lives in its own block, so it is flushed and closed before the parser opens the
    // file.
    std::ofstream out(path, std::ios::binary);
    out << "<multipass_install>\n<log/>\n<log>\n</multipass_install>\n";
  }
  InstallerStatus result = FileListParser::LoadFromFile(path.c_str(), list);
  // Removed before the checks, so a failing one leaves no file behind, and so that the second load
  // below finds nothing at this path.
  std::remove(path.c_str());
  EXPECT_EQ(result.level, InstallerStatus::kError);
  EXPECT_NE(result.message.find("line 4"), std::string::npos) << result.message;
  // The start tags read before the failure have made their operations. FinishInstall is missing
  // because the root's end tag was never accepted.
  EXPECT_EQ(Operations(), (Strings{"BeginInstall", "Log", "Log"}));

  // The list still holds three operations from the failed load. It must be emptied first, or
  // IsEmpty() below would say nothing about the second load.
  list.Clear();
  EXPECT_EQ(FileListParser::LoadFromFile(path.c_str(), list).level, InstallerStatus::kError);
  EXPECT_TRUE(list.IsEmpty());
}

// A parsed list of fakes runs through every phase, each operation in document order.
TEST_F(FileListParserTest, ParsedListRunsThroughAllSixPhases) {
  // The archive and non-fatal elements each become an opener and a closer around their content,
  // which gives the eight operations below.
  ASSERT_EQ(Load("<multipass_install><nonfatal><log/></nonfatal><archive><warn/></archive></multipass_install>").level,
            InstallerStatus::kSuccess);
  const Strings order = {"BeginInstall", "BeginNonfatal", "Log",         "EndNonfatal",
                         "OpenArchive",  "Warn",          "CloseArchive", "FinishInstall"};
  ASSERT_EQ(Operations(), order);
  // Removes the factory calls recorded during the load, leaving the journal to the phases alone.
  journal.clear();

  // The phases are run in the order an install uses them; each must return true, and none may
  // leave anything in the collected results.
  EXPECT_TRUE(list.Validate(collected));
  EXPECT_TRUE(list.CalculateDiskSpaceAndInstallDurations(collected));
  EXPECT_TRUE(list.CheckForConflicts(collected));
  EXPECT_TRUE(list.Preflight(collected));
  EXPECT_TRUE(list.Execute(collected));
  EXPECT_TRUE(list.Postflight(collected));
  EXPECT_TRUE(collected.empty());

  Strings expected;
  // The flag tells whether a phase announces progress for each operation before working on it, as
  // the last three do.
  const std::pair<const char*, bool> steps[] = {{"Validate", false},  {"Calculate", false}, {"ConflictCheck", false},
                                                 {"Preflight", true},  {"Execute", true},    {"Postflight", true}};
  // Phase outside, operation inside: all operations finish one phase before the first of them
  // starts the next. With eight operations that makes 3 * 8 entries without progress and 3 * 16
  // with it, 72 in all.
  for (const auto& [step, withProgress] : steps) {
    for (const std::string& name : order) {
      if (withProgress) expected.push_back(name + ".BeginProgress");
      expected.push_back(name + "." + step);
    }
  }
  EXPECT_EQ(journal, expected);
}

// Without fakes the elements become this library's own classes. The openers of the scopes are
// not built yet: their start tags are unknown elements, their end tags make the closers.
TEST(FileListParserOwnClasses, ElementsBecomeTheLibrarysOperations) {
  const std::string document =
      "<multipass_install><nonfatal><flunk message=\"f\"/><warn message=\"w\"/><log message=\"l\"/></nonfatal>"
      "<disc/><base/><target/><source/><archive/><repack_into/></multipass_install>";
  FileOperationList list;
  InstallerStatus result = FileListParser::LoadFromMemory(document.data(), document.size(), list);
  EXPECT_EQ(result.level, InstallerStatus::kError);
  // The scope openers <disc/> to <repack_into/> all report an error. They are equally severe, so
  // the last one read supplies the message.
  EXPECT_EQ(result.message, "Unrecognized attribute \"repack_into\". (AttributeParser::Parse)");

  // An empty element such as <disc/> counts as a start tag and an end tag, so its closer appears
  // in the list although its opener failed. The errors do not stop the load either: FinishInstall
  // is still the last entry.
  const std::vector<std::string> expected = {
      typeid(BeginInstall).name(),    typeid(BeginNonfatal).name(), typeid(Flunk).name(),
      typeid(Warn).name(),            typeid(Log).name(),           typeid(EndNonfatal).name(),
      typeid(CloseCD).name(),         typeid(CloseBasePath).name(), typeid(CloseTargetPath).name(),
      typeid(CloseSourcePath).name(), typeid(CloseArchive).name(),  typeid(CloseRepackTarget).name(),
      typeid(FinishInstall).name()};
  std::vector<std::string> made;
  for (size_t index = 0; index < list.GetCount(); ++index) {
    // Through a reference to a polymorphic base, typeid gives the class of the actual object;
    // applied to the pointer it would name the pointer type for each entry.
    const FileOperation& operation = *list.GetOperation(index);
    made.push_back(typeid(operation).name());
  }
  EXPECT_EQ(made, expected);
}

TEST(OperationRegistry, RegisteringReturnsThePreviousFactorySoItCanBePutBack) {
  // Keeps the factory found at the start, so it can be put back at the end; the registry is shared
  // by all tests in the process.
  FileOperationFactory own = GetOperationFactory(C::PadInstallSize);
  // Captures nothing, so it converts to a plain function pointer, which is what the registry
  // stores. It sets the output to null, so a caller would never read an uninitialised operation.
  auto fake = [](FileOperation** place, const char* const*) -> InstallerStatus {
    *place = nullptr;
    return InstallerStatus::OK;
  };
  EXPECT_EQ(RegisterOperationFactory(C::PadInstallSize, fake), own);
  // The plus sign forces the conversion to a function pointer, so that two pointers are compared
  // and not a pointer with a lambda object.
  EXPECT_EQ(GetOperationFactory(C::PadInstallSize), +fake);
  // Putting the old factory back returns the fake, by the same rule that returned the original in
  // the first exchange.
  EXPECT_EQ(RegisterOperationFactory(C::PadInstallSize, own), +fake);
  EXPECT_EQ(GetOperationFactory(C::PadInstallSize), own);
}

}  // namespace
}  // namespace FileListTests
