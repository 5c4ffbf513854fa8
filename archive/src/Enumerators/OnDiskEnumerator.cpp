// The files and folders below a directory opened as an archive.
#include <algorithm>

#include "Corvanta/File.h"
#include "Enumerators/Enumerator.h"

namespace Corvanta::Varko {
namespace {

// Walks a directory tree with two queues of paths that the listing callback fills. Start fills
// them from the mask folder; Next hands out the waiting files first, then takes one folder, lists
// it into the same queues if recursion is asked for, and reports it. Directories are thus read one
// at a time as the walk reaches them, and a folder is named before its contents.
struct Queues {
  std::deque<std::string>* files;
  std::deque<std::string>* folders;
  bool addedFolders = false;
};

uint8_t Queue(const File::DirEntry* entry) {
  auto* queues = static_cast<Queues*>(entry->context);
  std::string path = std::string(entry->directory) + entry->name;
  if (entry->isDirectory) {
    queues->folders->push_back(std::move(path));
    queues->addedFolders = true;
  } else {
    queues->files->push_back(std::move(path));
  }
  return 1;
}

}  // namespace

bool OnDiskEnumerator::Walk(const std::string& directory) {
  Queues queues{&files_, &folders_};
  // Links are not followed: a link to a folder above would never end the walk.
  (void)File::EnumerateDirectory(directory.c_str(), &queues, Queue, true);  // an unreadable folder lists nothing
  return queues.addedFolders;
}

bool OnDiskEnumerator::Start() {
  if (File::GetFileType(mask_.c_str()) != File::kTypeDirectory) return false;
  Queues queues{&files_, &folders_};
  return File::EnumerateDirectory(mask_.c_str(), &queues, Queue, true);
}

uint32_t OnDiskEnumerator::Next(char* buffer, size_t size) {
  for (;;) {
    if (!files_.empty()) {
      const std::string path = std::move(files_.front());
      files_.pop_front();
      if (!(flags_ & kEnumFiles)) continue;
      if (!CopyRelative(path.c_str(), buffer, size)) {
        // With both queues emptied the next call gives kEnumDone: a name that does not fit ends
        // the walk.
        files_.clear();
        folders_.clear();
        return kEnumNameTooLong;
      }
      return kEnumFile;
    }
    if (folders_.empty()) return kEnumDone;
    const std::string folder = std::move(folders_.front());
    folders_.pop_front();
    const bool added = (flags_ & kEnumRecurse) && Walk(folder + "/");
    // New subfolders were added at the back. With c waiting, taking a adds a/b, and sorting makes
    // the order a/b, c.
    if (added) std::sort(folders_.begin(), folders_.end());
    if (!(flags_ & kEnumFolders)) continue;
    if (!CopyRelative(folder.c_str(), buffer, size)) {
      files_.clear();
      folders_.clear();
      return kEnumNameTooLong;
    }
    return kEnumFolder;
  }
}

}  // namespace Corvanta::Varko
