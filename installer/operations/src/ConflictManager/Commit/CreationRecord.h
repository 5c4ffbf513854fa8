// The creation record: every temporary object a pre-creation makes, in a hidden file beside the
// install folder (mode 0600, like the commit journal). The objects are listed before the first of
// them is made and given their identities once all are made. A run that commits or rolls back
// removes it; a run killed before that leaves it, and the next run's recovery deletes what it lists.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Corvanta::Installer::Commit {

struct CreatedObject {
  std::string path;  // '/' form
  bool folder = false;
  // A file that its writer makes, at any time after it was listed, and fills: it has no identity
  // and may hold any part of its data.
  bool byWriter = false;
  // Its identity on its volume; 0 when the run stopped while it made the objects.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Where the record of a run into the install folder lies, and every place one may lie.
std::string CreationRecordPath(const std::string& installFolder);
std::vector<std::string> CreationRecordCandidates(const std::string& installFolder);

// Creates the record (replacing one that no recovery took) listing the objects about to be made,
// and brings it to the disk: the writers make their files long after, and no file the record
// lists may reach the disk without it.
[[nodiscard]] bool WriteCreationRecord(const std::string& record, const std::vector<CreatedObject>& objects);
// Appends the identities of the objects made.
[[nodiscard]] bool AddIdentities(const std::string& record, const std::vector<CreatedObject>& made);
// The objects listed, with the identities known; what follows a line cut short is ignored. False
// when the record could not be read or is not one.
[[nodiscard]] bool ReadCreationRecord(const std::string& record, std::vector<CreatedObject>* objects);

// Deletes, newest first, every listed object that is still the one the run made (same identity;
// without one, still empty as the pre-creation made it, or a plain file for a file its writer
// made; a folder only once empty), then the record. What it leaves or cannot delete is said in
// the install log.
void DeleteRecordedObjects(const std::string& record);
void RemoveCreationRecord(const std::string& record);

}  // namespace Corvanta::Installer::Commit
