// The conflict manager's install against a plain loop of rename(2): 20,000 small files written
// into one folder, 10,000 of them replacing files that are there. Our side registers the files
// (untimed), pre-creates them under temporary names, writes them and commits: the data flush, the
// journal, the renames with the old files put aside, the folder flush and the deletion of the old
// files. The other side writes the same files under temporary names and renames each over its
// final name, with no flush at all. Each round gives both sides fresh folders, alternating who goes
// first; the best round of each by the clock on the wall is kept (the flushes wait for the disk,
// which processor time would not show). The ratio printed is the loop's time over ours (1 = as
// fast, below 1 = slower), with the share of our time spent in fsync, fdatasync and syncfs.
// Then a fresh install: the same files into a folder that does not exist yet, its registration
// timed too (nothing is there to look up on disk), and its commit one rename of the folder; its
// best times are printed, to compare one build with another.
// Usage: corvanta_bench_conflict_commit [folder for the test files (default $TMPDIR or /tmp)] [rounds] [fresh]
// ("fresh": the fresh install alone)
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace {

using BenchClock::Now;
using Corvanta::Installer::ConflictManager;

constexpr int kFiles = 20000;
constexpr int kExisting = 10000;
constexpr size_t kFileSize = 200;

[[noreturn]] void Die(const char* what, const std::string& path = "") {
  std::fprintf(stderr, "corvanta_bench_conflict_commit: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
  std::exit(1);
}

// Time spent in the flush calls below, in nanoseconds.
std::atomic<uint64_t> flushNs{0};
std::atomic<uint32_t> flushCalls{0};

template <typename Function>
int TimedFlush(const char* name, int fd) {
  static Function real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  double start = Now();
  int result = real(fd);
  int error = errno;
  flushNs.fetch_add(uint64_t((Now() - start) * 1e9));
  flushCalls.fetch_add(1);
  errno = error;
  return result;
}

}  // namespace

// The commit's flushes go through these, so the share of the commit they take can be measured;
// each calls the C library's own function.
extern "C" int fsync(int fd) { return TimedFlush<int (*)(int)>("fsync", fd); }
extern "C" int fdatasync(int fd) { return TimedFlush<int (*)(int)>("fdatasync", fd); }
extern "C" int syncfs(int fd) { return TimedFlush<int (*)(int)>("syncfs", fd); }

namespace {

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%05d", i);
  return name;
}

void WriteSmall(const std::string& path, char fill, int flags) {
  int fd = open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) Die("open", path);
  std::string data(kFileSize, fill);
  if (write(fd, data.data(), data.size()) != ssize_t(data.size())) Die("write", path);
  if (close(fd) != 0) Die("close", path);
}

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  return type == FTW_DP ? rmdir(path) : unlink(path);
}

void RemoveTree(const std::string& path) {
  if (nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) != 0) Die("remove", path);
}

// A folder with the files that are replaced, on the disk before any timing.
std::string MakeFolder(const std::string& base, const char* side, int round) {
  std::string folder = base + "/" + side + std::to_string(round);
  if (mkdir(folder.c_str(), 0755) != 0) Die("mkdir", folder);
  folder += "/app";
  if (mkdir(folder.c_str(), 0755) != 0) Die("mkdir", folder);
  for (int i = 0; i < kExisting; ++i) WriteSmall(folder + "/" + Name(i), 'o', O_CREAT | O_EXCL);
  sync();
  return folder;
}

void CheckResult(const std::string& folder) {
  for (int i = 0; i < kFiles; ++i) {
    std::string path = folder + "/" + Name(i);
    char data[kFileSize + 1];
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Die("open", path);
    ssize_t n = read(fd, data, sizeof data);
    close(fd);
    if (n != ssize_t(kFileSize) || data[0] != 'n') Die("wrong contents in", path);
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || st.st_nlink != 2) Die("left-over folders in", folder);
}

struct Times {
  double total = 1e30, commit = 1e30, flush = 0;
  uint32_t flushes = 0;
};

// Returns the seconds of the whole install and of its commit alone, and the flush time in it.
Times Ours(const std::string& folder) {
  namespace Installer = Corvanta::Installer;
  ConflictManager manager;
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    std::string key = Installer::PathToWindows(folder + "/" + Name(i));
    Installer::InstallerStatus status = manager.AddFile(1, key.c_str(), &Installer::UninstallInfo::kNormal,
                                                        Installer::ConflictResolution::kReplace, false);
    if (status.level >= Installer::InstallerStatus::kWarning) Die(status.message.c_str(), key);
    paths.push_back(Installer::PathToPosix(manager.GetPathAtPass(1, key.c_str())));
  }
  std::vector<Installer::InstallerStatus> collected;
  flushNs.store(0);
  flushCalls.store(0);
  double start = Now();
  if (!manager.CreateAllObjects(collected)) Die("CreateAllObjects failed", folder);
  for (const std::string& path : paths) WriteSmall(path, 'n', O_TRUNC);
  double commit = Now();
  if (!manager.ResolveConflicts(collected)) Die("ResolveConflicts failed", folder);
  double end = Now();
  for (const Installer::InstallerStatus& status : collected)
    if (status.level >= Installer::InstallerStatus::kWarning) Die(status.message.c_str(), folder);
  Times times;
  times.total = end - start;
  times.commit = end - commit;
  times.flush = double(flushNs.load()) * 1e-9;
  times.flushes = flushCalls.load();
  return times;
}

