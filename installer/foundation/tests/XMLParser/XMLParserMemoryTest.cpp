/*
 * Feeds short XML strings to LoadXMLFromMemory and compares the returned status, the recorded
 * callbacks and the document start and end counts with what is expected. Results scripted per
 * element in startResults stand for what a real handler would return. The table-driven tests build
 * a new parser for each case, so nothing carries over between rows. The last test loads two
 * documents with one parser to show what does carry over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Symbols.h"
#include "XMLParser/RecordingParser.h"

namespace Installer = Corvanta::Installer;
using Installer::InstallerStatus;
using Installer::Test::RecordingParser;

TEST(XMLParserMemory, ReadsADocumentAsCallsInOrder) {
  RecordingParser parser;
  // The attribute holds an escaped ampersand and the text an escaped less-than sign, so the
  // expected "x & y" and "t<1" show that entities are decoded before the callbacks see them.
  const std::string xml = "<?xml version=\"1.0\"?>\n<r a=\"1\" b=\"x &amp; y\"><c/>t&lt;1</r>";
  InstallerStatus status = parser.LoadXMLFromMemory(xml.data(), xml.size());
  EXPECT_EQ(status.level, InstallerStatus::kSuccess);
  // An empty element such as c gives both a start and an end. Text is not among the calls; it is
  // gathered in parser.text.
  EXPECT_EQ(parser.calls, (std::vector<std::string>{"start r a=1 b=x & y", "start c", "end c", "end r"}));
  EXPECT_EQ(parser.text, "t<1");
  EXPECT_EQ(parser.documentStarts, 1);
  EXPECT_EQ(parser.documentEnds, 1);
}

// A more severe result replaces a milder one, and a milder one never lowers it: w1, e1, w2 ends as
// e1. Between two errors the later wins, while a cancel outlasts a later error.
TEST(XMLParserMemory, KeepsTheMostSevereResultOfItsCallsAndParsesOn) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, InstallerStatus>> results;  // by element, in document order a..d
    int32_t level;
    const char* message;
  } cases[] = {
      {"all OK", {}, InstallerStatus::kSuccess, ""},
      {"a warning, then an error, then a warning",
       {{"a", InstallerStatus::MakeWarning("w1")}, {"b", InstallerStatus::MakeError("e1")},
        {"c", InstallerStatus::MakeWarning("w2")}},
       InstallerStatus::kError, "e1"},
      {"a later error replaces an error",
       {{"a", InstallerStatus::MakeError("e1")}, {"c", InstallerStatus::MakeError("e2")}}, InstallerStatus::kError,
       "e2"},
      {"a cancel stays", {{"b", InstallerStatus(InstallerStatus::kCancel, "c", {})}, {"d", InstallerStatus::MakeError("e")}},
       InstallerStatus::kCancel, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingParser parser;
    for (const auto& [element, result] : c.results) parser.startResults[element] = result;
    const std::string xml = "<r><a/><b/><c/><d/></r>";
    InstallerStatus status = parser.LoadXMLFromMemory(xml.data(), xml.size());
    EXPECT_EQ(status.level, c.level);
    EXPECT_EQ(status.message, c.message);
    // Five elements, r and a to d, give a start and an end each: 5 x 2 = 10.
    EXPECT_EQ(parser.calls.size(), 10u);  // nothing stops the parse
    EXPECT_EQ(parser.documentEnds, 1);
  }
}

TEST(XMLParserMemory, ASyntaxErrorNamesItsLineAndEndsNoDocument) {
  struct Case {
    const char* name;
    std::string xml;
    const char* message;
  } cases[] = {
      {"mismatched tag on line 3", "<r>\n<a>\n</b></r>",
       "Expat: mismatched tag at line 3. <ContactTechSupport> (XMLParser::LoadXMLFromMemory)"},
      {"empty document", "", "Expat: no element found at line 1. <ContactTechSupport> (XMLParser::LoadXMLFromMemory)"},
      {"unclosed root", "<r>\n", "Expat: no element found at line 2. <ContactTechSupport> (XMLParser::LoadXMLFromMemory)"},
      {"text after the root", "<r/>x",
       "Expat: junk after document element at line 1. <ContactTechSupport> (XMLParser::LoadXMLFromMemory)"},
  };
  // With the table emptied, the expected messages carry the key itself, <ContactTechSupport>. A
  // text left there by another test could change them.
  Installer::InstallerLocalization.Clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingParser parser;
    InstallerStatus status = parser.LoadXMLFromMemory(c.xml.data(), c.xml.size());
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_EQ(status.action.kind, InstallerStatus::kActionDefaultError);
    EXPECT_EQ(status.message, c.message);
    // The start is reported even for an empty document, before the error is found; the end is
    // reported only when the parse succeeds.
    EXPECT_EQ(parser.documentStarts, 1);
    EXPECT_EQ(parser.documentEnds, 0);
    // The parser's own status is left as the calls made it.
    EXPECT_EQ(parser.Status().level, InstallerStatus::kSuccess);
  }
}

TEST(XMLParserMemory, OneParserReadsDocumentsInTurnAndItsStatusOnlyGrows) {
  RecordingParser parser;
  parser.startResults["bad"] = InstallerStatus::MakeError("bad element");
  const std::string first = "<r><bad/></r>";
  const std::string second = "<s/>";
  EXPECT_EQ(parser.LoadXMLFromMemory(first.data(), first.size()).message, "bad element");
  InstallerStatus status = parser.LoadXMLFromMemory(second.data(), second.size());
  // The second document has no fault of its own: the error kept from the first load is returned
  // again.
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_EQ(status.message, "bad element");
  EXPECT_EQ(parser.calls.back(), "end s");  // the second document was read all the same
  EXPECT_EQ(parser.documentStarts, 2);
}
