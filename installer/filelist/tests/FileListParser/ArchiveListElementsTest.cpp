// <replace>, <reuse_archive> and <patch_archive>: what they change while the file list is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/Test/FakeOperation.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/InstallerPatchList.h"
#include "Corvanta/Test/TempDir.h"

namespace FileListTests {
namespace {

namespace Pack = Corvanta::ArchiveTools::VrkPack;

// Gives the parser a bootstrap folder the fixture can choose. The patch archive cases put their
// archives in that folder, and one just outside it, to see how a path is judged against it.
class BootstrapFolder : public StartupService {
 public:
  std::string GetBootstrapPath() override { return folder; }
  std::string folder;
};

// Fixture for elements that act while the list is being read. What they change lives in global
// state (symbols, archive lists, patch list), so the tests look there and in the log rather than
// at the operations made.
class ArchiveListElementsTest : public PhaseTest {
 protected:
  // The base is set up first, then the texts that end up in expected messages, so that those can
  // be compared word for word. The folder is filled in before the service is registered, so nobody
  // can ask for it while it is empty.
  void SetUp() override {
    PhaseTest::SetUp();
    InstallerLocalization.Set("ContactTechSupport", "Call support.");
    InstallerLocalization.Set("Error%dOpening%s", "Error %d opening %s.");
    InstallerLocalization.Set("File%sNotFound", "File %s not found.");
    // The slash is added before the conversion, so the folder handed out already ends with a
    // separator in Windows form.
    bootstrap.folder = PathToWindows(temp.MakeFolder("installer") + "/");
    SetStartupService(&bootstrap);
  }
  void TearDown() override {
    // The service was registered by address and is a member of this fixture, so it must be taken
    // out before the fixture is destroyed or the pointer would dangle.
    SetStartupService(nullptr);
    // The patch list belongs to the global installer state and would otherwise carry records from
    // one test into the next.
    GetInstallerState().GetPatchList().clear();
    InstallerLocalization.ResetToDefaults();
    PhaseTest::TearDown();  // closes the reuse and patch archives
  }

  // Wraps the body in a root element, so a case writes just the elements it is about. The text is
  // passed as pointer and length, and the document outlives the call.
  InstallerStatus Load(const std::string& body) {
    const std::string document = "<multipass_install>" + body + "</multipass_install>";
    return FileListParser::LoadFromMemory(document.data(), document.size(), list);
  }
  // A finished archive at the path (made with its folders), holding the files given.
  void MakeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
    // A failing ASSERT in a helper leaves the helper only, not the calling test. The error text is
    // streamed out because the later failures of the test would not show that its archive was
    // never made.
    std::string error;
    ArchiveHandle archive = 0;
    ASSERT_TRUE(Pack::CreateArchive(path, {}, &archive, &error)) << error;
    for (const auto& [name, text] : files)
      ASSERT_TRUE(Pack::AddBytes(archive, name, reinterpret_cast<const uint8_t*>(text.data()), text.size(), {},
                                 &error))
          << error;
    ASSERT_TRUE(Pack::CloseArchive(archive, path, &error)) << error;
  }
  // The reuse entries (then the patch entries) every channel searches first.
  static std::vector<uint32_t> SearchedListStamps() {
    InstallerState& state = GetInstallerState();
    // The lock is held while the entries are walked, and the stamps are copied out so that the
    // comparison can happen after it is released. With one reuse archive open the result is
    // {kReuseArchiveStamp}; with none it is empty.
    Corvanta::Lock::ScopedLock hold(state.GetLock());
    std::vector<uint32_t> stamps;
    for (const ArchiveStackEntry* entry : state.GetArchiveList(0)) stamps.push_back(entry->stamp);
    return stamps;
  }
  // "Replacing" the earlier installation's folder through the file list itself: the value lasts
  // for this load only.
  std::string Earlier(const std::string& folder) const {
    // Has to stand before the <reuse_archive> in the body, because elements take effect in the
    // order they are read. The path is put between single quotes, so it must not contain one.
    return "<replace symbol='OriginalInstallPath' with='" + PathToWindows(temp.Join(folder)) + "'/>";
  }

