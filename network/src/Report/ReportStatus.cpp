// "sta": 1, 2 or 3 by two flags; start-up passes (false, true).
#include "Corvanta/Network/Report.h"

namespace Corvanta::Report {

void ReportStatus(bool first, bool second) { ReportV2::SetInt("sta", first ? 1 : second ? 2 : 3); }

}  // namespace Corvanta::Report
