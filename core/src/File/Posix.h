// Internals of the POSIX layer shared by its source files (and its tests).
#pragma once
#include <sys/stat.h>
#include <sys/types.h>
#include <cstddef>

#include "Corvanta/File.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/String.h"

namespace Corvanta::File::Posix {

// Longest path the system accepts (terminator included); longer paths are refused, never cut.
constexpr size_t kMaxPath = 4096;

// A private copy of a request path with '\' turned into '/'.
class Path {
 public:
  explicit Path(const char* path);
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;
  // True for a usable path; otherwise stores a code and a record naming the operation and false.
  bool Check(const char* operation) const;
  bool IsNull() const { return isNull; }
  const char* c_str() const { return buffer.c_str(); }
  char* get() { return buffer.get(); }
  size_t Length() const { return length; }

 private:
  String::PathBuffer buffer;
  size_t length;
  bool isNull;
};

// The handlers, one per operation (op = slot x 4).
uint8_t SparseQuery(Layer*, Request*);
uint8_t SetWorkingDirectory(Layer*, Request*);
uint8_t Close(Layer*, Request*);
uint8_t Unassigned(Layer*, Request*);
uint8_t GetWorkingDirectory(Layer*, Request*);
uint8_t ProcessDirFast(Layer*, Request*);
uint8_t FileType(Layer*, Request*);
uint8_t Flush(Layer*, Request*);
uint8_t Information(Layer*, Request*);
uint8_t FreeSpace(Layer*, Request*);
uint8_t GetPosition(Layer*, Request*);
uint8_t RootLength(Layer*, Request*);
uint8_t IsAbsolute(Layer*, Request*);
uint8_t IsLocked(Layer*, Request*);
uint8_t AbsolutePath(Layer*, Request*);
uint8_t CreateDirectory(Layer*, Request*);
uint8_t Move(Layer*, Request*);
uint8_t Copy(Layer*, Request*);
uint8_t Open(Layer*, Request*);
uint8_t Read(Layer*, Request*);
uint8_t ReadAt(Layer*, Request*);
uint8_t RemoveDirectory(Layer*, Request*);
uint8_t DataCache(Layer*, Request*);
uint8_t SetEndOfFile(Layer*, Request*);
uint8_t SetInformation(Layer*, Request*);
uint8_t SetPosition(Layer*, Request*);
uint8_t SetSparse(Layer*, Request*);
uint8_t ZeroRange(Layer*, Request*);
uint8_t Delete(Layer*, Request*);
uint8_t Write(Layer*, Request*);
uint8_t WriteAt(Layer*, Request*);
uint8_t Shutdown(Layer*, Request*);

// fstat by the cheapest call the system has for it.
int StatDescriptor(int fd, struct ::stat* st);
// Sizes, times and type of `info` from a stat result.
void FillInfoFromStat(Info* info, const struct ::stat& st);

// How an enumeration treats one directory entry.
enum class EntryKind { kFile, kDirectory, kSkip, kError };
// dirType is the entry's d_type. An entry of unknown type is looked at with lstat, so a link is
// never taken for what it points to; a link is a file when doNotFollowLinks is set, otherwise the
// type of its resolved target. kError leaves errno set.
EntryKind ClassifyEntry(unsigned char dirType, const char* fullPath, bool doNotFollowLinks);

// Removes everything below the folder `path` (converted), then the folder itself unless `mode`
// has kRemoveKeepFolder; the remove-directory request with kRemoveContents. A root that is a
// link is removed as the link (or refused with kRemoveKeepFolder). True when everything went.
bool RemoveTree(const char* path, uint32_t mode);

// The root length rule on a converted path ('/' separators).
uint32_t ComputeRootLength(const char* path);

// Copies a regular file to a temporary name in the destination's folder and renames it into
// place, so a failure never leaves a partial destination. The copy gets the source's permission
// bits. Any other kind of source (a fifo, a device) is refused without waiting on it.
bool CopyFile(const char* from, const char* to, bool overwrite);

// The pre-open preallocation of an open request carrying a record (bits 0x2000/0x4000). It
// creates, truncates or exclusively creates the file as `mode` says (never deletes it), so the
// open that follows must reopen the prepared file with PreparedMode. True when the file was
// opened (and so prepared), whatever became of the preallocation itself.
bool PreOpenPreallocate(const char* path, uint32_t mode, PreallocateParams* params);
// `mode` for reopening a file that was already created or truncated: existing only, without
// exclusive, truncate and create-truncate (they would fail, or throw the reserved space away).
constexpr uint32_t PreparedMode(uint32_t mode) {
  return (mode & ~(kModeExclusive | kModeTruncate | kModeCreate)) | kModeExisting;
}

}  // namespace Corvanta::File::Posix
