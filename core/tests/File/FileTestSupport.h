// Helpers of the file-system tests.
#pragma once
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/Test/RunAsNobody.h"

namespace Corvanta::FileTest {

using Test::RunAsNobody;

inline int OpenDescriptorCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++count;
    ::closedir(dir);
  }
  return count;
}

// The names in a folder without "." and "..", sorted; empty when it cannot be read.
inline std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  while (struct dirent* e = dir ? ::readdir(dir) : nullptr)
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
  if (dir) ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

inline mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// The table pointers of the process stack, from the top.
inline std::vector<const File::LayerTable*> StackTables() {
  std::vector<const File::LayerTable*> tables;
  File::Layer* top = nullptr;
  File::AcquireStack(&top);
  for (File::Layer* node = top; node; node = node->next) tables.push_back(node->table);
  File::ReleaseLayer(top);
  return tables;
}

// The newest error record's text on this thread, or "".
inline std::string NewestRecordText() {
  const Error::Record* record = Error::GetRecords();
  return record && record->text ? record->text : "";
}

// Sets the process's creation mask for one scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : saved(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved); }

 private:
  mode_t saved;
};

}  // namespace Corvanta::FileTest
