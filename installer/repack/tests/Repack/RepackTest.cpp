// The repack operation: its attributes, its checks, its estimates and what it hands the target
// and the converter in each phase.
#include "Corvanta/Installer/Repack/Repack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Converters/ConverterFixture.h"
#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/Archives.h"
#include "Corvanta/Installer/Repack/RepackServices.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {
namespace {

using Attributes = std::vector<const char*>;

// A target with the factors it is given, recording the phase calls it receives.
class PhaseTarget final : public RepackTarget {
 public:
  // Factors of 1 leave a size unchanged, so a test that is not about estimates can omit them.
  PhaseTarget(float diskFactor = 1.0f, float durationFactor = 1.0f)
      : RepackTarget({}, nullptr), diskFactor_(diskFactor), durationFactor_(durationFactor) {}
  ~PhaseTarget() override = default;

  bool IsWholeFileTarget() override { return true; }
  // This call, Preflight and Postflight are recorded and return the settable answer. The other
  // operations just report a default status, since these tests follow the phases and not the data.
  InstallerStatus ConflictCheck(const char* name) override { return Record("ConflictCheck", name); }
  InstallerStatus ConflictCheckTarget() override { return {}; }
  OpenResult Open(const char*, const char*, uint32_t, const char*, uint32_t) override { return {}; }
  InstallerStatus Write(ArchiveFileHandle*, const void*, uint32_t, int64_t) override { return {}; }
  InstallerStatus Close(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Discard(ArchiveFileHandle*) override { return {}; }
  InstallerStatus Preflight(const char* name) override { return Record("Preflight", name); }
  InstallerStatus Postflight(const char* name) override { return Record("Postflight", name); }
  InstallerStatus ReleaseTarget() override { return {}; }
  float GetDurationFactor() override { return durationFactor_; }
  float GetDiskSpaceFactor() override { return diskFactor_; }

  std::vector<std::string> calls;
  InstallerStatus answer;

 private:
  // Writes a call as "Preflight(b)", so one comparison of the list checks phase, name, order and
  // number of calls. The name is appended to a string and must not be null.
  InstallerStatus Record(const char* phase, const char* name) {
    calls.push_back(std::string(phase) + "(" + name + ")");
    return answer;
  }
  float diskFactor_;
  float durationFactor_;
};

class RepackTest : public ::testing::Test {
 protected:
  // Targets here are locals of a test while the state that points to them is shared, so the
  // pointer must not be left for the next test. The symbols are reset because some tests define
  // their own.
  void TearDown() override {
    GetInstallerState().SetCurrentRepackTarget(nullptr);
    Symbols.ResetToDefaults();
  }

