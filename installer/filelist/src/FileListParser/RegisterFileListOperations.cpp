#include "FileListParser/FileListParserInternal.h"

namespace Corvanta::Installer {

void RegisterFileListOperations() {}

}  // namespace Corvanta::Installer
