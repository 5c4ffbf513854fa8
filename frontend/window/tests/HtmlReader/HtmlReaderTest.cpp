// The HTML reader on a table of documents, shown in a compact form: one line a block ("P", "H2",
// "L1 •"), bold in *stars*, italic in _underscores_, links as [text](address), breaks as '|'.
#include "Corvanta/Frontend/Window/HtmlReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::Window {
namespace {

// Turns a document into one string, so a table row can state the whole expected result. Marks are
// put on from the inside out, bold, then italic, then link, so a bold italic run reads _*x*_.
std::string Show(const HtmlDocument& document) {
  std::string out;
  for (const HtmlBlock& block : document.blocks) {
    switch (block.kind) {
      case HtmlBlock::Kind::kParagraph: out += "P"; break;
      case HtmlBlock::Kind::kHeading: out += "H" + std::to_string(block.level); break;
      // An item that goes on after a nested list has an empty marker, which shows as "L1 :after".
      case HtmlBlock::Kind::kListItem: out += "L" + std::to_string(block.level) + " " + block.marker; break;
    }
    out += ":";
    for (const HtmlRun& run : block.runs) {
      // A line break is a run of its own whose text is just a newline.
      std::string text = run.text == "\n" ? "|" : run.text;
      // Bold is not shown in headings, so their expected texts stay free of stars.
      if (run.bold && block.kind != HtmlBlock::Kind::kHeading) text = "*" + text + "*";
      if (run.italic) text = "_" + text + "_";
      if (!run.link.empty()) text = "[" + text + "](" + run.link + (run.newWindow ? " new" : "") + ")";
      out += text;
    }
    out += "\n";
  }
  return out;
}

std::string Read(const std::string& html) {
  HtmlDocument document;
  std::string error;
  // An EXPECT, since ASSERT can't be used in a function that returns a value. After a failure the
  // row still goes on to compare whatever was read.
  EXPECT_TRUE(ReadHtml(html, &document, &error)) << error;
  return Show(document);
}

// Two rows are worth tracing. In "<b><i>x</b>y</i>z</b>" the first </b> ends bold but leaves
// italic on, so x is both, y is italic only, z is plain, and the last </b> has nothing to end. For
// <ol start="3"> the items count on from the start value, giving "3." and "4.".
TEST(WindowHtmlReader, ReadsTheTextOfTheDocumentTable) {
  struct Case {
    const char* name;
    const char* html;
    const char* shown;
  } cases[] = {
      {"paragraphs with collapsed white space", "<p>One\n  two\t</p><p> three </p>", "P:One two\nP:three\n"},
      {"text outside any tag", "loose <b>bold</b> text", "P:loose *bold* text\n"},
      {"line breaks", "<p>a<br>b<br/>  c<BR></p>", "P:a|b|c\n"},
      {"headings", "<h1>Licence</h1><h3>Terms</h3>x", "H1:Licence\nH3:Terms\nP:x\n"},
      {"bold and italic, nested", "<p><b>b <i>bi</i></b> <em>i</em></p>", "P:*b *_*bi*_ _i_\n"},
      {"a bullet list", "<ul><li>one<li>two</li></ul>", "L1 \xE2\x80\xA2:one\nL1 \xE2\x80\xA2:two\n"},
      {"a numbered list from its start", "<ol start=\"3\"><li>c</li><li>d</li></ol>", "L1 3.:c\nL1 4.:d\n"},
      {"nested lists, the item going on after",
       "<ol><li>a<ul><li>b</li></ul>after</li></ol>end",
       "L1 1.:a\nL2 \xE2\x80\xA2:b\nL1 :after\nP:end\n"},
      {"links", "<p>See <a href=\"https://example.org/?a=1&amp;b=2\">the site</a>.</p>",
       "P:See [the site](https://example.org/?a=1&b=2).\n"},
      {"links asking for a window of their own",
       "<a href=a target=_blank>1</a><a href=b target='_self'>2</a><a href=c target=Other>3</a>",
       "P:[1](a new)[2](b)[3](c new)\n"},
      {"a link without its end", "<a href=x>a <b>b</b>", "P:[a ](x)[*b*](x)\n"},
      {"character references", "<p>&lt;&amp;&gt; &copy; &eacute;&#233;&#xE9; &#150; &nbsp;x</p>",
       "P:<&> \xC2\xA9 \xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x80\x93 \xC2\xA0x\n"},
      {"references to no character", "&#0;&#xD800;&#x110000;&#99999999999;",
       "P:\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\n"},
      {"references to control characters", "a&#9;b&#10;c&#1;&#x7F;", "P:a b c\xEF\xBF\xBD\xEF\xBF\xBD\n"},
      {"unknown references stay text", "&bogus; &amp &", "P:&bogus; &amp &\n"},
      {"scripts and styles dropped with their content",
       "<head><title>T</title><style>p{}</style></head><script>document.write('<p>no</p>')</script><p>yes</p>",
       "P:yes\n"},
      {"a script without its end drops the rest", "<p>a</p><script>b", "P:a\n"},
      {"comments and declarations", "<!DOCTYPE html><!-- <p>no</p> --><?xml x?><p>yes</p>", "P:yes\n"},
      {"unknown tags dropped, their text kept", "<p><font color=red>red</font> <blink>x</blink></p>", "P:red x\n"},
      {"unclosed tags", "<p>a<p>b<b>c", "P:a\nP:b*c*\n"},
      {"mismatched ends", "<b><i>x</b>y</i>z</b>", "P:_*x*__y_z\n"},
      {"a '<' that starts no tag", "a < b <3", "P:a < b <3\n"},
      {"a tag without its end", "<p>a</p><p class=\"x", "P:a\n"},
      {"empty blocks left out", "<p> </p><div><br></div><h2></h2>", ""},
      {"table cells side by side", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "P:a b\nP:c\n"},
      {"preformatted text keeps its lines", "<pre>a  b\nc</pre>", "P:a  b|c\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.html), c.shown);
  }
}

// The limit is inclusive: exactly kMaxHtmlBytes is read, and a single byte more is refused with a
// message that names the limit.
TEST(WindowHtmlReader, ADocumentAboveTheLimitIsRefused) {
  HtmlDocument document;
  std::string error;
  std::string html(kMaxHtmlBytes, 'a');
  EXPECT_TRUE(ReadHtml(html, &document, &error));
  html += "a";
  EXPECT_FALSE(ReadHtml(html, &document, &error));
  EXPECT_NE(error.find("4 MiB"), std::string::npos);

  Corvanta::Test::TempDir folder;
  const std::string path = folder.Path() + "/EULA.html";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is read back.
  std::ofstream(path) << html;
  EXPECT_FALSE(ReadHtmlFile(path.c_str(), &document, &error));
  // The file reader's message has to name the path, so a user can tell which document was refused.
  EXPECT_NE(error.find(path), std::string::npos);
  std::ofstream(path, std::ios::trunc) << "<p>Agree?</p>";
  ASSERT_TRUE(ReadHtmlFile(path.c_str(), &document, &error)) << error;
  // The document object still held the long text from the first read. Seeing only this paragraph
  // shows that a read replaces the old blocks and doesn't add to them.
  EXPECT_EQ(Show(document), "P:Agree?\n");
  // A missing file is reported by the return value, just like one above the limit.
  EXPECT_FALSE(ReadHtmlFile((folder.Path() + "/missing.html").c_str(), &document, &error));
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
