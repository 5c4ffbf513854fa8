// Making sure the folder a path will live in exists.
#include <string>

#include "Corvanta/FileStack.h"
#include "Corvanta/String.h"

namespace Corvanta::File {
namespace {
// The type on the stack beneath the streaming layer, so the answer is the disk's.
uint32_t TypeOnDisk(const char* path) {
  Layer* stack = nullptr;
  FileStack_Streaming::AcquireUnderlyingStack(&stack);
  uint32_t type = GetFileTypeOnStack(&stack, path);
  ReleaseLayer(stack);
  return type;
}
}  // namespace

bool EnsureParentDirectory(const char* path) {
  if (!path) return true;
  std::string directory(path, size_t(String::GetFileName(path) - path));
  if (directory.empty()) return true;
  if (TypeOnDisk(directory.c_str()) == kTypeDirectory) return true;
  if (CreateDirectoryEx(directory.c_str(), true, true)) return true;
  // Another thread may have made it meanwhile.
  return TypeOnDisk(directory.c_str()) != kTypeNone;
}

}  // namespace Corvanta::File
