// The temporary-folder fixture of the tests.
#include "Corvanta/Test/TempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace Corvanta::Test {
namespace {
// Removes what `name` names inside the folder `parent`, never following a link.
bool RemoveAt(int parent, const char* name) {
  struct stat st;
  // A name that is already gone counts as removed.
  if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  // A link to a folder lands here as well, since the status describes the link itself.
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
  // A test may have taken the owner's rights away; the owner (or root) can give them back.
  if ((st.st_mode & S_IRWXU) != S_IRWXU) ::fchmodat(parent, name, (st.st_mode & 07777) | S_IRWXU, 0);
  // O_NOFOLLOW makes the open fail should the name have become a link since the check above.
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  bool ok = fd >= 0;
  if (fd >= 0) {
    // On success the stream owns fd and closedir closes it; only the null branch has to close it
    // by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      ok = false;
    } else {
      std::vector<std::string> names;
      // Names are collected first, because deleting entries while readdir walks the folder may
      // disturb the walk.
      while (struct dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0) names.emplace_back(n);
      }
      // The call stands left of && so that one failure does not keep the remaining entries from
      // being removed.
      for (const std::string& n : names) ok = RemoveAt(::dirfd(dir), n.c_str()) && ok;
      ::closedir(dir);
    }
  }
  // Tried even after a failed open, so an empty unreadable folder still goes, though the answer
  // stays false.
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}
}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  if (!base || !*base) base = "/tmp";
  std::string pattern = std::string(base) + "/corvanta-test-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) {
    std::fprintf(stderr, "TempDir: cannot make a folder under %s: %s\n", base, std::strerror(errno));
    std::abort();
  }
  path = buffer.data();
}

TempDir::~TempDir() {
  if (!RemoveTree(path)) std::fprintf(stderr, "TempDir: could not remove all of %s\n", path.c_str());
}

bool TempDir::RemoveTree(const std::string& tree) { return RemoveAt(AT_FDCWD, tree.c_str()); }

std::string TempDir::WriteFile(const std::string& relative, const std::string& contents) const {
  std::string file = Join(relative);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << contents;
  // Closing flushes, so the check below also catches errors that show up only then.
  out.close();
  EXPECT_TRUE(out.good()) << "cannot write " << file;
  return file;
}

std::string TempDir::MakeFolder(const std::string& relative) const {
  std::string folder = Join(relative);
  // For path "/tmp/t" and relative "a/b" the scan starts at 7, makes "/tmp/t/a" at the slash at 8
  // and "/tmp/t/a/b" at the end, 10.
  for (size_t at = path.size() + 1; at <= folder.size(); ++at) {
    if (at == folder.size() || folder[at] == '/') {
      std::string prefix = folder.substr(0, at);
      // EEXIST is accepted because parents may be left from an earlier call.
      if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) ADD_FAILURE() << "cannot make " << prefix;
    }
  }
  return folder;
}

std::string TempDir::ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream contents;
  // An unopened file inserts nothing, so a missing file and an empty one both give "".
  contents << in.rdbuf();
  return contents.str();
}

bool TempDir::Exists(const std::string& file) {
  struct stat st;
  return ::lstat(file.c_str(), &st) == 0;
}

}  // namespace Corvanta::Test
