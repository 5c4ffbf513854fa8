/*
 * Feeds small XML documents through the conditional and dataset parsers and checks which elements
 * survive. Parse gives the text to a KeepingParser, whose element handlers route if, then, else
 * and dataset to the two base parsers and record other elements while neither base is skipping.
 * Conditions come from the global TheConditions, which the fixture fills before a test and empties
 * after it. Two tests call ComparisonParser and DatasetParser directly, without XML, to reach
 * unbalanced ends and errors. Both parsers keep a stack of open levels, so starts and ends have to
 * arrive in nesting order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/ConditionalParsing.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/XMLParser.h"

namespace Corvanta::Installer {
namespace {

// Routes the four elements as the document parsers do and records every other element that is
// not skipped.
class KeepingParser : public XMLParser, public ComparisonParser, public DatasetParser {
 public:
  // In document order and including the root, which is why the expected texts begin with "l".
  std::vector<std::string> kept;
  std::vector<std::vector<std::string>> selections;  // what IsDatasetSelected was asked

 protected:
  // Accepts every dataset, so nothing is skipped on its account; the recorded calls show when the
  // base class asks and with which names.
  bool IsDatasetSelected(const std::vector<std::string>& names) override {
    selections.push_back(names);
    return true;
  }

 private:
  InstallerStatus StartDocument() override { return InstallerStatus::OK; }
  InstallerStatus StartElement(const char* name, const char** attributes) override {
    std::string element = name;
    // Routed even inside a skipped region: a nested if must still open its level, or its end tag
    // would close the level of an outer one.
    if (element == "if") return StartIf(attributes);
    if (element == "then") return StartThen();
    if (element == "else") return StartElse();
    if (element == "dataset") return StartDataset(attributes);
    // Both bases have an IsSkipping, so each call has to be qualified. Either one alone is enough
    // to drop the element.
    if (!ComparisonParser::IsSkipping() && !DatasetParser::IsSkipping()) kept.push_back(element);
    return InstallerStatus::OK;
  }
  InstallerStatus CharacterData(const char*, int) override { return InstallerStatus::OK; }
  InstallerStatus EndElement(const char* name) override {
    std::string element = name;
    if (element == "if") return EndIf();
    if (element == "then") return EndThen();
    if (element == "else") return EndElse();
    if (element == "dataset") return EndDataset();
    return InstallerStatus::OK;
  }
  InstallerStatus EndDocument() override { return InstallerStatus::OK; }
};

// Makes one space-separated text of the names, so that a whole result can be compared and printed
// at once.
std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

struct Parsed {
  std::string kept;
  InstallerStatus status;
  // True if either parser still skips once the document has ended, which would mean that a level
  // was left open.
  bool skippingAfter;
};

// Uses a fresh parser for each document, so no level carries over. What was kept is returned even
// if the status is an error.
Parsed Parse(const std::string& document) {
  KeepingParser parser;
  InstallerStatus status = parser.LoadXMLFromMemory(document.data(), document.size());
  return {Join(parser.kept), status, parser.ComparisonParser::IsSkipping() || parser.DatasetParser::IsSkipping()};
}

class ConditionalParsing : public ::testing::Test {
 protected:
  void SetUp() override {
    TheConditions.SetCondition("A", true);
    TheConditions.SetCondition("EnoughRAM", true);
    // Kept in the one-time set, so the table also shows that an if looks at both sets.
    TheConditions.SetOneTimeCondition("Once", true);
  }
  void TearDown() override {
    // The conditions and symbols are global, and names left set would change the outcome of later
    // tests.
    TheConditions.SetCondition("A", false);
    TheConditions.SetCondition("EnoughRAM", false);
    TheConditions.ClearOneTimeConditions();
    Symbols.Clear();
  }
};

// Each case is wrapped in the same document. The in element stands inside the if but outside both
// branches, so it is kept only when the condition is true: "l t in after" against "l e after".
TEST_F(ConditionalParsing, ConditionTruthTable) {
  // A and Once are set, B and C are not.
  struct Case {
    const char* name;
    // Evaluated in the order written, starting from false and without precedence. A lone
    // and_true_condition='A' is therefore "false and true", which is false. "(A and B) or Once"
    // goes true, false, true. Digits at the end of a name do not change the result; they allow a
    // repeated test, since XML forbids the same attribute twice in one element.
    const char* attributes;
    bool kept;  // the <then> content; the <else> content is the opposite
  } cases[] = {
      {"no attributes", "", false},
      {"true", "true_condition='A'", true},
      {"true of an unset name", "true_condition='B'", false},
      {"false", "false_condition='B'", true},
      {"one-time counts", "true_condition='Once'", true},
      {"case-sensitive", "true_condition='a'", false},
      {"empty name", "true_condition=''", false},
      {"and alone stays false", "and_true_condition='A'", false},
      {"and-false alone stays false", "and_false_condition='B'", false},
      {"A and B", "true_condition='A' and_true_condition='B'", false},
      {"A and not B", "true_condition='A' and_false_condition1='B'", true},
      {"(A and B) or C, C unset", "true_condition='A' and_true_condition='B' or_true_condition1='C'", false},
      {"(A and B) or Once", "true_condition='A' and_true_condition='B' or_true_condition1='Once'", true},
      {"(B or A) and not C", "true_condition='B' or_true_condition9='A' and_false_condition9='C'", true},
      {"or of false", "or_false_condition5='A' or_false_condition='C'", true},
      {"order decides, not digits", "or_true_condition9='A' and_true_condition1='B'", false},
      {"a symbol names the condition", "true_condition='{Need}'", true},
  };
  // Must be set before parsing, which expands {Need} to EnoughRAM, a condition the fixture has
  // set.
  Symbols.Set("Need", "EnoughRAM");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed = Parse(std::string("<l><if ") + c.attributes + "><then><t/></then><else><e/></else><in/></if><after/></l>");
    EXPECT_EQ(parsed.status.level, InstallerStatus::kSuccess);
    EXPECT_EQ(parsed.kept, c.kept ? "l t in after" : "l e after");
    EXPECT_FALSE(parsed.skippingAfter);
  }
}

// An else is used only if the if directly around it is false and no outer level is skipping. In
// the first case B is false, so its then is skipped with both inner branches, although A is true,
// and only outerElse is kept. In the last case the if is already closed, so the else belongs to
// none and is skipped.
TEST_F(ConditionalParsing, NestingBranchesAndStrayElse) {
  struct Case {
    const char* name;
    const char* body;
    const char* kept;
  } cases[] = {
      {"true inside false skips both inner branches",
       "<if true_condition='B'><then><if true_condition='A'><then><t/></then><else><e/></else></if></then>"
       "<else><outerElse/></else></if>",
       "l outerElse after"},
      {"false inside true uses the inner else",
       "<if true_condition='A'><if true_condition='B'><then><t/></then><else><e/></else></if><in/></if>",
       "l e in after"},
      {"an else outside any if is skipped", "<else><e/></else><x/>", "l x after"},
      {"an else next to a closed if", "<if true_condition='A'/><else><e/></else><x/>", "l x after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed = Parse(std::string("<l>") + c.body + "<after/></l>");
    EXPECT_EQ(parsed.kept, c.kept);
    EXPECT_FALSE(parsed.skippingAfter);
  }
}

// Ends that find no open level must be ignored. If they were counted, the surplus one below would
// cancel the next false if and its content would be used.
TEST(ComparisonParser, AnEndWithoutAnIfPopsNothing) {
  ComparisonParser parser;
  EXPECT_EQ(parser.EndIf().level, InstallerStatus::kSuccess);
  EXPECT_FALSE(parser.IsSkipping());
  // Pairs of name and value, ended by a null. The condition was never set, so this if is false.
  const char* unset[] = {"true_condition", "NoSuchCondition", nullptr};
  (void)parser.StartIf(unset);  // OK: tested below through IsSkipping
  EXPECT_TRUE(parser.IsSkipping());
  (void)parser.EndIf();
  (void)parser.EndIf();
  EXPECT_FALSE(parser.IsSkipping());
  (void)parser.StartIf(unset);
  EXPECT_TRUE(parser.IsSkipping()) << "the extra end left no level behind to cancel this one";
}

// Deeper than any word of bits: the outermost false level still skips everything inside it.
TEST_F(ConditionalParsing, DeepNestingStillSkipsAFalseOuterBranch) {
  // Values at and just past 32, at 64, and far beyond both.
  for (int depth : {32, 33, 64, 200}) {
    SCOPED_TRACE(depth);
    std::string document = "<l><if true_condition='B'>";
    // Starts at 1 because the false if already counts as the first level: a depth of 33 is one
    // false and 32 true ones.
    for (int i = 1; i < depth; ++i) document += "<if true_condition='A'>";
    document += "<deep/>";
    // A level element before each end tag checks that skipping holds all the way out, not only at
    // the deepest point.
    for (int i = 1; i < depth; ++i) document += "<level/></if>";
    document += "<outer/></if><else><e/></else><after/></l>";
    Parsed parsed = Parse(document);
    EXPECT_EQ(parsed.kept, "l after");
  }
}

// The error is returned, yet the document is read to its end and the bad if keeps a level that
// counts as false. So in the first case t is skipped although A is true, and in the last one the
// else is used.
TEST_F(ConditionalParsing, UnknownAttributeReportsAndSkipsItsOwnLevelOnly) {
  struct Case {
    const char* name;
    const char* body;
    const char* kept;
  } cases[] = {
      {"alone", "<if true_condition='A' when='A'><then><t/></then></if>", "l after"},
      // Without a level of its own the </if> would close the enclosing true one, and the false
      // branch that follows would be used.
      {"inside a true if", "<if true_condition='A'><if colour='red'><x/></if><if true_condition='B'><f/></if><y/></if>",
       "l y after"},
      {"inside a skipped region", "<if true_condition='B'><if colour='red'/></if>", "l after"},
      {"its else is used", "<if colour='red'><t/><else><e/></else></if>", "l e after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeepingParser parser;
    std::string document = std::string("<l>") + c.body + "<after/></l>";
    InstallerStatus status = parser.LoadXMLFromMemory(document.data(), document.size());
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_NE(status.message.find("Unrecognized attribute \""), std::string::npos) << status.message;
    // The after element is in each expected text, which proves that parsing went on beyond the
    // error.
    EXPECT_EQ(Join(parser.kept), c.kept);
    EXPECT_FALSE(parser.ComparisonParser::IsSkipping());
  }
}

// A dataset's name is pushed as written, without expanding symbols, and its end removes the
// innermost name whether or not that dataset had one.
TEST_F(ConditionalParsing, DatasetsNeverSkipAndKeepTheirNamesInnermostLast) {
  KeepingParser parser;
  std::string document =
      "<l><dataset name='music'><a/><dataset name='{hd}'><b/></dataset><c/></dataset>"
      "<dataset><d/></dataset><dataset name='x'><dataset/></dataset><e/></l>";
  InstallerStatus status = parser.LoadXMLFromMemory(document.data(), document.size());
  EXPECT_EQ(status.level, InstallerStatus::kSuccess);
  EXPECT_EQ(Join(parser.kept), "l a b c d e");
  // Asked only while names are open: [music], [music {hd}] unexpanded, [music], then x's inner
  // nameless dataset adds none but its end removes x.
  std::vector<std::vector<std::string>> expected = {{"music"}, {"music", "{hd}"}, {"music"}, {"x"}, {"x"}};
  // Five entries, because a start or end that leaves no name open asks nothing: the end of music,
  // the nameless dataset on its own, and both ends that close x.
  EXPECT_EQ(parser.selections, expected);
  EXPECT_TRUE(parser.Names().empty());
  EXPECT_FALSE(parser.DatasetParser::IsSkipping());
}

// A platform that deselects a dataset skips its content, and the selection is asked again as
// names close.
class SelectingParser : public DatasetParser {
 public:
  // Only the innermost name decides. Calling back() needs a non-empty list, which holds because
  // the question is asked only while names are open.
  bool IsDatasetSelected(const std::vector<std::string>& names) override { return names.back() != "off"; }
};

// Calls the parser by hand: "off" starts skipping, "on" inside it stops skipping again, and the
// end of "on" asks about "off" once more.
TEST(DatasetParser, SelectionFollowsTheInnermostNamesAndErrorsLeaveTheStateAsItWas) {
  SelectingParser parser;
  const char* off[] = {"name", "off", nullptr};
  const char* on[] = {"name", "on", nullptr};
  // The valid name comes before the unknown attribute, so it has already been stored when the
  // error occurs.
  const char* bad[] = {"name", "on", "kind", "x", nullptr};
  EXPECT_EQ(parser.StartDataset(off).level, InstallerStatus::kSuccess);
  EXPECT_TRUE(parser.IsSkipping());
  EXPECT_EQ(parser.StartDataset(on).level, InstallerStatus::kSuccess);
  EXPECT_FALSE(parser.IsSkipping());
  EXPECT_EQ(parser.EndDataset().level, InstallerStatus::kSuccess);
  EXPECT_TRUE(parser.IsSkipping());

  InstallerStatus status = parser.StartDataset(bad);
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_EQ(status.message, "Unrecognized attribute \"kind\". (AttributeParser::Parse)");
  EXPECT_EQ(parser.Names(), (std::vector<std::string>{"off", "on"})) << "the name that parsed stays";
  // Asking again would give false here, since "on" is now innermost; the true is still the answer
  // for "off".
  EXPECT_TRUE(parser.IsSkipping()) << "not recomputed after an error";

  (void)parser.EndDataset();
  (void)parser.EndDataset();
  // The two ends removed "on" and then "off". With no names left nothing is skipped.
  EXPECT_FALSE(parser.IsSkipping());
  (void)parser.EndDataset();  // more ends than names: never below empty
  EXPECT_TRUE(parser.Names().empty());
  EXPECT_FALSE(parser.IsSkipping());
}

}  // namespace
}  // namespace Corvanta::Installer
