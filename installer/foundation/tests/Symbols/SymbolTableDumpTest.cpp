/*
 * Writes symbol tables to disk with Dump and checks what arrives there. Two tests wrap the dump in
 * a localization element, load the file into a second, empty table through SymbolTableParser, and
 * compare what Expand returns from that table. The third dumps without the element, makes one
 * write fail, and counts the lines that still reached the file.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"

namespace Installer = Corvanta::Installer;
using Installer::InstallerStatus;

namespace {
using Entries = std::vector<std::pair<std::string, std::string>>;

// Dumps the table between the element's lines, as the uninstall data does.
InstallerStatus DumpToFile(const Installer::SymbolTable& table, const std::string& path) {
  // No step is skipped when an earlier one fails. Each result is merged into the one status
  // returned, and Close runs in any case, before a caller reads the file back.
  Installer::LineWriter writer;
  InstallerStatus status = writer.Create(path.c_str());
  status.Merge(writer.WriteLine("<localization>"));
  status.Merge(table.Dump(writer));
  status.Merge(writer.WriteLine("</localization>"));
  status.Merge(writer.Close());
  return status;
}
}  // namespace

TEST(SymbolTableDump, WritesLinesThatReadBackIntoTheSameTable) {
  Corvanta::Test::TempDir temp;
  // Each entry carries something the line format could lose. No key contains a blank, because the
  // parser ends a key at the first one.
  const Entries entries = {
      {"DisplayProductName", "Example Product"},
      {"Markup", "<b>\"quoted\" & 'single'</b>"},
      {"Braces%s", "{Other} 100%% of %s"},
      {"%.1fMB", "%.1f MB"},
      {"Empty", ""},
      {"TrailingBlanks", "value \t "},
      {"K<&>\"", "escaped key"},
      {std::string(60, 'k'), "a key longer than the padding"},
      {"Long", std::string(6000, 'v')},  // longer than any formatting buffer
  };
  // The class keyword is needed because a global table has the same name as its class and hides
  // it.
  class Installer::InstallerLocalization table;
  for (const auto& [key, value] : entries) table.SetDefault(key.c_str(), value.c_str());
  std::string path = temp.Join("uninstall.xml");
  InstallerStatus written = DumpToFile(table, path);
  ASSERT_EQ(written.level, InstallerStatus::kSuccess) << written.message;

  std::string text = Corvanta::Test::TempDir::ReadFile(path);
  EXPECT_NE(text.find("DisplayProductName                                Example Product\r\n"), std::string::npos);
  // Single quotes stay as they are, while the other markup characters become entities.
  EXPECT_NE(text.find("&lt;b&gt;&quot;quoted&quot; &amp; 'single'&lt;/b&gt;"), std::string::npos);

  class Installer::InstallerLocalization readBack;
  Installer::SymbolTableParser parser(readBack, "localization", true);
  InstallerStatus read = parser.LoadFromFile(path.c_str());
  ASSERT_EQ(read.level, InstallerStatus::kSuccess) << read.message;
  for (const auto& [key, value] : entries) {
    SCOPED_TRACE(key.substr(0, 20));
    EXPECT_TRUE(readBack.HasSymbol(key.c_str()));
    // Inserted text is not scanned again, so a value such as "{Other} 100%% of %s" comes back with
    // its braces intact.
    EXPECT_EQ(readBack.Expand(("{" + key + "}").c_str()), value);
  }
  EXPECT_EQ(readBack.Expand("{Missing}"), "<Missing>");
}

TEST(SymbolTableDump, ControlCharactersAreDroppedSoTheFileStillParses) {
  Corvanta::Test::TempDir temp;
  class Installer::InstallerLocalization table;
  // The literal is split after \x01 because a hex escape takes all the hex digits that follow, and
  // the b would become part of it.
  table.SetDefault("Controls", "a\x01" "b\x1f\tc\r\nd\x7f");
  table.SetDefault("After", "next line");
  std::string path = temp.Join("uninstall.xml");
  ASSERT_EQ(DumpToFile(table, path).level, InstallerStatus::kSuccess);

  class Installer::InstallerLocalization readBack;
  Installer::SymbolTableParser parser(readBack, "localization", true);
  InstallerStatus read = parser.LoadFromFile(path.c_str());
  ASSERT_EQ(read.level, InstallerStatus::kSuccess) << read.message;
  // \x01, \x1f, CR and LF are gone, while the tab and \x7f stay. Had the line end been kept, the
  // rest would have been read as a key of its own.
  EXPECT_EQ(readBack.Expand("{Controls}"), "ab\tcd\x7f");
  EXPECT_EQ(readBack.Expand("{After}"), "next line");
}

TEST(SymbolTableDump, AFailedWriteIsReportedAndTheOtherLinesAreStillWritten) {
  Corvanta::Test::TempDir temp;
  class Installer::Symbols table;
  // Each line fills the writer's buffer, so every line is a write of its own.
  for (int i = 0; i < 4; ++i)
    table.SetDefault(("Key" + std::to_string(i)).c_str(), std::string(Installer::LineWriter::kBufferSize, 'a').c_str());
  std::string path = temp.Join("dump.txt");
  Installer::LineWriter writer;
  ASSERT_EQ(writer.Create(path.c_str()).level, InstallerStatus::kSuccess);
  InstallerStatus status;
  {
    // The block limits the fault to the dump, so the Close after it runs without one.
    Corvanta::Test::FaultInjection faults;
    faults.FailNth(Corvanta::Test::FileFault::kWrite, 2);
    status = table.Dump(writer);
  }
  EXPECT_EQ(writer.Close().level, InstallerStatus::kSuccess);
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_EQ(status.action.kind, InstallerStatus::kActionWrite);
  std::string text = Corvanta::Test::TempDir::ReadFile(path);
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 3u);  // one of the four is lost, the others follow it
}
