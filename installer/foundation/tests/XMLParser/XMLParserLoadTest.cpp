/*
 * Checks that XML documents load the same from a disk file and from an archive member, although
 * the parser receives them in chunks. Generated documents place markup across the chunk borders
 * and carry the callbacks they should cause, which a recording parser then has to match. The other
 * tests cover failures: broken syntax, failed or short reads, missing files and an error kept from
 * an earlier load. They check the exact message and how far the document callbacks got.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "XMLParser/RecordingParser.h"

namespace Installer = Corvanta::Installer;
namespace VrkPack = Corvanta::ArchiveTools::VrkPack;
using Installer::InstallerStatus;
using Installer::XMLParser;
using Installer::Test::RecordingParser;

namespace {
// Taken from the parser, so the borders in the test documents move along if the chunk size
// changes.
constexpr size_t kChunk = XMLParser::kChunkSize;

// A document of exactly `size` bytes in which an element with an entity in its attribute and a
// two-byte character in its text straddles every chunk border, and what reading it must give.
struct Document {
  std::string xml;
  std::vector<std::string> calls;
  std::string text;
};
// Needs a size of at least 7, the length of the opening and closing root tags, because the padding
// is computed without a sign.
Document MakeDocument(size_t size) {
  Document d;
  d.xml = "<r>";
  d.calls.push_back("start r");
  const std::string marker = "<m k=\"&lt;\">\xC3\xA9</m>";
  // The marker is 18 bytes long and starts 2 before the border, so it ends 16 after it. The
  // closing root tag needs 4 more, which the limit of 26 leaves room for. A size of kChunk + 1
  // therefore gets no marker, only padding.
  for (size_t border = kChunk; border + marker.size() + 8 < size; border += kChunk) {
    // For the first border this is kChunk - 5: 3 bytes are taken by the root tag and 2 by the
    // start of the marker.
    size_t pad = border - 2 - d.xml.size();  // the border falls between "<m" and " k"
    d.xml.append(pad, 'x');
    d.text.append(pad, 'x');
    d.xml += marker;
    d.text += "\xC3\xA9";
    // The parser reports the entity decoded, so the expected value is the bare character.
    d.calls.push_back("start m k=<");
    d.calls.push_back("end m");
  }
  size_t pad = size - 4 - d.xml.size();
  d.xml.append(pad, 'x');
  d.text.append(pad, 'x');
  d.xml += "</r>";
  d.calls.push_back("end r");
  return d;
}

class XMLParserLoad : public Corvanta::Test::TempDirTest {
 protected:
  // The global text table is emptied, so messages show their keys, such as ContactTechSupport, and
  // not texts loaded by another test.
  void SetUp() override { Installer::InstallerLocalization.Clear(); }

  // A fresh archive holding the members; open for reading until the test ends.
  ArchiveHandle MakeArchive(const std::vector<std::pair<std::string, std::string>>& members) {
    // The path and the handle member exist once, so a test may call this only once. A second call
    // would lose the first open handle.
    std::string path = temp.Join("data.vrk");
    VrkPack::Settings settings;
    settings.sectorSize = 4096;
    ArchiveHandle writing = 0;
    std::string error;
    EXPECT_TRUE(VrkPack::CreateArchive(path, settings, &writing, &error)) << error;
    for (const auto& [name, bytes] : members)
      EXPECT_TRUE(VrkPack::AddBytes(writing, name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    settings, &error))
          << error;
    // Writing has to be finished and the archive closed before it is opened again for reading.
    EXPECT_TRUE(VrkPack::CloseArchive(writing, path, &error)) << error;
    EXPECT_TRUE(VrkPack::OpenArchive(path, &archive_, &error)) << error;
    return archive_;
  }
  void TearDown() override {
    // The handle is closed here, before the temporary folder with the archive goes. Tests that
    // made no archive have nothing to close.
    if (archive_) {
      EXPECT_TRUE(SFileCloseArchive(archive_));
    }
  }

  ArchiveHandle archive_ = 0;
};
}  // namespace

TEST_F(XMLParserLoad, DocumentsStreamAcrossChunkBordersFromDiskAndFromAnArchive) {
  // The first three sizes lie just below, at and just above one chunk, where an end of file is
  // easily mistaken. The last two are long enough to need further chunks.
  const size_t sizes[] = {kChunk - 1, kChunk, kChunk + 1, 2 * kChunk, 300000};
  std::vector<std::pair<std::string, std::string>> members;
  std::vector<Document> documents;
  for (size_t size : sizes) {
    documents.push_back(MakeDocument(size));
    ASSERT_EQ(documents.back().xml.size(), size);
    members.emplace_back("Data\\doc" + std::to_string(size) + ".xml", documents.back().xml);
  }
  ArchiveHandle archive = MakeArchive(members);
  for (size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    const Document& d = documents[i];
    std::string path = temp.WriteFile("doc" + std::to_string(sizes[i]) + ".xml", d.xml);

    RecordingParser fromDisk, fromArchive;
    // Both loads run while this list is built, before the first check of the loop body.
    for (auto [parser, status] : {std::pair{&fromDisk, fromDisk.LoadFromFile(path.c_str())},
                                  std::pair{&fromArchive, fromArchive.LoadFromArchive(archive, members[i].first.c_str())}}) {
      EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
      EXPECT_EQ(parser->calls, d.calls);
      EXPECT_EQ(parser->text, d.text);
      EXPECT_EQ(parser->documentEnds, 1);
    }
  }
}

TEST_F(XMLParserLoad, ASyntaxErrorAfterAChunkBorderNamesItsLineAndFile) {
  std::string xml = "<r>\n" + std::string(kChunk + 100, 'x') + "\n\n</q>";
  ArchiveHandle archive = MakeArchive({{"Data\\bad.xml", xml}, {"Data\\empty.xml", ""}});
  std::string path = temp.WriteFile("bad.xml", xml);
  struct Case {
    const char* name;
    // Gives both ways of loading one signature, so the table can hold them as function pointers.
    // The disk version ignores the archive.
    InstallerStatus (*load)(XMLParser&, ArchiveHandle, const std::string&);
    std::string where;
    std::string message;
  } cases[] = {
      {"disk", [](XMLParser& p, ArchiveHandle, const std::string& f) { return p.LoadFromFile(f.c_str()); }, path,
       "Expat: mismatched tag at line 4 of \"" + path + "\". <ContactTechSupport> (XMLParser::InternalLoad)"},
      {"archive",
       [](XMLParser& p, ArchiveHandle a, const std::string& n) { return p.LoadFromArchive(a, n.c_str()); },
       "Data\\bad.xml",
       "Expat: mismatched tag at line 4 of \"Data/bad.xml\". <ContactTechSupport> (XMLParser::InternalLoad)"},
      {"empty member",
       [](XMLParser& p, ArchiveHandle a, const std::string& n) { return p.LoadFromArchive(a, n.c_str()); },
       "Data\\empty.xml",
       "Expat: no element found at line 1 of \"Data/empty.xml\". <ContactTechSupport> (XMLParser::InternalLoad)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingParser parser;
    InstallerStatus status = c.load(parser, archive, c.where);
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_EQ(status.message, c.message);
    EXPECT_EQ(parser.documentStarts, 1);
    // An empty document starts like any other and fails only at its end, so the counts are the
    // same in all three cases.
    EXPECT_EQ(parser.documentEnds, 0);
  }
}

TEST_F(XMLParserLoad, AFailedReadIsAMediaErrorOnTheFilesVolume) {
  std::string path = temp.WriteFile("doc.xml", MakeDocument(300000).xml);
  RecordingParser parser;
  InstallerStatus status;
  {
    // Lives only in this block, so the faults end before the results are checked.
    Corvanta::Test::FaultInjection faults;
    faults.FailFrom(Corvanta::Test::FileFault::kRead, 2);  // from the second chunk on
    status = parser.LoadFromFile(path.c_str());
  }
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_EQ(status.message, "<MediaError0Reading" + path + "onDisk/> <ContactTechSupport> (XMLParser::InternalLoad)");
  EXPECT_EQ(parser.documentEnds, 0);
  EXPECT_EQ(parser.text.size(), kChunk - 5);  // the first chunk was parsed: "<r>", its text, "<m"
}

TEST_F(XMLParserLoad, AFileThatCannotBeOpenedIsNotParsed) {
  ArchiveHandle archive = MakeArchive({{"Data\\present.xml", "<r/>"}});
  std::string missing = temp.Join("missing.xml");
  RecordingParser fromDisk, fromArchive;
  InstallerStatus disk = fromDisk.LoadFromFile(missing.c_str());
  InstallerStatus member = fromArchive.LoadFromArchive(archive, "Data\\absent.xml");
  EXPECT_EQ(disk.level, InstallerStatus::kError);
  // The message has to name the step that failed and the file, since the parser was never reached.
  EXPECT_NE(disk.message.find("(InstallerFile::Open)"), std::string::npos) << disk.message;
  EXPECT_NE(disk.message.find(missing), std::string::npos) << disk.message;
  EXPECT_EQ(member.level, InstallerStatus::kError);
  EXPECT_NE(member.message.find("absent.xml"), std::string::npos) << member.message;
  EXPECT_EQ(fromDisk.documentStarts + fromArchive.documentStarts, 0);
}

// The optional flag matters only when the file is absent: the load then succeeds without a single
// callback. A caller sees no difference in the status, only that nothing was parsed.
TEST_F(XMLParserLoad, AnOptionalDataFileThatIsAbsentIsNoError) {
  ArchiveHandle archive = MakeArchive({{"Data\\present.xml", "<r/>"}});
  const std::string openError =
      "<Error2OpeningData/absent.xmlInArchive" + temp.Join("data.vrk") + "> <ContactTechSupport> (VRKFile::OpenFromArchive)";
  struct Case {
    const char* name;
    const char* file;
    bool optional;
    std::string message;  // "": OK
    int starts;
  } cases[] = {
      {"present, optional", "Data\\present.xml", true, "", 1},
      {"present, required", "Data\\present.xml", false, "", 1},
      {"absent, optional", "Data\\absent.xml", true, "", 0},
      {"absent, required: the bare name is opened", "Data\\absent.xml", false, openError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingParser parser;
    InstallerStatus status = parser.LoadFromPath(archive, c.file, c.optional);
    EXPECT_EQ(status.level, c.message.empty() ? InstallerStatus::kSuccess : InstallerStatus::kError);
    EXPECT_EQ(status.message, c.message);
    // Only the failed open carries an action; both kinds of success have none.
    EXPECT_EQ(status.action.kind, c.message.empty() ? InstallerStatus::kActionNone : InstallerStatus::kActionOpen);
    EXPECT_EQ(parser.documentStarts, c.starts);
  }
}

TEST_F(XMLParserLoad, AfterAnErrorTheNextFileIsOpenedButNotParsed) {
  std::string bad = temp.WriteFile("bad.xml", "<r><x/></r>");
  std::string good = temp.WriteFile("good.xml", "<r/>");
  RecordingParser parser;
  // The callback's own error has to come back unchanged, without a file name or line added.
  parser.startResults["x"] = InstallerStatus::MakeError("x is wrong");
  EXPECT_EQ(parser.LoadFromFile(bad.c_str()).message, "x is wrong");
  InstallerStatus status = parser.LoadFromFile(good.c_str());
  // The parser keeps its first error, so even a correct file returns it. Loading after a failure
  // needs a new parser object.
  EXPECT_EQ(status.message, "x is wrong");
  EXPECT_EQ(parser.documentStarts, 1);
}

TEST_F(XMLParserLoad, AFileThatShrinksWhileReadIsAMediaErrorNotGarbage) {
  std::string path = temp.WriteFile("doc.xml", MakeDocument(300000).xml);
  Installer::InstallerFile file;
  ASSERT_EQ(file.Open(path.c_str()).level, InstallerStatus::kSuccess);
  uint32_t size = 0;
  ASSERT_EQ(file.GetFileSize(&size).level, InstallerStatus::kSuccess);
  // The file is cut after it was opened, so the loader meets its end earlier than the size at
  // opening promised.
  ASSERT_EQ(::truncate(path.c_str(), 200000), 0);
  RecordingParser parser;
  // The handle is passed directly, because LoadFromFile would open the file itself and leave no
  // moment to shorten it.
  InstallerStatus status = parser.InternalLoad(file.GetHandle(), path.c_str());
  EXPECT_EQ(status.message, "<MediaError0Reading" + path + "onDisk/> <ContactTechSupport> (XMLParser::InternalLoad)");
  EXPECT_EQ(parser.documentEnds, 0);
}