  FakeFactories fakes{journal};
  Corvanta::Test::TempDir temp;
  BootstrapFolder bootstrap;
};

// Each case checks three things together: the level, the exact message and what {A} expands to
// once the load is over.
TEST_F(ArchiveListElementsTest, ReplaceSetsTheSymbolForTheRestOfTheLoad) {
  struct Case {
    const char* name;
    const char* body;
    // A symbol that was never set expands to its own text, so "{A}" means the element had no
    // effect, while "" means the symbol was set to an empty value, as happens when "with" is left
    // out.
    const char* a;  // {A} after the load
    int32_t level;
    const char* message;
  } cases[] = {
      // The value is expanded once, when read: a later change of B leaves A alone.
      {"ExpandedWhenRead", "<replace symbol='B' with='one'/><replace symbol='A' with='{B}-x'/><replace symbol='B' with='two'/>",
       "one-x", InstallerStatus::kSuccess, ""},
      {"WithoutWith", "<replace symbol='A'/>", "", InstallerStatus::kSuccess, ""},
      {"WithoutSymbol", "<replace with='x'/>", "{A}", InstallerStatus::kError,
       "A replace tag is missing its symbol. Call support. (FileListParser::CreateSymbol)\n"},
      {"UnknownAttribute", "<replace symbol='A' with='x' as='y'/>", "{A}", InstallerStatus::kError,
       "Unrecognized attribute \"as\". (AttributeParser::Parse)"},
      {"Skipped", "<if true_condition='Never'><replace symbol='A' with='x'/></if>", "{A}", InstallerStatus::kSuccess, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerStatus loaded = Load(c.body);
    EXPECT_EQ(loaded.level, c.level);
    EXPECT_EQ(loaded.message, c.message);
    EXPECT_EQ(Symbols.Expand("{A}"), c.a);
  }
  // The next load starts from the defaults.
  ASSERT_EQ(Load("<replace symbol='A' with='x'/>").level, InstallerStatus::kSuccess);
  // The first load left A as "x". An empty document sets nothing itself, so finding {A} unexpanded
  // afterwards shows that starting a load is what drops the earlier value.
  ASSERT_EQ(Load("").level, InstallerStatus::kSuccess);
  EXPECT_EQ(Symbols.Expand("{A}"), "{A}");
}

// An archive of the earlier installation is optional: one that is missing, or no earlier
// installation at all, still ends in success without a message. A missing path attribute or a path
// leading out of the folder is an error.
TEST_F(ArchiveListElementsTest, ReuseArchiveOpensArchivesOfTheEarlierInstallation) {
  temp.MakeFolder("earlier");
  MakeArchive(temp.Join("earlier/Data.vrk"), {{"Sub\\a.txt", "a"}});
  // A path beyond the 1023 characters a fixed buffer would keep.
  std::string deep = "earlier";
  // Each level adds a slash and 200 equal letters, "a" to "f", so the path grows by 6 * 201 = 1206
  // characters while each single folder name stays short enough for common file systems.
  for (int level = 0; level < 6; ++level) deep += "/" + std::string(200, char('a' + level));
  temp.MakeFolder(deep);
  MakeArchive(temp.Join(deep + "/Deep.vrk"), {{"b.txt", "b"}});
  // Cuts off the leading "earlier/", since the element's path is relative to the folder that
  // Earlier() sets.
  const std::string deepRelative = PathToWindows(deep.substr(std::string("earlier/").size()) + "/Deep.vrk");
  // Guards the premise of the LongPath case: with a shorter path it would pass without testing
  // anything.
  ASSERT_GT(temp.Join(deep).size(), 1023u);

  struct Case {
    const char* name;
    std::string body;
    bool added;
    // How far nextArchivePriority moves. It is 1 when opening an archive was attempted, even in
    // vain, and 0 when the element was turned down earlier or asked for a view of an archive that
    // is not open.
    int32_t priorities;  // taken from the stamp
    int32_t level;
    std::string message;
  } cases[] = {
      {"Archive", Earlier("earlier") + "<reuse_archive path='Data.vrk'/>", true, 1, InstallerStatus::kSuccess, ""},
      {"LongPath", Earlier("earlier") + "<reuse_archive path='" + deepRelative + "'/>", true, 1,
       InstallerStatus::kSuccess, ""},
      {"MissingArchive", Earlier("earlier") + "<reuse_archive path='Gone.vrk'/>", false, 1,
       InstallerStatus::kSuccess, ""},
      {"ViewOfAnArchiveNotOpen", Earlier("earlier") + "<reuse_archive path='Data.vrk#Sub'/>", false, 0,
       InstallerStatus::kSuccess, ""},
      {"NoEarlierInstallation", "<reuse_archive path='Data.vrk'/>", false, 1, InstallerStatus::kSuccess, ""},
      {"MissingPath", Earlier("earlier") + "<reuse_archive/>", false, 0, InstallerStatus::kError,
       "A reuse archive tag is missing its path. Call support. (FileListParser::ReuseArchive)\n"},
      // The file list may reach only the earlier installation's own archives.
      {"ClimbingOut", Earlier("earlier/" + deep.substr(8, 200)) + "<reuse_archive path='..\\Data.vrk'/>", false, 0,
       InstallerStatus::kError,
       "The reuse archive \"../Data.vrk\" lies outside the earlier installation. (FileListParser::ReuseArchive)"},
  };
  // For ClimbingOut the earlier installation is the folder of 200 "a" below "earlier", so
  // "..\Data.vrk" names the archive that really exists one level up. It is refused for where it
  // lies, not for being absent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the archive the previous case may have added; otherwise the list would hold more than
    // the single stamp expected below. The priority is read after this, so that just the load's
    // own share is measured.
    ResetAll();
    const int32_t stamp = GetInstallerState().nextArchivePriority;
    InstallerStatus loaded = Load(c.body);
    EXPECT_EQ(loaded.level, c.level);
    EXPECT_EQ(loaded.message, c.message);
    EXPECT_EQ(SearchedListStamps(), c.added ? std::vector<uint32_t>{kReuseArchiveStamp} : std::vector<uint32_t>{});
    EXPECT_EQ(LogText().find("Loaded reuse archive") != std::string::npos, c.added);
    // A priority is taken for every archive tried, opened or not.
    EXPECT_EQ(GetInstallerState().nextArchivePriority, stamp + c.priorities);
  }
}

// The counterpart of ViewOfAnArchiveNotOpen: the same path with "#Sub" is accepted once the whole
// archive is already open.
TEST_F(ArchiveListElementsTest, ReuseArchiveViewOfAnOpenArchive) {
  const std::string path = temp.MakeFolder("earlier") + "/Data.vrk";
  MakeArchive(path, {{"Sub\\a.txt", "a"}});
  ArchiveHandle whole = 0;
  ASSERT_TRUE(SFileOpenArchive(path.c_str(), 100, 0, &whole));
  ASSERT_EQ(Load(Earlier("earlier") + "<reuse_archive path='Data.vrk#Sub'/>").level, InstallerStatus::kSuccess);
  // Exactly one entry is expected, the view. The archive opened directly by the test does not show
  // up in this list.
  EXPECT_EQ(SearchedListStamps(), std::vector<uint32_t>{kReuseArchiveStamp});
  EXPECT_NE(LogText().find("Loaded reuse archive " + PathToWindows(path) + "#Sub."), std::string::npos);
  ResetAll();  // the view goes first
  // The view has to be gone before the archive it looks into is closed, hence the reset first and
  // the check that this close succeeds.
  EXPECT_TRUE(SFileCloseArchive(whole));
}

// Unlike a reuse archive, a patch archive is required: if it is missing or unreadable the load
// ends in an error.
TEST_F(ArchiveListElementsTest, PatchArchiveMustOpen) {
  MakeArchive(temp.Join("installer/Patch.vrk"), {{"installerpatch.lst", "0123456789abcdef0123456789ABCDEF;;two;;four\n"}});
  MakeArchive(temp.Join("installer/NoList.vrk"), {{"a.txt", "a"}});
  // This one is a proper archive with a patch list inside, so its refusal can come from its
  // location alone.
  MakeArchive(temp.Join("Outside.vrk"), {{"installerpatch.lst", ""}});
  temp.WriteFile("installer/NotAnArchive.vrk", "not an archive");
  struct Case {
    const char* name;
    const char* body;
    bool added;
    int32_t level;
    const char* message;  // its start; null: none
  } cases[] = {
      {"WithItsList", "<patch_archive path='Patch.vrk'/>", true, InstallerStatus::kSuccess, nullptr},
      // These were skipped without a word, and the install went on without its patch.
      {"MissingFile", "<patch_archive path='Gone.vrk'/>", false, InstallerStatus::kError, "File "},
      {"NotAnArchive", "<patch_archive path='NotAnArchive.vrk'/>", false, InstallerStatus::kError, "Error "},
      // The archive is still used; what it patches is only recorded by its list.
      {"WithoutItsList", "<patch_archive path='NoList.vrk'/>", true, InstallerStatus::kWarning,
       "The patch list of "},
      {"MissingPath", "<patch_archive/>", false, InstallerStatus::kError,
       "A patch archive tag is missing its path. Call support. (FileListParser::PatchArchive)\n"},
      {"ClimbingOut", "<patch_archive path='..\\Outside.vrk'/>", false, InstallerStatus::kError,
       "The patch archive \"../Outside.vrk\" lies outside the installer's folder."},
      {"Skipped", "<if true_condition='Never'><patch_archive path='Gone.vrk'/></if>", false,
       InstallerStatus::kSuccess, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();
    GetInstallerState().GetPatchList().clear();
    InstallerStatus loaded = Load(c.body);
    EXPECT_EQ(loaded.level, c.level);
    if (c.message) {
      // Searching backwards from position 0 can match at the start only, which makes this a
      // "begins with" test. The rest of some messages holds a path or an error number that differs
      // between machines.
      EXPECT_EQ(loaded.message.rfind(c.message, 0), 0u) << loaded.message;
    }
    // For NoList.vrk the entry is expected although the load warns: the missing list does not keep
    // the archive from being searched.
    EXPECT_EQ(SearchedListStamps(), c.added ? std::vector<uint32_t>{kPatchArchiveStamp} : std::vector<uint32_t>{});
    EXPECT_EQ(LogText().find("Loaded patch archive") != std::string::npos, c.added);
  }
}

TEST_F(ArchiveListElementsTest, PatchArchiveReadsItsListIntoTheState) {
  // Thirty zeros complete a two-digit prefix to 32 hex digits, the 16 bytes of a digest. "ff"
  // followed by them is therefore Md5Digest{0xff}, whose remaining bytes are zero-initialised.
  const std::string zeros(30, '0');
  MakeArchive(temp.Join("installer/Patch.vrk"),
              {{"installerpatch.lst", "0123456789abcdef0123456789ABCDEF;ff" + zeros +
                                          ";two;;four;five\r\n;;;;\rx\n\n0;ab" + zeros + "\n00;cd" + zeros}});
  // The list's text mixes "\r\n", a lone "\r", "\n" and an empty line, and its last line has no
  // line end, so the reading of line breaks is exercised too.
  ASSERT_EQ(Load("<patch_archive path='Patch.vrk'/>").level, InstallerStatus::kSuccess);
  const InstallerPatchMap& map = GetInstallerState().GetPatchList();
  // "x" is too short, "00;cd..." has a digest cut short; "0;ab..." lands on the zero digest, after ";;;;".
  ASSERT_EQ(map.size(), 2u);
  // The key is written half in lower and half in upper case in the list; both halves must give the
  // same bytes.
  const Md5Digest key{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  ASSERT_EQ(map.count(key), 1u);
  const InstallerPatchRecord& record = map.at(key);
  EXPECT_EQ(record.digest1, (Md5Digest{0xff}));
  EXPECT_EQ(record.text2, "two");
  // The field between "two" and "four" is empty, which reads as the zero digest and not as an
  // error. The sixth field, "five", has no place in the record and must not leak into text4.
  EXPECT_EQ(record.digest3, Md5Digest{});
  EXPECT_EQ(record.text4, "four");
  const InstallerPatchRecord& zero = map.at(Md5Digest{});
  // Two lines lead to the zero key, and the value of the later one is what remains.
  EXPECT_EQ(zero.digest1, (Md5Digest{0xab}));
}

}  // namespace
}  // namespace FileListTests
