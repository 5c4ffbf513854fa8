// <archive>: its attribute table and validation, the archives it opens and pushes while the list
// executes, the placeholders of every way that opens none, and the strong-signature check, also
// inside a non-fatal block of a file list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "Corvanta/Installer/FileList/Closers.h"
#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/Test/FakeOperation.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/Archives.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "OperationsRegistration.h"

namespace ArchiveScopeTests {
namespace {

using Attributes = std::vector<const char*>;
using Strings = std::vector<std::string>;

// Tests opening archives from a file list: attributes become an OpenArchive, Execute pushes an
// archive or a placeholder on a channel's stack, and CloseArchive takes it off again. The tests
// tell archives apart by the text of their which.txt, read back through Stack. They share the
// global installer state, the conflict manager, the localised texts and the verification key, so
// the fixture resets these between tests. The last part runs a whole file list and probes the
// stack from inside it.
std::unique_ptr<OpenArchive> Make(Attributes attributes, InstallerStatus* result = nullptr) {
  // Create reads names and values up to a null pointer. The vector was passed by value, so the
  // caller's list keeps its length.
  attributes.push_back(nullptr);
  FileOperation* made = nullptr;
  InstallerStatus status = OpenArchive::Create(&made, attributes.data());
  if (result) *result = status;
  // Create's object is owned here even when its status is an error, which lets the tests inspect
  // what was set before the failure.
  return std::unique_ptr<OpenArchive>(static_cast<OpenArchive*>(made));
}

// Gives each test a source and a target folder and a clean global state. The signing key is made
// once and shared by the suite, because the tests just read it.
class ArchiveScopeTest : public Corvanta::Test::TempDirTest {
 protected:
  static void SetUpTestSuite() { key_ = SignatureTest::MakeKey(1024, 3).release(); }
  static void TearDownTestSuite() { delete key_; }
  void SetUp() override {
    SetMessageTexts();
    source = temp.MakeFolder("source") + "/";
    target = temp.MakeFolder("target") + "/";
    NextPhase();
  }
  // The end of a phase empties the scope paths with the stacks; the tests stay in their folders.
  void NextPhase() {
    InstallerState& state = GetInstallerState();
    state.CloseAllScopes();
    state.sourcePath = source;
    state.targetPath = target;
  }
  // Undoes what a test may have changed in process-wide objects: open scopes, files known to the
  // conflict manager, message texts, the weak-check option and the verification key. Anything left
  // out here would leak into the next test.
  void TearDown() override {
    GetInstallerState().CloseAllScopes();
    ConflictManager::Get().Reset();
    InstallerLocalization.ResetToDefaults();
    (void)InstallerSetOption("", kOptionWeakSignatureCheck);
    Corvanta::Varko::ResetArchiveVerificationKey();
  }
  static const SignatureTest::KeyPair& Key() { return *key_; }
  // The element's signature attribute for the test key.
  static std::string KeyAttribute(const std::string& text) {
    const SignatureTest::KeyPair& key = Key();
    // The form is modulus, exponent and text, with slashes between and the first two in hex.
    // Modulus bytes 0a 0b, exponent byte 01 and the text "t" would give "0a0b/01/t".
    return StringToHex(std::string(key.modulus.begin(), key.modulus.end())) + "/" +
           StringToHex(std::string(key.exponent.begin(), key.exponent.end())) + "/" + text;
  }

  std::string source;
  std::string target;

