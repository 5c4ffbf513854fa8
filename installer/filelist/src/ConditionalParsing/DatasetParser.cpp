#include "Corvanta/Installer/FileList/ConditionalParsing.h"
#include "Corvanta/Installer/Foundation/NameTable.h"

namespace Corvanta::Installer {

InstallerStatus DatasetParser::Name(const char* value) {
  names_.emplace_back(value);
  return InstallerStatus::OK;
}

void DatasetParser::Recompute() { enabled_ = names_.empty() || IsDatasetSelected(names_); }

InstallerStatus DatasetParser::StartDataset(const char* const* attributes) {
  static const AttributeParser<DatasetParser> parser{{"name", &DatasetParser::Name}};
  InstallerStatus result = parser.Parse(*this, attributes);
  if (result.level <= InstallerStatus::kWarning) Recompute();
  return result;
}

// A <dataset> without a name added none; its end never shortens the names below empty.
InstallerStatus DatasetParser::EndDataset() {
  if (!names_.empty()) names_.pop_back();
  Recompute();
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
