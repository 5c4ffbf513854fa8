// The file stack's own cost: each public call against the system call or tool that does the same
// work, in one run on the same files. Every measurement alternates the two sides over many short
// rounds and keeps the best round of each by processor time, so load from other processes costs
// both sides alike; the ratio printed is our speed over theirs (1 = as fast, above 1 = faster),
// with the goal beside it, and the same ratio by the clock on the wall.
// Usage: corvanta_bench_filestack [folder for the test files (default $TMPDIR or /tmp)]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/File.h"
#include "BenchClock.h"

extern char** environ;

namespace {
using BenchClock::Now;
using BenchClock::ThreadCpu;
using BenchClock::LoadAverage;
namespace File = Corvanta::File;

[[noreturn]] void Die(const char* what, const std::string& path = "") {
  std::fprintf(stderr, "corvanta_bench_filestack: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
  std::exit(1);
}

// One side of a comparison; returns the processor seconds of the children it ran (0 for none).
using Side = std::function<double()>;

// Best seconds of each side over alternating rounds, by processor time (this thread's plus its
// children's: load from other processes takes the processor away without counting here) and by
// the clock on the wall. `prepare`, when given, runs untimed before each round.
struct Best {
  double oursCpu = 1e30, theirsCpu = 1e30, oursWall = 1e30, theirsWall = 1e30;
};

Best Compare(int rounds, const std::function<void()>& prepare, const Side& ours, const Side& theirs) {
  Best best;
  // An untimed round of each side first when the sides are cheap: caches, the directory-entry
  // cache and the branch predictors start alike.
  if (!prepare) {
    ours();
    theirs();
  }
  for (int round = 0; round < rounds; ++round) {
    for (int side = 0; side < 2; ++side) {
      bool oursNow = (round + side) % 2 == 0;  // alternate who goes first
      if (prepare) prepare();
      double wall = Now(), cpu = ThreadCpu();
      double children = (oursNow ? ours : theirs)();
      cpu = ThreadCpu() - cpu + children;
      wall = Now() - wall;
      double& bestCpu = oursNow ? best.oursCpu : best.theirsCpu;
      double& bestWall = oursNow ? best.oursWall : best.theirsWall;
      bestCpu = std::min(bestCpu, cpu);
      bestWall = std::min(bestWall, wall);
    }
  }
  return best;
}

// Compare for work made of parts: each round runs the parts of both sides in turn, part by part
// (who goes first alternating), so that a burst of load within a round costs both sides alike.
Best CompareByParts(int rounds, int parts, const std::function<void(int)>& ours,
                    const std::function<void(int)>& theirs) {
  for (int part = 0; part < parts; ++part) {  // untimed, as in Compare
    ours(part);
    theirs(part);
  }
  Best best;
  for (int round = 0; round < rounds; ++round) {
    double cpu[2] = {0, 0}, wall[2] = {0, 0};  // [0] theirs, [1] ours
    for (int part = 0; part < parts; ++part) {
      for (int side = 0; side < 2; ++side) {
        const int oursNow = (round + part + side) % 2 == 0;
        double w = Now(), c = ThreadCpu();
        (oursNow ? ours : theirs)(part);
        cpu[oursNow] += ThreadCpu() - c;
        wall[oursNow] += Now() - w;
      }
    }
    best.oursCpu = std::min(best.oursCpu, cpu[1]);
    best.theirsCpu = std::min(best.theirsCpu, cpu[0]);
    best.oursWall = std::min(best.oursWall, wall[1]);
    best.theirsWall = std::min(best.theirsWall, wall[0]);
  }
  return best;
}

void Report(const char* what, const char* yardstick, const Best& best, double goal, double units,
            const char* unit) {
  double ratio = best.theirsCpu / best.oursCpu;
  char target[32] = "no goal";
  if (goal > 0) std::snprintf(target, sizeof target, "goal >= %.2f %s", goal, ratio >= goal ? "met" : "MISS");
  std::printf("%-26s ratio %5.2f  %-18s  wall ratio %5.2f  (ours %8.1f %s, %s %8.1f %s)\n", what, ratio, target,
              best.theirsWall / best.oursWall, units / best.oursCpu, unit, yardstick, units / best.theirsCpu, unit);
  std::fflush(stdout);
}

void WriteWhole(const std::string& path, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Die("create", path);
  std::vector<char> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 131 + 7);
  for (size_t done = 0; done < size;) {
    size_t n = std::min(block.size(), size - done);
    if (write(fd, block.data(), n) != ssize_t(n)) Die("write", path);
    done += n;
  }
  // On the disk before any timing, so that no write-back of it runs meanwhile.
  if (fsync(fd) != 0 || close(fd) != 0) Die("close", path);
}

// Runs a tool to its end and returns the processor seconds it took; dies when it fails.
double Run(std::vector<const char*> argv) {
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0) Die(argv[0]);
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) Die("wait4");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die(argv[0], "failed");
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