 private:
  static inline SignatureTest::KeyPair* key_ = nullptr;
};

// Attributes are applied one after another, so a later one overwrites an earlier one, and a bad
// value leaves the earlier one in place: origin "target" followed by "Root" reports an error and
// keeps the target origin. Channel 3 followed by input 5 ends as channel 5.
TEST(OpenArchiveAttributes, CreateAppliesTheTableInDocumentOrder) {
  InstallerLocalization.Set("ContactTechSupport", "Call support.");
  struct Case {
    const char* name;
    Attributes attributes;
    int32_t origin;
    int32_t channel;
    bool optional;
    bool signatureWanted;
    const char* modulusHex;
    const char* exponentHex;
    const char* signatureText;
    const char* message;  // "": SUCCESS
  } cases[] = {
      {"nothing given", {}, OpenArchive::kOriginSource, 0, false, false, "", "", "", ""},
      {"input overwrites channel", {"channel", "3", "input", "5"}, 0, 5, false, false, "", "", "", ""},
      {"origins by name", {"origin", "target", "origin", "bundle"}, OpenArchive::kOriginBundle, 0, false, false,
       "", "", "", ""},
      {"disc reads the source", {"origin", "root", "origin", "disc"}, OpenArchive::kOriginSource, 0, false, false,
       "", "", "", ""},
      {"an origin in another case", {"origin", "target", "origin", "Root"}, OpenArchive::kOriginTarget, 0, false,
       false, "", "", "", "Unrecognized origin \"Root\". Call support. (OpenArchive::SetOrigin)"},
      {"an unknown attribute", {"paths", "x"}, 0, 0, false, false, "", "", "",
       "Unrecognized attribute \"paths\". (AttributeParser::Parse)"},
      {"optional non-zero", {"optional", "2"}, 0, 0, true, false, "", "", "", ""},
      {"optional zero", {"optional", "0"}, 0, 0, false, false, "", "", "", ""},
      {"a key, odd digits dropped", {"signature", "0a0B1/010/signed text"}, 0, 0, false, true, "0a0b", "01",
       "signed text", ""},
      {"no exponent: the built-in key", {"signature", "0a0b//text"}, 0, 0, false, true, "", "", "", ""},
      {"an empty signature asks for the check", {"signature", ""}, 0, 0, false, true, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerStatus result;
    std::unique_ptr<OpenArchive> archive = Make(c.attributes, &result);
    // Holds for the failing cases too: the object must exist so that the attributes applied before
    // the error can be checked.
    ASSERT_TRUE(archive);
    EXPECT_EQ(result.message, c.message);
    // An empty expected message stands for success, so the level follows from the message and
    // needs no column of its own.
    EXPECT_EQ(result.level, *c.message ? InstallerStatus::kError : InstallerStatus::kSuccess);
    EXPECT_EQ(archive->GetOrigin(), c.origin);
    EXPECT_EQ(archive->GetChannel(), c.channel);
    EXPECT_EQ(archive->IsOptional(), c.optional);
    EXPECT_EQ(archive->IsSignatureWanted(), c.signatureWanted);
    const std::vector<uint8_t>& modulus = archive->GetModulus();
    const std::vector<uint8_t>& exponent = archive->GetExponent();
    // Comparing as hex shows how odd digits are handled: "0a0B1" becomes the bytes 0a 0b and the
    // last 1 is dropped, while "010" becomes 01.
    EXPECT_EQ(StringToHex(std::string(modulus.begin(), modulus.end())), c.modulusHex);
    EXPECT_EQ(StringToHex(std::string(exponent.begin(), exponent.end())), c.exponentHex);
    EXPECT_EQ(archive->GetSignatureText(), c.signatureText);
  }
  InstallerLocalization.ResetToDefaults();
}

// The path is checked before the channel: the first case has no path and channel 8, and the path
// is what gets reported. Create accepts 8 and -1 without complaint; the range is Validate's
// business.
TEST(OpenArchiveAttributes, ValidateWantsAPathAndAChannelOfZeroToSeven) {
  InstallerLocalization.Set("ContactTechSupport", "Call support.");
  struct Case {
    const char* name;
    Attributes attributes;
    const char* message;  // "": SUCCESS
  } cases[] = {
      {"no path", {"channel", "8"}, "Path left unspecified. Call support. (OpenArchive::Validate)"},
      {"channel 8", {"path", "a.vrk", "channel", "8"}, "Invalid channel 8. Call support. (OpenArchive::Validate)"},
      {"channel -1", {"path", "a.vrk", "input", "-1"}, "Invalid channel -1. Call support. (OpenArchive::Validate)"},
      {"channel 7", {"path", "a.vrk", "channel", "7"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary operation lives until the end of this statement, long enough for Validate to
    // return its status by value.
    InstallerStatus result = Make(c.attributes)->Validate();
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.level, *c.message ? InstallerStatus::kError : InstallerStatus::kSuccess);
  }
  InstallerLocalization.ResetToDefaults();
}

// The same file name exists in both folders with different contents, so which.txt tells which
// folder was read. A root origin takes the path as it stands, hence the full path in that case.
TEST_F(ArchiveScopeTest, TheOriginNamesTheFolderOfThePath) {
  WriteArchive(source + "data.vrk", {{"which.txt", "source"}});
  WriteArchive(target + "data.vrk", {{"which.txt", "target"}});
  // Must outlive the table, whose last case keeps a pointer to its characters.
  const std::string rooted = source + "data.vrk";
  struct Case {
    const char* name;
    Attributes attributes;
    const char* which;
  } cases[] = {
      {"no origin", {"path", "data.vrk"}, "source"},
      {"source", {"origin", "source", "path", "data.vrk"}, "source"},
      {"disc", {"origin", "disc", "path", "data.vrk"}, "source"},
      {"target", {"origin", "target", "path", "data.vrk"}, "target"},
      {"root", {"origin", "root", "path", rooted.c_str()}, "source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases are const, so the channel is added to a copy. Channel 2 rather than the default 0
    // also shows that the attribute is honoured.
    Attributes attributes = c.attributes;
    attributes.insert(attributes.end(), {"channel", "2"});
    InstallerStatus result = Make(attributes)->Execute();
    EXPECT_EQ(result.level, InstallerStatus::kSuccess) << result.message;
    EXPECT_EQ(Stack(2), Strings{c.which});
    // Empties the channel for the next case; without it the second case would find two archives in
    // Stack(2).
    EXPECT_EQ(GetInstallerState().PopArchive().level, InstallerStatus::kSuccess);
  }
}

TEST_F(ArchiveScopeTest, ArchivesGetRisingStampsAndAViewReplacesItsArchive) {
  // Both entries are called which.txt once the view hides the folder: the whole archive reads
  // "whole", the view of Sub reads "view".
  WriteArchive(source + "whole.vrk", {{"which.txt", "whole"}, {"Sub\\which.txt", "view"}});
  InstallerState& state = GetInstallerState();
  ASSERT_EQ(Make({"path", "whole.vrk"})->Execute().level, InstallerStatus::kSuccess);
  ASSERT_EQ(Make({"path", "whole.vrk", "view", "Sub", "channel", "1"})->Execute().level, InstallerStatus::kSuccess);
  EXPECT_EQ(Stack(0), Strings{"whole"});
  // The archive opened for the view must not remain beside it, so channel 1 holds a single entry.
  EXPECT_EQ(Stack(1), Strings{"view"});
  // One stamp for the first archive, two for the second and its view.
  EXPECT_EQ(state.nextArchivePriority, InstallerState::kFirstArchivePriority + 3);
  // The second archive was pushed last, so its channel is the one on top.
  EXPECT_EQ(state.GetTopArchiveChannel(), 1);
}

// An archive that pass 1 writes lies under its temporary name until the commit; pass 2 reads it there.
TEST_F(ArchiveScopeTest, ALaterPassReadsAnArchiveOfAnEarlierPassUnderItsTemporaryName) {
  ConflictManager& manager = ConflictManager::Get();
  const std::string final = target + "made.vrk";
  // Registers made.vrk as a file of pass 1, which is what gives it a temporary name to look up.
  ASSERT_EQ(manager.AddFile(1, final.c_str(), &UninstallInfo::kNormal, ConflictResolution::kReplace, false).level,
            InstallerStatus::kSuccess);
  const std::string temporary = PathToPosix(manager.GetPathAtPass(1, final.c_str()));
  // If both names were equal, the test would pass without showing that the temporary one is used.
  ASSERT_NE(temporary, PathToPosix(final));
  // Nothing is written under the final name, so an archive that opens at all must have come from
  // the temporary one.
  WriteArchive(temporary, {{"which.txt", "pass 1"}});
  // Reading starts one pass after the file was made; the element itself still gives the final
  // name.
  GetInstallerState().passNumber = 2;
  InstallerStatus result = Make({"origin", "target", "path", "made.vrk"})->Execute();
  EXPECT_EQ(result.level, InstallerStatus::kSuccess) << result.message;
  EXPECT_EQ(Stack(0), Strings{"pass 1"});
}

// Every way that opens nothing leaves a placeholder on the channel; only an optional archive that
// is missing or no archive passes silently.
TEST_F(ArchiveScopeTest, ArchivesThatDoNotOpenLeaveAPlaceholder) {
  temp.WriteFile("source/text.vrk", "no archive at all");
  // Messages show paths with forward slashes, so the expected paths go through the same
  // conversion.
  const std::string missing = PathToPosix(source + "missing.vrk");
  const std::string text = PathToPosix(source + "text.vrk");
  struct Case {
    const char* name;
    Attributes attributes;
    std::string message;  // "": SUCCESS
  } cases[] = {
      {"missing", {"path", "missing.vrk"}, missing + " is missing. Call support. (OpenArchive::Execute)"},
      {"missing, optional", {"path", "missing.vrk", "optional", "1"}, ""},
      {"no archive",
       {"path", "text.vrk"},
       "Error " + std::to_string(SFILE_ERROR_NOT_ARCHIVE) + " opening " + text + ". Call support. (OpenArchive::Execute)"},
      {"no archive, optional", {"path", "text.vrk", "optional", "1"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Attributes attributes = c.attributes;
    // Every case uses channel 3, where the placeholder is looked for afterwards.
    attributes.insert(attributes.end(), {"channel", "3"});
    InstallerStatus result = Make(attributes)->Execute();
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.level, c.message.empty() ? InstallerStatus::kSuccess : InstallerStatus::kError);
    // A failure carries the open action along with its message; an optional archive that is passed
    // over carries none.
    EXPECT_EQ(result.action.kind,
              c.message.empty() ? InstallerStatus::kActionNone : InstallerStatus::kActionOpen);
    // The placeholder is expected in the silent cases as well, because a closing element follows
    // either way and needs an entry to take.
    EXPECT_EQ(Stack(3), Strings{"-"});
    // Drops the placeholder and sets the folders again, as closing the scopes has emptied the
    // paths.
    NextPhase();
  }
}

// An inner scope whose archive did not open sits on a higher channel than the outer archive: its
// </archive> must take its own placeholder, not the outer archive.
TEST_F(ArchiveScopeTest, ClosingAPlaceholderScopeKeepsTheOuterArchive) {
  WriteArchive(source + "outer.vrk", {{"which.txt", "outer"}});
  // Both inner archives fail to open, one silently and one with an error; closing has to behave
  // the same after either.
  struct Case {
    const char* name;
    Attributes inner;
  } cases[] = {
      {"missing optional archive", {"path", "missing.vrk", "optional", "1", "channel", "4"}},
      {"missing archive", {"path", "missing.vrk", "channel", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Make({"path", "outer.vrk", "channel", "0"})->Execute().level, InstallerStatus::kSuccess);
    (void)Make(c.inner)->Execute();  // its result is another test's business
    // CloseArchive takes no channel. It has to find the most recent scope by itself, which is the
    // placeholder on channel 4 and not the real archive on channel 0.
    CloseArchive close;
    EXPECT_EQ(close.Execute().level, InstallerStatus::kSuccess);
    EXPECT_EQ(Stack(0), Strings{"outer"});
    // An empty list, not a "-" entry: the placeholder itself is gone.
    EXPECT_EQ(Stack(4), Strings{});
    NextPhase();
  }
}

// Signs one archive with a text, one without and leaves one unsigned, then opens them with
// matching and non-matching keys and texts. A failed check puts a placeholder on the stack, except
// with the weak check, where the unsigned archive is used with a warning.
TEST_F(ArchiveScopeTest, OnlyAnAuthenticatedArchiveIsUsed) {
  WriteArchive(source + "signed.vrk", {{"which.txt", "signed"}});
  SignArchive(source + "signed.vrk", Key(), "Gravok");
  // Checked against the built-in key, which comes without a text.
  WriteArchive(source + "plain.vrk", {{"which.txt", "plain"}});
  SignArchive(source + "plain.vrk", Key());
  WriteArchive(source + "unsigned.vrk", {{"which.txt", "unsigned"}});
  const std::string withKey = KeyAttribute("Gravok");
  // Same key as withKey and a different text, so a failure can come from the text alone.
  const std::string wrongText = KeyAttribute("Other");
  // The expected message joins two localised texts from SetMessageTexts, the damage and the advice
  // to download again.
  auto corrupt = [](const std::string& file) { return PathToPosix(file) + " is damaged. Download it again."; };
  struct Case {
    const char* name;
    Attributes attributes;
    bool builtInKey;  // the test key is the built-in one
    bool weakCheck;   // weaksignaturecheck given
    int32_t level;
    std::string message;
    std::string stack;  // "-": a placeholder
  } cases[] = {
      {"the element's key", {"path", "signed.vrk", "signature", withKey.c_str()}, false, false,
       InstallerStatus::kSuccess, "", "signed"},
      {"the built-in key, a text ignored", {"path", "plain.vrk", "signature", "//Gravok"}, true, false,
       InstallerStatus::kSuccess, "", "plain"},
      {"the text differs", {"path", "signed.vrk", "signature", wrongText.c_str()}, false, false,
       InstallerStatus::kError, corrupt(source + "signed.vrk"), "-"},
      {"another built-in key", {"path", "plain.vrk", "signature", ""}, false, false, InstallerStatus::kError,
       corrupt(source + "plain.vrk"), "-"},
      {"no signature", {"path", "unsigned.vrk", "signature", withKey.c_str()}, false, false,
       InstallerStatus::kError, corrupt(source + "unsigned.vrk"), "-"},
      {"no signature, weak check asked for", {"path", "unsigned.vrk", "signature", withKey.c_str()}, false, true,
       InstallerStatus::kWarning, corrupt(source + "unsigned.vrk"), "unsigned"},
      {"no signature, no check", {"path", "unsigned.vrk"}, false, false, InstallerStatus::kSuccess, "", "unsigned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the test key the built-in one. The signature "//Gravok" names no key, so the check
    // falls back to it, and plain.vrk passes although it was signed without that text.
    if (c.builtInKey) {
      ASSERT_TRUE(Corvanta::Varko::SetArchiveVerificationKey(Key().modulus.data(), uint32_t(Key().modulus.size()),
                                                             Key().exponent.data(), uint32_t(Key().exponent.size())));
    }
    // Set in each case, on or off, so that the weak check of one case does not carry over to the
    // next.
    ASSERT_TRUE(InstallerSetOption(c.weakCheck ? "1" : "", kOptionWeakSignatureCheck));
    std::unique_ptr<OpenArchive> archive = Make(c.attributes);
    InstallerStatus result = archive->Execute();
    EXPECT_EQ(result.level, c.level);
    EXPECT_EQ(result.message, c.message);
    // A warning leaves the archive in use and so has no action; only an error asks for one.
    EXPECT_EQ(result.action.kind,
              c.level == InstallerStatus::kError ? InstallerStatus::kActionOpen : InstallerStatus::kActionNone);
    EXPECT_EQ(Stack(0), Strings{c.stack});
    // A check that passed is not made again.
    EXPECT_EQ(archive->IsSignatureWanted(), c.level != InstallerStatus::kSuccess && c.attributes.size() > 2);
    NextPhase();
    // Without this the key installed by the second case would stay in force, and the later case
    // that expects another built-in key would pass the check.
    Corvanta::Varko::ResetArchiveVerificationKey();
  }
}

// Records, while the list executes, what channel 0 holds at its place in the list.
class StackProbe : public FileOperation {
 public:
  // Static because the factory is a plain function without a context to carry a pointer. The
  // fixture points it at its own vector before a list runs and clears it afterwards.
  static inline std::vector<Strings>* seen = nullptr;
  static InstallerStatus Create(FileOperation** place, const char* const*) {
    *place = new StackProbe();
    return InstallerStatus::OK;
  }
  InstallerStatus Validate() override { return InstallerStatus::OK; }
  InstallerStatus Execute() override {
    // The probe itself has no null check, so it relies on the fixture having set seen.
    seen->push_back(Stack(0));
    return InstallerStatus::OK;
  }
};

// Runs whole documents through the parser and the list, with the log element replaced by
// StackProbe so that a plain <log/> records the stack at its position.
class ArchiveScopeFileList : public ArchiveScopeTest {
 protected:
  void SetUp() override {
    ArchiveScopeTest::SetUp();
    RegisterArchiveOperations();
    // Comes after the real registration, and the factory it replaces is kept so that TearDown can
    // put it back.
    previousLog_ = RegisterOperationFactory(OperationClass::Log, &StackProbe::Create);
    StackProbe::seen = &seen;
  }
  void TearDown() override {
    RegisterOperationFactory(OperationClass::Log, previousLog_);
    StackProbe::seen = nullptr;
    // The list and the engine are cleared before the base fixture closes the scopes and resets the
    // shared state they worked on.
    list.Clear();
    GetInstallerEngine().ClearStatusQueue();
    GetInstallerEngine().Reset();
    ArchiveScopeTest::TearDown();
  }

  // Parses, validates and executes a document. False means that validation or execution stopped;
  // the statuses they gathered are in collected. A parse error is reported as a test failure and
  // does not end the run.
  bool Run(const std::string& document) {
    EXPECT_EQ(FileListParser::LoadFromMemory(document.data(), document.size(), list).level,
              InstallerStatus::kSuccess);
    if (!list.Validate(collected)) return false;
    // Each phase empties the scope paths at its end; the list sets no source of its own.
    GetInstallerState().sourcePath = source;
    return list.Execute(collected);
  }

  FileOperationList list;
  std::vector<InstallerStatus> collected;
  // One entry per probe that ran, in list order, each with the contents of channel 0 from bottom
  // to top.
  std::vector<Strings> seen;

 private:
  FileOperationFactory previousLog_ = nullptr;
};

// Inside <nonfatal> a failed check turns into a MESSAGE and the list goes on; the data of the
// archive that failed must still never be read, and its </archive> must close its own scope.
TEST_F(ArchiveScopeFileList, AnArchiveThatFailsItsCheckInsideNonfatalIsNeverUsed) {
  WriteArchive(source + "outer.vrk", {{"which.txt", "outer"}});
  // Never signed, so the check its element asks for has to fail. If its data were used all the
  // same, "tampered" would appear in seen.
  WriteArchive(source + "patch.vrk", {{"which.txt", "tampered"}});
  // The three log elements probe inside the failed archive, after its scope has closed, and after
  // the outer scope has closed.
  ASSERT_TRUE(Run("<multipass_install><archive path=\"outer.vrk\">"
                  "<nonfatal><archive path=\"patch.vrk\" signature=\"" +
                  KeyAttribute("") +
                  "\"><log/></archive></nonfatal>"
                  "<log/></archive><log/></multipass_install>"));
  // The non-fatal block takes the failure out of the results, so nothing is collected even though
  // the check failed.
  EXPECT_TRUE(collected.empty());
  // Neither archive names a channel, so both use 0. First the placeholder lies on top of outer,
  // then its closing element removes just that, and the last closing element leaves the channel
  // empty.
  const std::vector<Strings> expected = {{"outer", "-"}, {"outer"}, {}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace ArchiveScopeTests
