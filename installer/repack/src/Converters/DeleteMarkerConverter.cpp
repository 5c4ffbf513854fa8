/*
 * Puts a delete marker for the output name straight into the target's archive, without reading an
 * input or going through the target's Open, Write and Close.
 */
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

InstallerStatus DeleteMarkerConverter::Repack(const RepackParams::Inputs&, const RepackParams::Output& output,
                                              const RepackParams::Job&) {
  ArchiveHandle archive = 0;
  // A target that is no archive answers with its error here.
  InstallerStatus status = output.target.GetVRKArchive(&archive);
  if (status.level >= InstallerStatus::kError) return status;
  // On success the lookup's own status is returned, so a warning from GetVRKArchive still reaches
  // the caller. On failure the message names the archive, not the entry.
  if (SFileCreateDeleteMarker(archive, output.to.c_str())) return status;
  return InstallerStatus::MakeErrorWithAction(
      FormatLocalizedString("{ErrorWriting%s} {ContactTechSupport} (DeleteMarkerConverter::Repack)",
                            PathToPosix(ArchiveHandleToString(archive)).c_str()),
      InstallerStatus::Action{InstallerStatus::kActionOpen, {}});
}

}  // namespace Corvanta::Installer
