// Shared pieces of the data-file extraction.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer::Internal {

// True when the relative name (either separator) stays inside the folder it is put below: not
// absolute, no drive, no empty, "." or ".." component. A trailing separator is allowed when
// folder is set (the name of a folder).
bool IsContainedName(const std::string& name, bool folder);
// The ERROR for a member or file name that would reach outside the temporary data folder.
InstallerStatus RefusedName(const std::string& name, const char* operation);

// Holds the one right to write a destination in the temporary data folder: a second writer of the
// same path waits until the first has finished.
class DestinationWriter {
 public:
  explicit DestinationWriter(const std::string& destination);
  ~DestinationWriter();
  DestinationWriter(const DestinationWriter&) = delete;
  DestinationWriter& operator=(const DestinationWriter&) = delete;

 private:
  std::string key_;
};

}  // namespace Corvanta::Installer::Internal