  // Builds an operation from name and value pairs and owns it. Create hands back an object even
  // when an attribute is refused, so a test can look at both the error and what was still applied.
  static std::unique_ptr<Repack> Make(Attributes attributes, InstallerStatus* result = nullptr) {
    // Create reads the list up to a null. The vector is taken by value, so the caller's table does
    // not get the terminator.
    attributes.push_back(nullptr);
    FileOperation* made = nullptr;
    InstallerStatus status = Repack::Create(&made, attributes.data());
    if (result) *result = status;
    EXPECT_NE(made, nullptr);
    return std::unique_ptr<Repack>(static_cast<Repack*>(made));
  }
};

TEST_F(RepackTest, InputsTakeTheirNamesAndChannels) {
  // Lets the first case show that input names are expanded: "{Dir}/a" becomes "Data/a".
  Symbols.Set("Dir", "Data");
  struct Case {
    const char* name;
    Attributes attributes;
    int32_t input;
    const char* inputName;
    int32_t channel;
  } cases[] = {
      {"from", {"from", "{Dir}/a"}, 0, "Data/a", 0},
      {"input0", {"input0", "a"}, 0, "a", 0},
      {"input1 reads channel 1", {"input1", "b"}, 1, "b", 1},
      {"input1 on channel 0", {"input1_channel0", "b"}, 1, "b", 0},
      {"input2 on channel 5", {"input2_channel5", "c"}, 2, "c", 5},
      {"the last of the 64", {"input7_channel7", "z"}, 7, "z", 7},
      {"a later attribute replaces name and channel", {"input0_channel3", "a", "from", "b"}, 0, "b", 0},
  };
  // Without a suffix the channel equals the input number, so "input1" reads channel 1, while
  // "input1_channel0" separates the two. "from" means input 0 on channel 0. In the last case
  // "input0_channel3" sets channel 3 and the later "from" puts it back to 0, so no part of the
  // earlier attribute survives.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerStatus result;
    std::unique_ptr<Repack> repack = Make(c.attributes, &result);
    EXPECT_EQ(result.level, InstallerStatus::kSuccess);
    EXPECT_EQ(repack->GetInput(c.input).name, c.inputName);
    EXPECT_EQ(repack->GetInput(c.input).channel, c.channel);
    EXPECT_EQ(repack->GetInput(c.input).lookupHint, kNoLookupHint);
  }
}

TEST_F(RepackTest, ADigestIsExactly32HexadecimalDigitsOrNone) {
  // Two digits make one byte, in the order of the text: "00" is byte 0, "11" byte 1 and the
  // closing "ff" byte 15.
  const Md5Digest bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                        0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  const Md5Digest none{};
  struct Case {
    const char* name;
    Attributes attributes;
    int32_t input;
    const Md5Digest* digest;  // null: refused
  } cases[] = {
      {"lower case", {"md5", "00112233445566778899aabbccddeeff"}, 0, &bytes},
      {"upper case", {"md5_input0", "00112233445566778899AABBCCDDEEFF"}, 0, &bytes},
      {"another input", {"md5_input5", "00112233445566778899aAbBcCdDeEfF"}, 5, &bytes},
      {"empty: no digest", {"md5_input2", ""}, 2, &none},
      {"empty after a digest: none", {"md5", "00112233445566778899aabbccddeeff", "md5_input0", ""}, 0, &none},
      {"all zeros: no digest", {"md5", "00000000000000000000000000000000"}, 0, &none},
      {"31 digits", {"md5", "00112233445566778899aabbccddeef"}, 0, nullptr},
      {"33 digits", {"md5", "00112233445566778899aabbccddeeff0"}, 0, nullptr},
      {"not a digit", {"md5", "00112233445566778899aabbccddeefg"}, 0, nullptr},
      {"a blank", {"md5", " "}, 0, nullptr},
      {"not expanded", {"md5", "{Digest}"}, 0, nullptr},
  };
  // Length and characters are both strict: 31 and 33 digits fail, as does a final "g". An empty
  // value is no error and removes a digest set earlier, so "md5" followed by an empty "md5_input0"
  // ends with none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerStatus result;
    std::unique_ptr<Repack> repack = Make(c.attributes, &result);
    // A refused value leaves no partial digest behind, even when its first 31 digits were good.
    EXPECT_EQ(repack->GetInput(c.input).digest, c.digest ? *c.digest : none);
    if (c.digest) {
      EXPECT_EQ(result.level, InstallerStatus::kSuccess) << result.message;
    } else {
      EXPECT_EQ(result.level, InstallerStatus::kError);
      // The message quotes the value as written, so "{Digest}" appears unexpanded. back() is that
      // value because Make put its null on a copy.
      EXPECT_EQ(result.message, std::string("The MD5 digest \"") + c.attributes.back() +
                                    "\" is not 32 hexadecimal digits. (Repack::SetMD5)");
    }
  }
}

TEST_F(RepackTest, SizesKeepAll64Bits) {
  // Sizes are expanded before they are read: "{Size}?" becomes "1000?", which gives 1000 and,
  // through the question mark, marks the size as an estimate.
  Symbols.Set("Size", "1000");
  struct Case {
    const char* value;
    int64_t size;
    bool estimate;
    bool valid;
  } cases[] = {
      {"{Size}?", 1000, true, true},
      {"abc", 0, false, true},
      {" 12MB", 12, false, true},
      {"5000000000", 5000000000, false, true},
      {"4294967295", 4294967295, false, true},
      {"-1", Repack::kNoSize, false, true},
      {"-5", Repack::kNoSize, false, false},
      {"99999999999999999999", Repack::kNoSize, false, false},
  };
  // Reading is lenient about text, since " 12MB" gives 12 and "abc" gives 0, but strict about
  // range. -1 is the accepted way to say no size, while -5 and a 20-digit number beyond 64 bits
  // are errors that leave kNoSize. 4294967295 must stay a real size: cut to 32 bits it would look
  // like -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    InstallerStatus result;
    std::unique_ptr<Repack> repack = Make({"size", c.value}, &result);
    EXPECT_EQ(repack->GetSize(), c.size);
    EXPECT_EQ(repack->IsSizeEstimate(), c.estimate);
    EXPECT_EQ(result.level, c.valid ? InstallerStatus::kSuccess : InstallerStatus::kError);
  }
}

