/*
 * Counts how many entries with the same file name have been begun on a target that takes
 * concurrent writes, and holds fallback answers for the archive operations. The counts are keyed
 * by the upper-cased name without its folder, so entries in different folders share one. Each
 * fallback just returns an error naming the method.
 */
#include "Corvanta/Installer/State/RepackTarget.h"

#include "Corvanta/String.h"

namespace Corvanta::Installer {
namespace {

// The file's own name, folded: the key the writers are picked by.
std::string NameKey(const std::string& entryName) {
  // Either slash separates folders: "Data\Maps/a.map" gives "A.MAP".
  const size_t separator = entryName.find_last_of("\\/");
  std::string name = separator == std::string::npos ? entryName : entryName.substr(separator + 1);
  for (char& c : name) c = String::FoldUpper(c);
  return name;
}

}  // namespace

void RepackTarget::NoteEntryBegun(const std::string& entryName) {
  if (TakesConcurrentWrites()) ++entriesNamed_[NameKey(entryName)];
}

uint32_t RepackTarget::CountEntriesNamed(const std::string& entryName) const {
  // Looks the key up without adding it, so asking about an unseen name leaves the counts alone.
  const auto found = entriesNamed_.find(NameKey(entryName));
  return found == entriesNamed_.end() ? 0 : found->second;
}

InstallerStatus RepackTarget::OpenCompressor(uint32_t, uint32_t, ArchiveFileHandle**) {
  return InstallerStatus::MakeError("Current target is not an VRK archive. (RepackTarget::OpenCompressor)");
}

InstallerStatus RepackTarget::DoVRKCopy() {
  return InstallerStatus::MakeError("Current target is not an VRK archive. (RepackTarget::DoVRKCopy)");
}

InstallerStatus RepackTarget::GetVRKArchive(ArchiveHandle*) {
  return InstallerStatus::MakeError("Current target is not an VRK archive. (RepackTarget::GetVRKArchive)");
}

InstallerStatus RepackTarget::SetVRKVersion() {
  return InstallerStatus::MakeError("Current target is not a streamed VRK archive. (RepackTarget::SetVRKVersion)");
}

InstallerStatus RepackTarget::SetBitField() {
  return InstallerStatus::MakeError("Current target does not support BitFields. (RepackTarget::SetBitField)");
}

}  // namespace Corvanta::Installer
