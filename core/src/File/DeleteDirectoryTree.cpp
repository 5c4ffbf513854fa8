// Deleting a folder tree through the requests of the stack. Symbolic links are removed as links
// and never followed, so nothing outside the tree is touched.
#include <sys/stat.h>
#include <string>

#include "Corvanta/File.h"
#include "Corvanta/String.h"

namespace Corvanta::File {
namespace {
struct DeletionContext {
  uint8_t result;  // cleared by any failure; the walk goes on regardless
  bool clearReadOnly;
};

uint8_t DeleteEntry(const DirEntry* entry) {
  auto* context = static_cast<DeletionContext*>(entry->context);
  std::string path(entry->directory);
  path += entry->name;
  if (entry->isDirectory) {
    path += '/';
    // On this system a folder's own write permission decides whether its entries can go.
    if (context->clearReadOnly) SetAttributes(path.c_str(), kAttributeDirectory);
    EnumerateDirectory(path.c_str(), context, DeleteEntry, true);
    if (!RemoveDirectory(path.c_str())) context->result = 0;
  } else {
    if (context->clearReadOnly) SetAttributes(path.c_str(), kAttributeFile);
    if (!Delete(path.c_str())) context->result = 0;
  }
  return 1;
}

// The path with '/' separators and without trailing ones.
std::string Bare(const char* path) {
  std::string converted(path);
  for (char& c : converted)
    if (c == '\\') c = '/';
  while (converted.size() > 1 && converted.back() == '/') converted.pop_back();
  return converted;
}

bool IsLink(const char* path) {
  struct stat st;
  return ::lstat(Bare(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
}  // namespace

bool DeleteDirectoryContents(const char* path, bool clearReadOnly) {
  // A link to a folder is not a folder of this tree: its target's contents stay.
  if (!path || IsLink(path) || GetFileType(path) != kTypeDirectory) return false;
  std::string folder(path);
  if (folder.back() != '/' && folder.back() != '\\') folder += String::GetPathSeparator(path);
  DeletionContext context{1, clearReadOnly};
  if (clearReadOnly) SetAttributes(folder.c_str(), kAttributeDirectory);
  if (!EnumerateDirectory(folder.c_str(), &context, DeleteEntry, true)) return false;
  return context.result;
}

bool DeleteDirectoryTree(const char* path, bool clearReadOnly) {
  if (path && IsLink(path)) return Delete(Bare(path).c_str());  // the link goes, its target stays
  return DeleteDirectoryContents(path, clearReadOnly) && RemoveDirectory(path);
}

}  // namespace Corvanta::File