File::Handle* OpenOurs(const std::string& path, uint32_t mode) {
  File::Handle* handle = nullptr;
  if (!File::Open(path.c_str(), mode, &handle)) Die("File::Open", path);
  return handle;
}

// ---- ReadAt and WriteAt against pread and pwrite ----

void ReadWrite(const std::string& folder, int rounds) {
  const size_t kFileSize = size_t(32) << 20;
  const std::string path = folder + "/data";
  WriteWhole(path, kFileSize);
  File::Handle* handle = OpenOurs(path, File::kModeReadWriteExisting);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) Die("open", path);
  std::vector<char> buffer(size_t(1) << 20);

  struct Size {
    const char* read;
    const char* write;
    uint32_t block;
    double bytes;  // per round
  } sizes[] = {
      {"ReadAt 4 KiB", "WriteAt 4 KiB", 4096, 1.0 * (1 << 20)},
      {"ReadAt 1 MiB", "WriteAt 1 MiB", 1 << 20, 8.0 * (1 << 20)},
  };
  for (const Size& s : sizes) {
    const uint64_t steps = uint64_t(s.bytes) / s.block, span = kFileSize / s.block;
    auto oursRead = [&] {
      for (uint64_t i = 0; i < steps; ++i) {
        uint32_t count = s.block;
        if (!File::ReadAt(handle, buffer.data(), int64_t((i % span) * s.block), &count) || count != s.block)
          Die("File::ReadAt", path);
      }
      return 0.0;
    };
    auto theirsRead = [&] {
      for (uint64_t i = 0; i < steps; ++i)
        if (pread(fd, buffer.data(), s.block, off_t((i % span) * s.block)) != ssize_t(s.block)) Die("pread", path);
      return 0.0;
    };
    Report(s.read, "pread", Compare(rounds, nullptr, oursRead, theirsRead), 0.95, s.bytes / 1e6, "MB/s");

    auto oursWrite = [&] {
      for (uint64_t i = 0; i < steps; ++i) {
        uint32_t count = s.block;
        if (!File::WriteAt(handle, buffer.data(), int64_t((i % span) * s.block), &count) || count != s.block)
          Die("File::WriteAt", path);
      }
      return 0.0;
    };
    auto theirsWrite = [&] {
      for (uint64_t i = 0; i < steps; ++i)
        if (pwrite(fd, buffer.data(), s.block, off_t((i % span) * s.block)) != ssize_t(s.block)) Die("pwrite", path);
      return 0.0;
    };
    Report(s.write, "pwrite", Compare(rounds, nullptr, oursWrite, theirsWrite), 0.95, s.bytes / 1e6, "MB/s");
  }
  close(fd);
  if (!File::Close(handle)) Die("File::Close", path);
  unlink(path.c_str());
}

// ---- Open + Close against open and close ----

// count empty files in folders of 1000; returns their paths.
std::vector<std::string> MakeFiles(const std::string& root, int count) {
  std::vector<std::string> paths;
  paths.reserve(size_t(count));
  if (mkdir(root.c_str(), 0700) != 0) Die("mkdir", root);
  std::string folder;
  for (int i = 0; i < count; ++i) {
    if (i % 1000 == 0) {
      folder = root + "/d" + std::to_string(i / 1000);
      if (mkdir(folder.c_str(), 0700) != 0) Die("mkdir", folder);
    }
    paths.push_back(folder + "/f" + std::to_string(i % 1000));
    int fd = open(paths.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || close(fd) != 0) Die("create", paths.back());
  }
  return paths;
}

