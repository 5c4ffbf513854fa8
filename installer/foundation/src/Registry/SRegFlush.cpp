// Writing the value table back into the preference files.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Registry/RegistryInternal.h"

namespace Corvanta::Installer {
namespace {

// The records of one preference file.
struct Output {
  bool usable = false;  // the file may be written (its root, folder and name are known)
  bool shared = false;
  bool unreadable = false;
  bool untrusted = false;  // a shared file or folder that another user can change
  std::string folder;
  std::string path;
  std::string contents;
  bool written = false;
};

void AppendRecord(std::string* out, const std::string& name, const Registry::Value& value) {
  switch (value.type) {
    case Registry::kTypeNumber: {
      char number[16];
      std::snprintf(number, sizeof number, "%d", value.number);
      *out += '#' + name + '\n' + number + '\n';
      break;
    }
    case Registry::kTypeString:
      *out += '$' + name + '\n';
      Registry::SRegWriteEscaped(out, value.bytes.c_str(), std::strlen(value.bytes.c_str()));
      break;
    case Registry::kTypeBytes:
      *out += '@' + name + '\n';
      Registry::SRegWriteEscaped(out, value.bytes.data(), value.bytes.size());
      break;
  }
}

// The copies are named "<file>.temp_<writer's process id>_<random>": several processes may write
// one shared file at once, and a copy whose writer was killed before its rename can be told.
constexpr char kCopyMark[] = ".temp_";

// The copies of the file left by writers that no longer run.
void DeleteAbandonedCopies(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + kCopyMark;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;  // nothing to tidy where nothing can be listed
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    char* end = nullptr;
    const long writer = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (writer <= 0 || end == name.c_str() + prefix.size() || *end != '_' || std::strlen(end + 1) != 8) continue;
    if (writer == long(::getpid()) || ::kill(pid_t(writer), 0) == 0 || errno != ESRCH) continue;
    const std::string copy = folder + "/" + name;
    struct stat info {};
    if (::lstat(copy.c_str(), &info) == 0 && S_ISREG(info.st_mode)) (void)::unlink(copy.c_str());  // best effort
  }
  ::closedir(listing);
}

// Nothing half-written stays: the file is replaced only by a complete, flushed copy.
bool ReplaceFile(const Output& output) {
  if (output.contents.size() > UINT32_MAX)
    return Error::Fail(Error::kRangeError, Error::kCategoryFile, "SRegFlush - %s would be too large", output.path.c_str());
  std::string temporary;
  File::Handle* handle = nullptr;
  for (int attempt = 0; !handle; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%s%ld_%08x", kCopyMark, long(::getpid()), unsigned(Random32()));
    temporary = output.path + suffix;
    if (!File::Open(temporary.c_str(), File::kModeCreateNewWrite, &handle) && attempt == 8) return false;  // Open has reported why
  }
  uint32_t count = uint32_t(output.contents.size());
  bool written = File::Write(handle, output.contents.data(), &count) &&
                 (count == output.contents.size() ||
                  Error::Fail(Error::kWroteNothing, Error::kCategoryFile, "SRegFlush - %s was written short", temporary.c_str())) &&
                 File::Flush(handle);
  // A failed close can mean the data never reached the disk.
  if (!File::Close(handle) || !written) {
    (void)File::Delete(temporary.c_str());  // best effort: the failure is reported already
    return false;
  }
  // Others read the machine-wide preferences, whatever this process's creation mask took away.
  if ((output.shared && ::chmod(temporary.c_str(), 0644) != 0) || ::rename(temporary.c_str(), output.path.c_str()) != 0) {
    int failure = errno;
    (void)File::Delete(temporary.c_str());
    return Error::FailErrno(failure, Error::kCategoryFile, "SRegFlush - cannot replace %s: %s", output.path.c_str(),
                            std::strerror(failure));
  }
  DeleteAbandonedCopies(output.path);
  return true;
}

bool WriteOutput(const Output& output) {
  if (output.untrusted) {
    // Whatever this run writes there, another user could change or swap, or point elsewhere.
    if (!output.written) return true;
    return Error::Fail(Error::kOpenFailed, Error::kCategoryFile,
                       "SRegFlush - %s lies where another user can change it and is left as it is; its new values "
                       "are lost",
                       output.path.c_str());
  }
  if (output.unreadable) {
    // Replacing it by the few values known would lose the ones it holds.
    if (!output.written) return true;
    return Error::Fail(Error::kOpenFailed, Error::kCategoryFile,
                       "SRegFlush - %s could not be read and is left as it is; its new values are lost",
                       output.path.c_str());
  }
  if (!output.written) {
    // Every value of the file was removed: the file goes.
    struct stat info {};
    if (lstat(output.path.c_str(), &info) != 0) return true;
    return File::Delete(output.path.c_str());  // Delete reports a failure
  }
  if (!File::CreateDirectory(output.folder.c_str(), true)) return false;  // CreateDirectory has reported why
  // Shared, but written only by its owner: never world-writable. The owner may be another user
  // (an administrator's install made the folder); then its mode stays as it is.
  if (output.shared) (void)::chmod(output.folder.c_str(), 0755);
  return ReplaceFile(output);
}

}  // namespace

bool SRegFlush() {
  Registry::Tables& tables = Registry::GetTables();
  Lock::ScopedLock hold(tables.mutex);
  // By "<root name>\<first key component>", ignoring case as the table does.
  std::map<std::string, Output, Registry::LessNoCase> outputs;
  for (const auto& [name, value] : tables.values) {
    size_t first = name.find('\\');
    size_t second = first == std::string::npos ? first : name.find('\\', first + 1);
    if (second == std::string::npos) continue;
    auto [entry, added] = outputs.try_emplace(name.substr(0, second));
    Output& output = entry->second;
    if (added) {
      const Registry::Root* root = Registry::RootNamed(name.substr(0, first));
      std::string fileName;
      if (!root || !Registry::PreferenceFileName(name.substr(first + 1, second - first - 1), &fileName)) continue;
      output.folder = Registry::RootFolder(*root);
      if (output.folder.empty()) continue;
      std::string requested = output.folder + "/" + fileName;
      output.usable = true;
      output.shared = root->shared;
      output.unreadable = tables.unreadableFiles.count(requested) > 0;
      output.untrusted = tables.untrustedFiles.count(requested) > 0;
      output.path = Registry::ResolvePreferenceFile(requested);
    }
    if (!output.usable || value.type == Registry::kTypeEmpty) continue;
    AppendRecord(&output.contents, name, value);
    output.written = true;
  }
  tables.values.clear();
  tables.loadedFiles.clear();
  tables.unreadableFiles.clear();
  tables.untrustedFiles.clear();
  bool complete = true;
  for (const auto& [prefix, output] : outputs)
    if (output.usable && !WriteOutput(output)) complete = false;
  return complete;
}

}  // namespace Corvanta::Installer