TEST_F(RepackTest, TheTypeChoosesOneConverter) {
  InstallerStatus result;
  // The temporary operation lives to the end of the full expression, so its converter can still be
  // examined inside it.
  EXPECT_NE(dynamic_cast<OggConverter*>(Make({"type", "ogg"}, &result)->GetConverter()), nullptr);
  EXPECT_EQ(result.level, InstallerStatus::kSuccess);

  // The first type stands: "raw" keeps the pass-through converter and the later "ogg" is refused
  // with an error.
  std::unique_ptr<Repack> twice = Make({"type", "raw", "type", "ogg", "from", "a"}, &result);
  EXPECT_NE(dynamic_cast<PassthroughConverter*>(twice->GetConverter()), nullptr);
  EXPECT_EQ(result.message, "Can't set multiple converters on a single repack operation! (Repack::SetConverterTo)");

  // Names match as written; the other attributes are still applied.
  std::unique_ptr<Repack> upper = Make({"type", "RAW", "from", "a"}, &result);
  EXPECT_EQ(upper->GetConverter(), nullptr);
  EXPECT_EQ(upper->GetInput(0).name, "a");
  EXPECT_EQ(result.message, "Unrecognized attribute \"RAW\". (AttributeParser::Parse)");

  // An unknown attribute is reported but does not end the parsing, so "to" is still applied.
  std::unique_ptr<Repack> unknown = Make({"bogus", "1", "to", "b"}, &result);
  EXPECT_EQ(unknown->GetTo(), "b");
  EXPECT_EQ(result.message, "Unrecognized attribute \"bogus\". (AttributeParser::Parse)");

  std::unique_ptr<Repack> none = Make({"from", "a"});
  EXPECT_EQ(none->GetConverter(), nullptr);
  // Before validation an operation without a type has no converter and asks to wait for earlier
  // jobs. Validate gives it the pass-through converter, whose kNoWait then replaces that flag, so
  // flags read too early give a different answer.
  EXPECT_EQ(none->GetFlags(), FileOperation::kWaitForJobsBefore);
  (void)none->Validate();
  EXPECT_NE(dynamic_cast<PassthroughConverter*>(none->GetConverter()), nullptr);
  EXPECT_EQ(none->GetFlags(), Converter::kNoWait);
}

TEST_F(RepackTest, ValidationCountsInputsZeroAndOne) {
  struct Case {
    const char* name;
    Attributes attributes;
    int32_t level;
    const char* message;
  } cases[] = {
      {"pass-through", {"from", "a", "to", "b", "size", "1"}, InstallerStatus::kSuccess, ""},
      {"two inputs for one", {"from", "Data\\a", "input1", "b", "size", "1"}, InstallerStatus::kError,
       "Converter for \"Data/a\" cannot take 2 input(s). (Repack::Validate)"},
      {"input 2 does not count", {"from", "a", "input2_channel0", "p", "size", "1"}, InstallerStatus::kSuccess, ""},
      {"patch without a patch", {"type", "patch", "from", "a", "input2_channel0", "p", "size", "1"},
       InstallerStatus::kError, "Converter for \"a\" cannot take 1 input(s). (Repack::Validate)"},
      {"patch", {"type", "patch", "from", "a", "input1", "p", "size", "1"}, InstallerStatus::kSuccess, ""},
      {"empty file with inputs", {"type", "emptyfile", "from", "a", "input1", "b", "size", "0"},
       InstallerStatus::kError, "Converter for \"a\" cannot take 2 input(s). (Repack::Validate)"},
      {"empty file", {"type", "deletemarker", "to", "b", "size", "0"}, InstallerStatus::kSuccess, ""},
      {"no output name", {"type", "emptyfile", "size", "0"}, InstallerStatus::kError,
       "No name was given for the output of a repack. (Repack::Validate)"},
      {"no size", {"from", "Data\\a"}, InstallerStatus::kWarning,
       "No size was given for \"Data/a\". (Repack::Validate)"},
  };
  // The count covers the two inputs a converter works on directly. A patch with "from" and
  // "input2" counts as 1 and is refused for want of input 1, while "from" plus "input1" makes the
  // 2 it needs. A missing output name is an error, a missing size just a warning. Names are
  // reported with forward slashes, so "Data\\a" reads "Data/a".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerStatus result = Make(c.attributes)->Validate();
    EXPECT_EQ(result.level, c.level);
    EXPECT_EQ(result.message, c.message);
  }
  // Without "to", the output takes the name of input 0.
  std::unique_ptr<Repack> named = Make({"from", "a", "size", "1"});
  EXPECT_EQ(named->Validate().level, InstallerStatus::kSuccess);
  EXPECT_EQ(named->GetTo(), "a");
}

