// Symbol-table XML files from outside: any bytes as a document of localised texts, read into a
// table, then every text of it expanded and a localised format checked against it. A crash, a
// leak, a read past a buffer or a loop is a finding.
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Foundation/Symbols.h"

namespace {
namespace I = Corvanta::Installer;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  I::LocalizationTable table;
  I::SymbolTableParser parser(table, "localization", true);
  (void)parser.LoadXMLFromMemory(reinterpret_cast<const char*>(data), size);
  (void)table.Expand("{Welcome%s} {Missing} {Progress%d%s");
  std::string expanded;
  if (table.ExpandFormat("{Welcome%s} {Progress%d%s}", &expanded)) (void)expanded.size();
  return 0;
}
