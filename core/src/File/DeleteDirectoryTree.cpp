// Deleting a folder tree: one remove-directory request through the whole stack, which the POSIX
// layer answers with a walk relative to open folders. Symbolic links are removed as links and
// never followed, and names read from disk are never reinterpreted, so nothing outside the tree
// is touched.
#include "Corvanta/File.h"
#include "File/StackInternal.h"

namespace Corvanta::File {
namespace {
bool RemoveTree(const char* path, uint32_t mode, bool clearReadOnly) {
  if (!path) return false;
  Request request = MakeRequest(kOpRemoveDirectory);
  request.path = path;
  request.mode = kRemoveContents | mode | (clearReadOnly ? kRemoveClearReadOnly : 0);
  return Dispatch(GetStack(), &request);
}
}  // namespace

bool DeleteDirectoryContents(const char* path, bool clearReadOnly) {
  return RemoveTree(path, kRemoveKeepFolder, clearReadOnly);
}

bool DeleteDirectoryTree(const char* path, bool clearReadOnly) { return RemoveTree(path, 0, clearReadOnly); }

}  // namespace Corvanta::File