TEST_F(RepackTest, EstimatesMultiplyTheSizeByBothFactors) {
  struct Case {
    const char* name;
    Attributes attributes;
    float targetDisk;
    float targetDuration;
    int64_t disk;
    float weight;
  } cases[] = {
      {"ogg into an archive", {"type", "ogg", "size", "1000"}, 0.5f, 6.0f, 950, 108000.0f},
      {"ogg into a file", {"type", "ogg", "size", "3"}, 1.0f, 1.0f, 5, 54.0f},
      {"vrkcopy", {"type", "vrkcopy", "size", "1000"}, 1.0f, 1.0f, 1000, 200.0f},
      {"above 4 GiB", {"size", "5000000000"}, 1.0f, 1.0f, 5000000000, 5e9f},
      {"no size", {}, 0.5f, 6.0f, 1, 1.0f},
      {"beyond any disk", {"type", "ogg", "size", "9000000000000000000"}, 1.0f, 1.0f, int64_t(1) << 53, 1.62e20f},
  };
  // The Ogg cases work out to a disk factor of 1.9 and a duration factor of 18. Into the archive,
  // 1000 * 1.9 * 0.5 = 950 bytes and 1000 * 18 * 6 = 108000. For size 3 the disk space is 5.7, cut
  // to 5, and the weight 54. Without a size both results are 1, whatever the target's factors. The
  // huge size would need 1.71e19 bytes and is capped at 2^53, but its weight is not capped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseTarget target(c.targetDisk, c.targetDuration);
    // The operation finds its target through the shared state, so this must come before the
    // calculation.
    GetInstallerState().SetCurrentRepackTarget(&target);
    std::unique_ptr<Repack> repack = Make(c.attributes);
    EXPECT_EQ(repack->CalculateDiskSpaceAndInstallDuration().level, InstallerStatus::kSuccess);
    EXPECT_EQ(repack->GetDiskSpace(), c.disk);
    EXPECT_FLOAT_EQ(repack->GetWeight(), c.weight);
    // The target dies at the end of this round, so the state must let go of it first.
    GetInstallerState().SetCurrentRepackTarget(nullptr);
  }
}

TEST_F(RepackTest, ThePhasesReachTheTargetForTheOutputName) {
  PhaseTarget target;
  // A warning with its own text shows that each phase passes on the target's answer unchanged.
  target.answer = InstallerStatus::MakeWarning("from the target");
  GetInstallerState().SetCurrentRepackTarget(&target);
  std::unique_ptr<Repack> repack = Make({"from", "a", "to", "b"});
  EXPECT_EQ(repack->ConflictCheck().message, "from the target");
  EXPECT_EQ(repack->Preflight().message, "from the target");
  EXPECT_EQ(repack->Postflight().message, "from the target");
  // The target is asked about the output name "b", not the input "a", and once for each phase.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"ConflictCheck(b)", "Preflight(b)", "Postflight(b)"}));
}

TEST_F(RepackTest, OutsideARepackTargetOnlyValidationPasses) {
  std::unique_ptr<Repack> repack = Make({"from", "a", "size", "1"});
  EXPECT_EQ(repack->Validate().level, InstallerStatus::kSuccess);
  // Each name is also the suffix expected in that phase's message. No line number appears there,
  // because Make builds the operation without a file list.
  struct Phase {
    InstallerStatus (Repack::*step)();
    const char* name;
  } phases[] = {
      {&Repack::CalculateDiskSpaceAndInstallDuration, "Repack::CalculateDiskSpaceAndInstallDuration"},
      {&Repack::ConflictCheck, "Repack::ConflictCheck"},
      {&Repack::Preflight, "Repack::Preflight"},
      {&Repack::Execute, "Repack::Execute"},
      {&Repack::Postflight, "Repack::Postflight"},
  };
  for (const Phase& phase : phases) {
    SCOPED_TRACE(phase.name);
    InstallerStatus result = (repack.get()->*phase.step)();
    EXPECT_EQ(result.level, InstallerStatus::kError);
    EXPECT_EQ(result.action.kind, InstallerStatus::kActionDefaultError);
    EXPECT_EQ(result.message, std::string("Repack target was unspecified. (") + phase.name + ")");
  }
}

