// A walk of a folder tree, level by level, that never passes through a link.
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Paths.h"

namespace Corvanta::Installer {
namespace {
struct Level {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};

uint8_t CollectEntry(const File::DirEntry* entry) {
  Level* level = static_cast<Level*>(entry->context);
  std::string path = entry->directory;
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.empty() || path.back() != '\\') path += '\\';
  path += entry->name;
  (entry->isDirectory ? level->folders : level->files).push_back(std::move(path));
  return 1;
}
}  // namespace

bool CollectFolderTree(const std::string& folder, std::vector<std::string>* files, std::vector<std::string>* folders,
                       int depth) {
  if (depth < 1) return false;
  Level level;
  // Links are listed as files, so the walk never leaves the tree through one.
  if (!File::EnumerateDirectory(folder.c_str(), &level, CollectEntry, true)) return false;
  files->insert(files->end(), level.files.begin(), level.files.end());
  folders->insert(folders->end(), level.folders.begin(), level.folders.end());
  for (const std::string& sub : level.folders)
    if (!CollectFolderTree(sub, files, folders, depth - 1)) return false;
  return true;
}

}  // namespace Corvanta::Installer
