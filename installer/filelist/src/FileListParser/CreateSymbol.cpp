#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {
namespace {

struct ReplaceAttributes {
  std::string symbol;  // as written
  std::string with;    // expanded when read, so keys in it take the values of this moment

  InstallerStatus SetSymbol(const char* value) {
    symbol = value;
    return InstallerStatus::OK;
  }
  InstallerStatus SetWith(const char* value) {
    with = Symbols.Expand(value);
    return InstallerStatus::OK;
  }
};

}  // namespace

InstallerStatus FileListParser::CreateSymbol(const char* const* attributes) {
  if (ComparisonParser::IsSkipping() || DatasetParser::IsSkipping()) return InstallerStatus::OK;
  static const AttributeParser<ReplaceAttributes> parser{
      {"symbol", &ReplaceAttributes::SetSymbol},
      {"with", &ReplaceAttributes::SetWith},
  };
  ReplaceAttributes replace;
  InstallerStatus result = parser.Parse(replace, attributes);
  if (result.level >= InstallerStatus::kError) return result;
  if (replace.symbol.empty())
    return InstallerStatus::MakeError(
        FormatLocalizedString("A replace tag is missing its symbol. {ContactTechSupport} (FileListParser::CreateSymbol)\n"));
  // The current value only: the next load's reset brings the default back.
  Symbols.Set(replace.symbol.c_str(), replace.with.c_str());
  return result;
}

}  // namespace Corvanta::Installer
