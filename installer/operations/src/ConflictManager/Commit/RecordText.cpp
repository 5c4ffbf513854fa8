/*
 * Reads and writes whole text records in chunks of up to 1 MiB, and picks the place of a hidden
 * file by walking up from the install folder to the first parent that exists.
 */
#include "ConflictManager/Commit/RecordText.h"

#include <algorithm>

#include "ConflictManager/Commit/CommitInternal.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {
namespace Commit {

bool ReadText(const std::string& path, std::string* text) {
  constexpr uint32_t kChunk = 1 << 20;
  File::Handle* handle = nullptr;
  if (!File::Open(path.c_str(), File::kModeReadExisting, &handle)) return false;
  std::string chunk(kChunk, '\0');
  bool ok = true;
  for (;;) {
    uint32_t count = kChunk;
    if (!File::Read(handle, chunk.data(), &count)) {
      ok = false;
      break;
    }
    text->append(chunk.data(), count);
    // A short read marks the end, so a file of exactly 1 MiB takes a second read that adds
    // nothing.
    if (count < kChunk) break;
  }
  // Read only: a failed close loses nothing.
  (void)File::Close(handle);
  return ok;
}

bool WriteText(File::Handle* handle, const std::string& text) {
  constexpr size_t kChunk = 1 << 20;
  for (size_t done = 0; done < text.size();) {
    uint32_t count = uint32_t(std::min(text.size() - done, kChunk));
    // A write may take only part of the chunk; a count of 0 must fail, or the loop would never
    // end.
    if (!File::Write(handle, text.data() + done, &count) || count == 0) return false;
    done += count;
  }
  return true;
}

std::vector<std::string> HiddenFileCandidates(const std::string& installFolder, const char* suffix) {
  std::vector<std::string> candidates;
  std::string folder = PathToPosix(PathTrimTrailingSeparators(installFolder));
  size_t separator = folder.find_last_of('/');
  std::string name = separator == std::string::npos ? folder : folder.substr(separator + 1);
  if (name.empty()) return candidates;
  std::string file = "/." + name + suffix;
  // "/a/app" with suffix ".X" gives "/a/.app.X", then "/.app.X"; the empty folder is the root and
  // comes last.
  for (folder = separator == std::string::npos ? std::string() : folder.substr(0, separator);;
       folder = ParentOf(folder)) {
    candidates.push_back(folder + file);
    if (folder.empty()) break;
  }
  return candidates;
}

std::string HiddenFilePath(const std::string& installFolder, const char* suffix) {
  for (const std::string& candidate : HiddenFileCandidates(installFolder, suffix)) {
    std::string folder = ParentOf(candidate);
    // TypeNoFollow reports a link as a file, so a linked folder is passed over for one further up.
    if (TypeNoFollow(folder.empty() ? "/" : folder) == File::kTypeDirectory) return candidate;
  }
  return std::string();
}

}  // namespace Commit

}  // namespace Corvanta::Installer