void OpenClose(const std::string& folder, int rounds) {
  const int kFiles = 100000;
  const std::string root = folder + "/open";
  const std::vector<std::string> paths = MakeFiles(root, kFiles);
  const int kPart = 1000;
  auto ours = [&](int part) {
    for (int i = part * kPart; i < (part + 1) * kPart; ++i) {
      File::Handle* handle = OpenOurs(paths[i], File::kModeReadExisting);
      if (!File::Close(handle)) Die("File::Close", paths[i]);
    }
  };
  auto theirs = [&](int part) {
    for (int i = part * kPart; i < (part + 1) * kPart; ++i) {
      int fd = open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || close(fd) != 0) Die("open", paths[i]);
    }
  };
  Report("Open + Close 100,000 files", "open", CompareByParts(rounds, kFiles / kPart, ours, theirs), 0.90,
         kFiles / 1e3, "k/s");
  // An open must learn the file's type to refuse folders, FIFOs and devices; against the system
  // calls that do the same, the ratio is the stack's own cost.
  auto theirsTyped = [&](int part) {
    for (int i = part * kPart; i < (part + 1) * kPart; ++i) {
      int fd = open(paths[i].c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      struct stat st;
      if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || close(fd) != 0) Die("open", paths[i]);
    }
  };
  Report("Open + Close, typed", "open+fstat", CompareByParts(rounds, kFiles / kPart, ours, theirsTyped), 0.90,
         kFiles / 1e3, "k/s");
  Run({"rm", "-rf", "--", root.c_str()});
}

// ---- Copy against cp ----

void CopyFile(const std::string& folder, int rounds) {
  const size_t kSize = size_t(64) << 20;
  const std::string from = folder + "/copy-source", to = folder + "/copy-destination";
  WriteWhole(from, kSize);
  auto prepare = [&] { unlink(to.c_str()); };
  auto ours = [&] {
    if (!File::Copy(from.c_str(), to.c_str(), false)) Die("File::Copy", to);
    return 0.0;
  };
  auto theirs = [&] { return Run({"cp", "--", from.c_str(), to.c_str()}); };
  Best best = Compare(rounds, prepare, ours, theirs);
  struct stat st;
  if (stat(to.c_str(), &st) != 0 || size_t(st.st_size) != kSize) Die("copy has the wrong size", to);
  Report("Copy 64 MiB", "cp", best, 0.95, double(kSize) / 1e6, "MB/s");
  unlink(to.c_str());
  unlink(from.c_str());
}

// ---- DeleteDirectoryTree against rm -rf ----

void DeleteTree(const std::string& folder, int rounds) {
  const int kFiles = 50000;
  const std::string root = folder + "/tree";
  auto prepare = [&] { MakeFiles(root, kFiles); };
  auto ours = [&] {
    if (!File::DeleteDirectoryTree(root.c_str(), false)) Die("File::DeleteDirectoryTree", root);
    return 0.0;
  };
  auto theirs = [&] { return Run({"rm", "-rf", "--", root.c_str()}); };
  Best best = Compare(rounds, prepare, ours, theirs);
  struct stat st;
  if (lstat(root.c_str(), &st) == 0) Die("the tree is still there", root);
  Report("DeleteDirectoryTree 50,000", "rm -rf", best, 0, kFiles / 1e3, "k/s");
}

}  // namespace

int main(int argc, char** argv) {
  const char* base = argc > 1 ? argv[1] : std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/corvanta-bench-filestack-XXXXXX";
  if (!mkdtemp(folder.data())) Die("mkdtemp", folder);
  std::printf("file stack against the system: speed ratios ours / theirs by processor time, best of several\n"
              "rounds (the wall ratio beside each); load average %s\n",
              LoadAverage().c_str());
  ReadWrite(folder, 201);
  OpenClose(folder, 5);
  CopyFile(folder, 5);
  DeleteTree(folder, 3);
  std::printf("load average afterwards %s\n", LoadAverage().c_str());
  if (rmdir(folder.c_str()) != 0) Die("rmdir", folder);
  return 0;
}
