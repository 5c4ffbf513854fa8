#include "Corvanta/Installer/State/Jobs.h"

namespace Corvanta::Installer {

HSFileJobData::~HSFileJobData() {
  // Nobody is left to tell: the data is released after the job that used the file is done.
  if (handle) (void)SFileCloseFile(handle);
}

}  // namespace Corvanta::Installer