// A fresh install into `folder`, which does not exist: the seconds of the registration, and of
// the pre-creation, writes and commit.
struct FreshTimes {
  double registration = 1e30, install = 1e30;
};

FreshTimes OursFresh(const std::string& folder) {
  namespace Installer = Corvanta::Installer;
  ConflictManager manager;
  std::vector<std::string> keys;
  for (int i = 0; i < kFiles; ++i) keys.push_back(Installer::PathToWindows(folder + "/" + Name(i)));
  std::vector<std::string> paths;
  double start = Now();
  for (const std::string& key : keys) {
    Installer::InstallerStatus status = manager.AddFile(1, key.c_str(), &Installer::UninstallInfo::kNormal,
                                                        Installer::ConflictResolution::kReplace, false);
    if (status.level >= Installer::InstallerStatus::kWarning) Die(status.message.c_str(), key);
  }
  double registered = Now();
  std::vector<Installer::InstallerStatus> collected;
  double created = Now();
  if (!manager.CreateAllObjects(collected)) Die("CreateAllObjects failed", folder);
  // Where the writers write is known once the pre-creation has named the objects.
  for (const std::string& key : keys) paths.push_back(Installer::PathToPosix(manager.GetPathAtPass(1, key.c_str())));
  for (const std::string& path : paths) WriteSmall(path, 'n', O_TRUNC);
  if (!manager.ResolveConflicts(collected)) Die("ResolveConflicts failed", folder);
  double end = Now();
  for (const Installer::InstallerStatus& status : collected)
    if (status.level >= Installer::InstallerStatus::kWarning) Die(status.message.c_str(), folder);
  return {registered - start, end - created};
}

Times Theirs(const std::string& folder) {
  std::vector<std::string> finals, temporaries;
  for (int i = 0; i < kFiles; ++i) {
    finals.push_back(folder + "/" + Name(i));
    temporaries.push_back(finals.back() + ".temp");
  }
  double start = Now();
  for (const std::string& path : temporaries) WriteSmall(path, 'n', O_CREAT | O_EXCL);
  double renames = Now();
  for (int i = 0; i < kFiles; ++i)
    if (rename(temporaries[i].c_str(), finals[i].c_str()) != 0) Die("rename", temporaries[i]);
  double end = Now();
  Times times;
  times.total = end - start;
  times.commit = end - renames;
  return times;
}

const char* FileSystemName(const std::string& folder) {
  struct statfs fs;
  if (statfs(folder.c_str(), &fs) != 0) return "?";
  switch (fs.f_type) {
    case 0xEF53: return "ext2/3/4";
    case 0x01021994: return "tmpfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    default: return "other";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string parent = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::string base = parent + "/corvanta-bench-commit-XXXXXX";
  if (!mkdtemp(base.data())) Die("mkdtemp", base);
  std::printf("%d files, %d of them replacing existing ones, %zu bytes each, in %s (%s); load %s\n", kFiles,
              kExisting, kFileSize, parent.c_str(), FileSystemName(base), BenchClock::LoadAverage().c_str());

  const bool freshOnly = argc > 3 && std::strcmp(argv[3], "fresh") == 0;
  Times ours, theirs;
  for (int round = 0; round < rounds && !freshOnly; ++round) {
    for (int side = 0; side < 2; ++side) {
      bool oursNow = (round + side) % 2 == 0;  // alternate who goes first
      std::string folder = MakeFolder(base, oursNow ? "ours" : "theirs", round);
      Times times = oursNow ? Ours(folder) : Theirs(folder);
      CheckResult(folder);
      Times& best = oursNow ? ours : theirs;
      if (times.total < best.total) best = times;
      RemoveTree(folder.substr(0, folder.size() - 4));
      std::printf("  round %d %-6s total %7.3f s, commit %7.3f s\n", round, oursNow ? "ours" : "rename", times.total,
                  times.commit);
      std::fflush(stdout);
    }
  }
  FreshTimes fresh;
  for (int round = 0; round < rounds; ++round) {
    const std::string parent = base + "/fresh" + std::to_string(round);
    if (mkdir(parent.c_str(), 0755) != 0) Die("mkdir", parent);
    sync();
    const FreshTimes times = OursFresh(parent + "/app");
    CheckResult(parent + "/app");
    fresh.registration = std::min(fresh.registration, times.registration);
    fresh.install = std::min(fresh.install, times.install);
    RemoveTree(parent);
    std::printf("  round %d fresh  registration %7.3f s, pre-create + write + commit %7.3f s\n", round,
                times.registration, times.install);
    std::fflush(stdout);
  }
  RemoveTree(base);

  if (!freshOnly) {
    std::printf("pre-create + write + commit   ratio %5.3f  (ours %.3f s, rename loop with its writes %.3f s)\n",
                theirs.total / ours.total, ours.total, theirs.total);
    std::printf("commit alone                  ratio %5.3f  (ours %.3f s, rename(2) loop %.3f s)\n",
                theirs.commit / ours.commit, ours.commit, theirs.commit);
    std::printf("flushes: %u calls, %.3f s = %.1f%% of ours (%.1f%% of our commit)\n", ours.flushes, ours.flush,
                100.0 * ours.flush / ours.total, 100.0 * ours.flush / ours.commit);
  }
  std::printf("fresh install into a new folder: registration %.3f s, pre-create + write + commit %.3f s (best)\n",
              fresh.registration, fresh.install);
  return 0;
}
