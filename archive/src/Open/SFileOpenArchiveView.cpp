// A sub-folder of an open archive as an archive of its own.
#include <cstring>
#include <string>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Registry/Registry.h"

namespace Corvanta::Varko {
namespace {

constexpr size_t kSubPathLimit = 1024;
constexpr size_t kFullPathSize = 1024;

// The sub-path with '\' separators and a trailing '\' when not empty.
std::string ViewSubPath(const char* subPath) {
  std::string path(subPath, strnlen(subPath, kSubPathLimit));
  for (char& c : path)
    if (c == '/') c = '\\';
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

bool OpenView(Archive* root, const char* subPath, uint32_t priority, ArchiveHandle* out) {
  auto* view = new Archive;
  view->priority = priority;
  view->flags = root->flags;
  view->path = root->path;
  view->header = root->header;
  view->headerOffset = root->headerOffset;
  view->archiveEnd = root->archiveEnd;
  view->sectorSize = root->sectorSize;
  view->checksumFlags = root->checksumFlags;
  view->compressionList = root->compressionList;
  view->viewSubPath = ViewSubPath(subPath).c_str();
  System_Varko::IOHandleCopyRef(&view->io, root->io);
  view->parent = root->handle;
  view->parentArchive = root;
  // The view's reference on its root, given back by the view's teardown.
  if (!GetArchivePtr(root->handle, true)) {
    delete view;
    return false;
  }
  if (!ClaimArchiveSlot(GetRegistry(), view, nullptr, "SFileOpenArchiveView",
                        (root->path + " / " + subPath).c_str())) {
    delete view;
    (void)ReleaseArchivePtr(root);
    return false;
  }
  view->openCount.fetch_add(1, std::memory_order_acq_rel);
  *out = view->handle;
  return true;
}

}  // namespace
}  // namespace Corvanta::Varko

using namespace Corvanta::Varko;

bool SFileOpenArchiveView(ArchiveHandle parent, const char* subPath, uint32_t priority, ArchiveHandle* out) {
  if (out) *out = 0;
  if (!out) return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileOpenArchiveView - SFILE_ERROR_INVALID_PARAMETER");
  if (!subPath) subPath = "";
  ArchiveRef holder;
  if (!holder.Acquire(parent)) return false;
  Archive* archive = holder.get();
  bool opened;
  if (archive->IsDirectoryArchive()) {
    char full[kFullPathSize];
    opened = SFileMakeFullPath(full, sizeof full, archive->viewSubPath.c_str(), subPath) &&
             SFileOpenArchive(full, priority, archive->flags, out);
  } else if (archive->IsView()) {
    // Views hang off the root: the sub-paths are joined.
    std::string joined = std::string(archive->viewSubPath.c_str()) + subPath;
    opened = OpenView(archive->parentArchive, joined.c_str(), priority, out);
  } else {
    opened = OpenView(archive, subPath, priority, out);
  }
  // Not the last reference: the caller's handle still holds the parent.
  if (!holder.Release()) return false;
  return opened;
}
