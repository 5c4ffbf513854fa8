// The record of the temporary files and folders this process created. The sweep after an install
// deletes only these, so a user's own "x.temp" or "Trash" folder is never touched.
#include <unordered_set>

#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Test/PathsTesting.h"
#include "Corvanta/Lock.h"
#include "Paths/PathsInternal.h"

namespace Corvanta::Installer {
namespace {
struct Record {
  Lock::Mutex mutex;
  std::unordered_set<std::string> names GUARDED_BY(mutex);
};

Record& TheRecord() {
  static Record record;
  return record;
}
}  // namespace

std::string Internal::TemporaryNameKey(const std::string& path) {
  std::string key = NormalizePath(path.c_str());
  while (key.size() > 1 && key.back() == '\\') key.pop_back();
  return key;
}

void RecordTemporaryName(const char* path) {
  if (!path || !*path) return;
  std::string key = Internal::TemporaryNameKey(path);
  Record& record = TheRecord();
  Lock::ScopedLock lock(record.mutex);
  record.names.insert(std::move(key));
}

bool Internal::IsRecordedTemporaryName(const std::string& path) {
  std::string key = TemporaryNameKey(path);
  Record& record = TheRecord();
  Lock::ScopedLock lock(record.mutex);
  return record.names.count(key) != 0;
}

void ForgetTemporaryName(const char* path) {
  if (!path || !*path) return;
  std::string key = Internal::TemporaryNameKey(path);
  Record& record = TheRecord();
  Lock::ScopedLock lock(record.mutex);
  record.names.erase(key);
}

void Testing::ForgetTemporaryNames() {
  Record& record = TheRecord();
  Lock::ScopedLock lock(record.mutex);
  record.names.clear();
}

}  // namespace Corvanta::Installer
