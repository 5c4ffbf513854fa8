// VRKEnumerator: the names of an archive, one at a time.
#include <string>

#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "VRK/VRKInternal.h"

namespace Corvanta::Installer {

VRKEnumerator::~VRKEnumerator() {
  if (enumerator_) (void)SFileCloseEnumerator(enumerator_);  // always true
  enumerator_ = nullptr;
}

InstallerStatus VRKEnumerator::Open(ArchiveHandle archive, const char* mask, uint32_t flags) {
  // An enumerator serves one Open in its lifetime; a second one fails and leaves the running
  // enumeration as it was.
  if (enumerator_)
    return VRK::Error(InstallerStatus::kActionDefaultError,
                      FormatLocalizedString("{File%sAlreadyOpenedAs%s} {ContactTechSupport} (VRKEnumerator::Open)",
                                            ArchiveHandleToString(archive).c_str(),
                                            ArchiveHandleToString(archive_).c_str()));
  if (!SFileOpenArchiveEnumerator(archive, mask, flags, &enumerator_)) {
    // Null again after a failure, so the destructor closes nothing and Open may be retried.
    enumerator_ = nullptr;
    return VRK::Error(InstallerStatus::kActionDefaultError,
                      FormatLocalizedString("{ErrorReading%s} {ContactTechSupport} (VRKEnumerator::Open)",
                                            ArchiveHandleToString(archive).c_str()));
  }
  // Kept to name the archive in later error messages.
  archive_ = archive;
  return InstallerStatus::OK;
}

// Needs a successful Open first. The end is reported as OK with an empty name, so a caller loops
// until the name is empty. An error leaves name as it was.
InstallerStatus VRKEnumerator::Enumerate(std::string& name, bool* deleteMarker) {
  char buffer[1024];
  buffer[0] = '\0';
  const uint32_t result = SFileEnumeratorNext(enumerator_, buffer, sizeof buffer);
  switch (result) {
    case kEnumDone:
      name.clear();
      return InstallerStatus::OK;
    case kEnumFile:
    case kEnumDeleteMarker:
      name = buffer;
      // Written for an entry only: at the end or on an error the caller's flag keeps its old
      // value.
      if (deleteMarker) *deleteMarker = result == kEnumDeleteMarker;
      return InstallerStatus::OK;
    default:
      return VRK::Error(InstallerStatus::kActionDefaultError,
                        FormatLocalizedString("{Error%dReading%s} {ContactTechSupport} (VRKEnumerator::Enumerate)",
                                              int(result), ArchiveHandleToString(archive_).c_str()));
  }
}

}  // namespace Corvanta::Installer
