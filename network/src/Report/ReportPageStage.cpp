// The stage a page file names: the first page, the language choice or the folder page.
#include "Corvanta/Network/Report.h"

namespace Corvanta::Report {

void ReportPageStage(const std::string& pageFile) {
  static const struct {
    const char* file;
    const char* stage;
  } stages[] = {{"InstallerPage.xml", "frnt"}, {"LangSelection.xml", "lngs"}, {"InstallerInfo.xml", "fldr"}};
  for (const auto& s : stages) {
    if (pageFile.find(s.file) != std::string::npos) {
      ReportV2::SetString("stg", s.stage);
      return;
    }
  }
}

}  // namespace Corvanta::Report
