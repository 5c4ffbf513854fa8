// Scratch folders, environment overrides and child processes for the system, log and
// assertion tests.
#pragma once
#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Corvanta/Test/ScopedEnvironment.h"

// POSIX leaves this declaration to the program. RunProgram passes it on so that the child gets the
// current environment.
extern char** environ;

namespace Corvanta::SystemTest {

// Owns one folder under /tmp and deletes it with all its contents at the end of its life. Copying
// is ruled out because the first copy to die would remove the folder under the other.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp writes the final name into this array, so it cannot be a literal, and the result has
    // to be copied before the array goes out of scope.
    char pattern[] = "/tmp/corvanta-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~ScratchFolder() {
    // An empty path means the folder was never made. FTW_DEPTH visits contents before their
    // folder, since remove takes only empty folders, and FTW_PHYS removes symbolic links
    // themselves instead of following them.
    if (!path_.empty())
      nftw(path_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 16,
           FTW_DEPTH | FTW_PHYS);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

using EnvGuard = Corvanta::Test::ScopedEnvironment;

// A file that cannot be opened gives "", just as an empty one does, and a read error ends the text
// early.
inline std::string ReadFile(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return text;
  char chunk[4096];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, size_t(got));
  close(fd);
  return text;
}

inline bool WriteFile(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  // close comes first in the condition so that it runs after a failed write too; its own failure
  // also counts, as it can report a delayed write error.
  return close(fd) == 0 && ok;
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa", at 0 and 2. The piece must not
// be empty, because the search would never move on.
inline size_t CountOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

struct ChildResult {
  // Stays -1 when the pipe or the fork failed; on Linux that value reads as neither exited nor
  // signalled.
  int status = -1;
  std::string errorOutput;  // what the child wrote to its standard error stream
  bool Signalled(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
  bool Exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs the body in a forked child (no core dumps) and collects its standard error stream.
inline ChildResult RunInChild(const std::function<void()>& body) {
  ChildResult result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  pid_t child = fork();
  if (child == 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    body();
    // A body that returns counts as exit code 0. _exit skips the exit handlers and stdio buffers
    // inherited from the parent, which would otherwise run or be flushed twice.
    _exit(0);
  }
  // The read loop ends only when no write end is open, so the parent must give up its own first.
  // Reading before waitpid keeps a child with much output from blocking on a full pipe.
  close(pipeEnds[1]);
  char chunk[4096];
  ssize_t got;
  while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0) result.errorOutput.append(chunk, size_t(got));
  close(pipeEnds[0]);
  if (child > 0) waitpid(child, &result.status, 0);
  return result;
}

// Starts a program with an argument vector; its standard output comes back through out.
inline int RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* out) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv;
  // By convention the program comes first and a null pointer ends the vector. The pointers borrow
  // from the parameters, which outlive the spawn call.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  // posix_spawn returns an error number directly, with 0 for success.
  int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (failed) {
    close(pipeEnds[0]);
    return -1;
  }
  char chunk[4096];
  ssize_t got;
  while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0) out->append(chunk, size_t(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A program killed by a signal gives -1, the same as one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Places a copy of a program at <folder>/<name>.app/Contents/MacOS/<name> (a hard link when the
// file system allows it); returns the executable's path, "" on failure.
inline std::string MakeBundle(const std::string& folder, const std::string& name, const std::string& program) {
  std::string macos = folder + "/" + name + ".app/Contents/MacOS";
  // Folders are made from the outside in, as mkdir creates one level at a time. Its result is not
  // checked here; a missing folder makes the link and the open below fail.
  for (const std::string& piece : {folder + "/" + name + ".app", folder + "/" + name + ".app/Contents", macos})
    mkdir(piece.c_str(), 0755);
  std::string executable = macos + "/" + name;
  // Hard links cannot cross file systems, so a program outside the folder's file system is copied
  // instead, with mode 0755 to keep it executable.
  if (link(program.c_str(), executable.c_str()) == 0) return executable;
  int in = open(program.c_str(), O_RDONLY);
  int out = open(executable.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
  bool ok = in >= 0 && out >= 0;
  char chunk[65536];
  ssize_t got;
  while (ok && (got = read(in, chunk, sizeof chunk)) > 0) ok = write(out, chunk, size_t(got)) == got;
  if (in >= 0) close(in);
  if (out >= 0 && close(out) != 0) ok = false;
  return ok ? executable : "";
}

}  // namespace Corvanta::SystemTest
