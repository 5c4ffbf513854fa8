// Test hooks of the install request.
#pragma once

namespace Corvanta::Installer::Testing {

// The file list's archive member is fixed by the first load that reads the archive; this makes
// the next such load fix it again.
void ForgetFileListMemberName();

}  // namespace Corvanta::Installer::Testing