// Through the file list: the operation knows the line its element stood on.
TEST_F(RepackTest, ErrorsNameTheirLineOfTheFileList) {
  // The registry is shared by the whole process, so the previous factory is kept and put back at
  // the end.
  const FileOperationFactory before = RegisterOperationFactory(OperationClass::Repack, &Repack::Create);
  const std::string document =
      "<multipass_install>\n"
      "<repack from='a' md5='abc' bogus='1'/>\n"
      "<repack type='emptyfile' from='a' size='1'/>\n"
      "</multipass_install>";
  FileOperationList list;
  InstallerStatus result = FileListParser::LoadFromMemory(document.data(), document.size(), list);
  // The short md5 value is refused on the same line, but the loaded result carries the message
  // about the unknown attribute.
  EXPECT_EQ(result.message, "Unrecognized attribute \"bogus\". (On line 2 of the installer file list.) "
                            "(AttributeParser::Parse)");
  // The list puts one operation before and one after the two repacks, which therefore stand at 1
  // and 2. The pointers below are borrowed from the list.
  ASSERT_EQ(list.GetCount(), 4u);
  auto* first = dynamic_cast<Repack*>(list.GetOperation(1));
  auto* second = dynamic_cast<Repack*>(list.GetOperation(2));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetLine(), 2u);
  EXPECT_EQ(first->Validate().message,
            "No size was given for \"a\". (On line 2 of the installer file list.) (Repack::Validate)");
  // The empty-file converter takes no inputs, so even one is too many.
  EXPECT_EQ(second->Validate().message,
            "Converter for \"a\" cannot take 1 input(s). (On line 3 of the installer file list.) (Repack::Validate)");
  EXPECT_EQ(second->Execute().message,
            "Repack target was unspecified. (On line 3 of the installer file list.) (Repack::Execute)");
  (void)RegisterOperationFactory(OperationClass::Repack, before);
}

TEST_F(RepackTest, StartUpRegistersTheRepackAndTheElementsThatStandForIt) {
  // Clearing the entry first makes sure that the factory found below was put there by
  // InstallRepackServices and not by an earlier test.
  const FileOperationFactory before = RegisterOperationFactory(OperationClass::Repack, nullptr);
  const FileOperationFactory targets =
      RegisterOperationFactory(OperationClass::OpenRepackTarget, &OpenRepackTarget::Create);
  InstallRepackServices();
  EXPECT_EQ(GetOperationFactory(OperationClass::Repack), &Repack::Create);

  const std::string document = "<copy from='a' to='b' size='5000000000'/>";
  FileOperationList list;
  EXPECT_EQ(FileListParser::LoadFromMemory(document.data(), document.size(), list).level, InstallerStatus::kWarning);
  ASSERT_EQ(list.GetCount(), 3u);
  // The copy element is built as a Repack, with "from" as input 0. Its size is above 2^32, so it
  // also shows that the number is not cut to 32 bits on its way through the file list.
  auto* repack = dynamic_cast<Repack*>(list.GetOperation(1));
  ASSERT_NE(repack, nullptr);
  EXPECT_EQ(repack->GetInput(0).name, "a");
  EXPECT_EQ(repack->GetTo(), "b");
  EXPECT_EQ(repack->GetSize(), 5000000000);
  (void)RegisterOperationFactory(OperationClass::Repack, before);
  (void)RegisterOperationFactory(OperationClass::OpenRepackTarget, targets);
}

