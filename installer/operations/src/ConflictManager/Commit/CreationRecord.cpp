// The creation record's file: a header line, one "N" line per object to be made ("f" for a file
// the pre-creation makes, "w" for one its writer makes, "d" for a folder, and its path), then one
// "I" line per object the pre-creation made (its identity and path).
#include "ConflictManager/Commit/CreationRecord.h"

#include <sys/stat.h>

#include <map>

#include "ConflictManager/Commit/CommitInternal.h"
#include "ConflictManager/Commit/RecordText.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace Corvanta::Installer::Commit {
namespace {

constexpr char kHeader[] = "CorvantaCreationRecord 1\n";
constexpr char kSuffix[] = ".CreatedObjects";

bool WriteFile(const std::string& record, uint32_t mode, const std::string& text, bool durably) {
  File::Handle* handle = nullptr;
  if (!File::Open(record.c_str(), mode | File::kModeOwnerOnly, &handle)) return false;
  bool ok = WriteText(handle, text) && (!durably || File::Flush(handle));
  ok = File::Close(handle) && ok;
  // Its name too: the record is new in its folder.
  return ok && (!durably || FlushFolders({ParentOf(record).empty() ? "/" : ParentOf(record)}));
}

// What the run left there before it gave the object its identity: a folder or a file as the
// pre-creation made it, or a plain file of any length that its writer made and began to fill.
bool IsAsMade(const CreatedObject& object) {
  if (object.folder) return IsEmptyFolder(object.path);
  struct stat st;
  return ::lstat(object.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (object.byWriter || st.st_size == 0);
}

void Log(const std::string& line) { GetInstallLog().AppendLogLine(line); }

// An archive written at a temporary name has its write-cache backup beside it; a backup left
// there would be replayed into the next archive opened under that name.
void DeleteWriteCacheBackup(const CreatedObject& object) {
  if (object.folder) return;
  std::string backup;
  Varko::WriteCache::BackupFileName(&backup, object.path.c_str());
  if (TypeNoFollow(backup) == File::kTypeFile && !File::Delete(backup.c_str()))
    Log(FormatString("Could not delete %s", backup.c_str()));
}

}  // namespace

std::string CreationRecordPath(const std::string& installFolder) { return HiddenFilePath(installFolder, kSuffix); }

std::vector<std::string> CreationRecordCandidates(const std::string& installFolder) {
  return HiddenFileCandidates(installFolder, kSuffix);
}

bool WriteCreationRecord(const std::string& record, const std::vector<CreatedObject>& objects) {
  std::string text = kHeader;
  for (const CreatedObject& object : objects) {
    text += object.folder ? "N d" : object.byWriter ? "N w" : "N f";
    AppendPath(&text, object.path);
    text += '\n';
  }
  if (WriteFile(record, File::kModeCreateOrTruncateWrite, text, true)) return true;
  (void)File::Delete(record.c_str());  // the failure is reported; what is left goes if it can
  return false;
}

bool AddIdentities(const std::string& record, const std::vector<CreatedObject>& made) {
  std::string text;
  for (const CreatedObject& object : made) {
    text += "I " + std::to_string(object.device) + ' ' + std::to_string(object.inode);
    AppendPath(&text, object.path);
    text += '\n';
  }
  return WriteFile(record, File::kModeWrite | File::kModeExisting | File::kModeAppend, text, false);
}

bool ReadCreationRecord(const std::string& record, std::vector<CreatedObject>* objects) {
  objects->clear();
  std::string text;
  if (!ReadText(record, &text)) return false;
  TextParser parser(text);
  // A header cut short: the run stopped before it listed anything, so it made nothing.
  if (!parser.Literal(kHeader)) return std::string(kHeader).compare(0, text.size(), text) == 0;
  std::map<std::string, size_t> listed;
  for (;;) {
    char kind, type;
    std::string path;
    if (parser.Literal("N ")) {
      if (!parser.Char(&type) || (type != 'f' && type != 'w' && type != 'd') || !parser.Path(&path) ||
          !parser.Literal("\n"))
        break;
      listed[path] = objects->size();
      objects->push_back({path, type == 'd', type == 'w'});
    } else if (parser.Char(&kind) && kind == 'I') {
      uint64_t device, inode;
      if (!parser.Literal(" ") || !parser.Number(&device) || !parser.Literal(" ") || !parser.Number(&inode) ||
          !parser.Path(&path) || !parser.Literal("\n"))
        break;
      auto it = listed.find(path);
      if (it == listed.end()) continue;  // only what was listed before it was made
      (*objects)[it->second].device = device;
      (*objects)[it->second].inode = inode;
    } else {
      break;
    }
  }
  return true;
}

void DeleteRecordedObjects(const std::string& record) {
  std::vector<CreatedObject> objects;
  if (!ReadCreationRecord(record, &objects)) {
    Log(FormatString("Could not read %s; the temporary objects it lists stay", record.c_str()));
    return;
  }
  int deleted = 0;
  // Newest first: what was made inside a folder goes before the folder.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    const CreatedObject& object = *it;
    if (!Exists(object.path)) {  // committed, rolled back or never made
      DeleteWriteCacheBackup(object);
      continue;
    }
    // A name may have been given to something else since.
    if (object.inode != 0 ? !Holds(object.path, object.device, object.inode) : !IsAsMade(object)) {
      Log(FormatString("Left %s: it is not the object the earlier run made", object.path.c_str()));
      continue;
    }
    if (object.folder && !IsEmptyFolder(object.path)) {
      Log(FormatString("Left %s: something that the earlier run did not make is in it", object.path.c_str()));
      continue;
    }
    if (ConflictManager::Get().DeleteWithRetry(object.path)) {
      ++deleted;
      DeleteWriteCacheBackup(object);
    } else
      Log(FormatString("Could not delete %s", object.path.c_str()));
  }
  if (deleted != 0) Log(FormatString("Deleted %d temporary object(s) that an earlier run left", deleted));
  RemoveCreationRecord(record);
}

void RemoveCreationRecord(const std::string& record) {
  if (!record.empty() && Exists(record) && !File::Delete(record.c_str()))
    Log(FormatString("Could not delete %s", record.c_str()));
}

}  // namespace Corvanta::Installer::Commit
