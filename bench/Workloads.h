// The generated workloads of the install benchmarks and the helpers that run the outside tools
// they are timed against (Comparisons.h runs the comparisons): trees of text-like and random files,
// written the same on every run for a given seed; the packing benchmark fills its files the same
// way. Failures end the program with its name and the reason.
#pragma once
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchClock.h"

namespace BenchWorkloads {

inline void RemoveTree(const std::string& path);

// The run's temporary folder, which a failed run removes too: a benchmark that could not measure
// must not leave its gigabytes behind. Empty: none.
inline std::string& RunFolder() {
  static std::string folder;
  return folder;
}

// A run that cannot measure ends here, non-zero, saying why.
[[noreturn]] inline void Die(const std::string& why) {
  std::fprintf(stderr, "%s: cannot measure: %s\n", program_invocation_short_name, why.c_str());
  if (!RunFolder().empty()) RemoveTree(RunFolder());
  std::exit(1);
}

// Text-like bytes (mostly) or random ones, so that the zlib sectors have both kinds to handle.
inline void Fill(std::vector<uint8_t>* bytes, bool random, std::mt19937_64* generator) {
  static const char* words[] = {"installer ", "archive ", "sector ", "the ", "of ", "patch ", "file ", "data\n",
                                "compression ", "table ", "block ", "and ", "version ", "product ", "install\n"};
  uint8_t* p = bytes->data();
  const size_t size = bytes->size();
  size_t at = 0;
  if (random) {
    for (; at + 8 <= size; at += 8) {
      const uint64_t r = (*generator)();
      std::memcpy(p + at, &r, 8);
    }
    for (; at < size; ++at) p[at] = uint8_t((*generator)());
    return;
  }
  while (at < size) {
    const uint64_t r = (*generator)();
    for (int k = 0; k < 4 && at < size; ++k) {
      const char* w = words[(r >> (k * 16)) % 15];
      const size_t n = std::min(std::strlen(w), size - at);
      std::memcpy(p + at, w, n);
      at += n;
    }
    if (r % 7 == 0 && at < size) p[at++] = uint8_t('0' + (r >> 60));
  }
}

struct Workload {
  std::vector<std::string> files;  // relative, '/' separators
  std::vector<uint64_t> sizes;
  uint64_t total = 0;
};

// `count` files in `folders` sub-folders, sizes uniform in [minSize, maxSize], one in `randomEvery`
// random (0: none).
inline Workload Generate(const std::string& folder, size_t count, size_t folders, uint64_t minSize, uint64_t maxSize,
                         size_t randomEvery, uint64_t seed) {
  std::mt19937_64 generator(seed);
  Workload work;
  ::mkdir(folder.c_str(), 0755);
  for (size_t k = 0; k < folders; ++k) ::mkdir((folder + "/dir" + std::to_string(k)).c_str(), 0755);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t size = minSize + generator() % (maxSize - minSize + 1);
    bytes.resize(size_t(size));
    Fill(&bytes, randomEvery && i % randomEvery == randomEvery - 1, &generator);
    const std::string relative = "dir" + std::to_string(i % folders) + "/file" + std::to_string(i) + ".dat";
    FILE* out = std::fopen((folder + "/" + relative).c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
      Die("cannot write " + relative);
    work.files.push_back(relative);
    work.sizes.push_back(size);
    work.total += size;
  }
  return work;
}

// The big workload: 2,000 files averaging 1 MiB (2 GiB), one in four random; the small one:
// 20,000 files of 1 to 16 KiB, one in eight random. A scale of 10 makes a tenth of the files.
inline Workload GenerateBig(const std::string& folder, size_t scale) {
  const uint64_t average = (uint64_t(2) << 30) / 2000;
  return Generate(folder, 2000 / scale, 20, average / 2, average * 3 / 2, 4, 20261227);
}
inline Workload GenerateSmall(const std::string& folder, size_t scale) {
  return Generate(folder, 20000 / scale, 100, 1024, 16384, 8, 20261228);
}

inline bool HasTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command on our own temporary folders after the dirty pages of the run before are
// written out; its time. A command that fails leaves nothing to compare with: the run ends.
inline double Timed(const std::string& command) {
  ::sync();
  const double start = BenchClock::Now();
  if (std::system(command.c_str()) != 0) Die("the comparison failed: " + command);
  return BenchClock::Now() - start;
}

inline void RemoveTree(const std::string& path) {
  if (std::system(("rm -rf '" + path + "'").c_str()) != 0)
    std::fprintf(stderr, "%s: cannot remove %s\n", program_invocation_short_name, path.c_str());
}

}  // namespace BenchWorkloads