// Through the real converters and jobs: what the operation hands on reaches the target.
class RepackExecuteTest : public RepackTests::ConverterTest {
 protected:
  // The text members have initializers of their own and so are ready before this body puts them
  // into the source archive.
  RepackExecuteTest() {
    PushSource({{"Data\\plain.txt", plain, false}, {"Data\\packed.txt", packed, true}});
    // Input names are looked up below the base path, so "plain.txt" finds "Data\\plain.txt".
    GetInstallerState().basePath = "Data\\";
    GetInstallerState().SetCurrentRepackTarget(&target);
  }
  // The body of a destructor runs before the members are destroyed, so the state drops the target
  // while it still exists.
  ~RepackExecuteTest() override { GetInstallerState().SetCurrentRepackTarget(nullptr); }

  // The operation through the phases up to its execution.
  InstallerStatus Run(Attributes attributes) {
    attributes.push_back(nullptr);
    FileOperation* made = nullptr;
    EXPECT_EQ(Repack::Create(&made, attributes.data()).level, InstallerStatus::kSuccess);
    std::unique_ptr<FileOperation> repack(made);
    // The order counts: validation chooses the converter that execution needs. Merging keeps an
    // early error visible even if the later phases succeed.
    InstallerStatus result = repack->Validate();
    result.Merge(repack->CalculateDiskSpaceAndInstallDuration());
    result.Merge(repack->Execute());
    // The entry is written by jobs, so its content and errors are complete after this wait. The
    // operation stays alive until then because it is a local here.
    result.Merge(GetInstallerEngine().WaitForJobs(false));
    return result;
  }

  const std::string plain = RepackTests::Text(70000);
  const std::string packed = RepackTests::Text(50000);
  RepackTests::RecordingTarget target;
};

TEST_F(RepackExecuteTest, TheConverterWritesTheEntryIntoTheCurrentTarget) {
  ASSERT_TRUE(GetInstallerJobController().Setup());
  EXPECT_EQ(Run({"from", "plain.txt", "to", "Out\\plain.txt", "size", "70000"}).level, InstallerStatus::kSuccess);
  // The size serves the estimates and does not limit the copy: declared as "1?", the entry still
  // arrives with all 50000 bytes.
  EXPECT_EQ(Run({"input0", "packed.txt", "to", "Out\\packed.txt", "size", "1?"}).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Run({"type", "emptyfile", "to", "Out\\empty.txt", "size", "0"}).level, InstallerStatus::kSuccess);
  // Each Run waits for its own jobs, so the entries stand in the order of the calls and can be
  // checked by position.
  ASSERT_EQ(target.entries.size(), 3u);
  EXPECT_EQ(target.entries[0].name, "Out\\plain.txt");
  EXPECT_TRUE(target.entries[0].bytes == plain);
  EXPECT_EQ(target.entries[1].name, "Out\\packed.txt");
  EXPECT_TRUE(target.entries[1].bytes == packed);
  EXPECT_EQ(target.entries[2].name, "Out\\empty.txt");
  // An empty file is opened and closed like the others but receives no data.
  EXPECT_EQ(target.entries[2].writes, 0);
  for (const auto& entry : target.entries) EXPECT_TRUE(entry.closed) << entry.name;
}

TEST_F(RepackExecuteTest, AnInputFoundNowhereFails) {
  ASSERT_TRUE(GetInstallerJobController().Setup());
  EXPECT_EQ(Run({"from", "missing.txt", "to", "Out\\missing.txt", "size", "1"}).level, InstallerStatus::kError);
  // The lookup fails before the target is opened, so no half-made entry is left.
  EXPECT_TRUE(target.entries.empty());

  FileOperation* made = nullptr;
  // "elsewhere" exists nowhere, but it is on channel 3 and ApplyScope looks at channel 0 alone, so
  // the check succeeds. The second list puts its missing input on channel 0 and fails.
  const char* const found[] = {"from", "plain.txt", "input1_channel3", "elsewhere", nullptr};
  ASSERT_EQ(Repack::Create(&made, found).level, InstallerStatus::kSuccess);
  std::unique_ptr<FileOperation> scoped(made);
  EXPECT_EQ(scoped->ApplyScope().level, InstallerStatus::kSuccess);  // channel 0 only
  const char* const missing[] = {"from", "plain.txt", "input1_channel0", "missing.txt", nullptr};
  ASSERT_EQ(Repack::Create(&made, missing).level, InstallerStatus::kSuccess);
  // Deletes the first operation and takes over the second.
  scoped.reset(made);
  EXPECT_EQ(scoped->ApplyScope().level, InstallerStatus::kError);
}

}  // namespace
}  // namespace Corvanta::Installer
