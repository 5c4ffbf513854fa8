// The run of the install benchmarks: the big and the small workload, each installed by ours and
// then put on disk by the outside tools, with the ratios ours / theirs against their goals (below 1:
// ours is faster). Each benchmark brings only its own install; failures end the program.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchClock.h"
#include "Workloads.h"

namespace BenchComparisons {

// One install of ours of the workload `name` ("big" or "small"), generated in `tree` under the
// run's temporary folder `root`: it prints its own lines and returns its time in seconds.
using Ours = double (*)(const char* name, const std::string& root, const std::string& tree,
                        const BenchWorkloads::Workload& work);

// Nothing for a tool that was skipped (a time <= 0).
inline void PrintRatio(const char* tool, double theirs, double ours, double goal) {
  if (theirs <= 0) return;
  const double ratio = ours / theirs;
  std::printf("  %-24s %7.2f s   ours %7.2f s   ours/theirs %.2f (goal <= %.2f%s)\n", tool, theirs, ours, ratio, goal,
              ratio <= goal ? "" : ": MISSED");
}

// The workload `name` generated in root/name by `generate`, with a line that says how long it took.
inline BenchWorkloads::Workload Generate(const char* name, const std::string& root, size_t scale,
                                         BenchWorkloads::Workload (*generate)(const std::string&, size_t)) {
  const double start = BenchClock::Now();
  BenchWorkloads::Workload work = generate(root + "/" + name, scale);
  std::printf("%s: %zu files, %.0f MiB, generated in %.1f s\n", name, work.files.size(), double(work.total) / 1048576,
              BenchClock::Now() - start);
  return work;
}

// The big tree against `cp -a` of it and `unzip -o` of a zip of it (where zip and unzip are
// installed); the tree is removed before the ratios are printed.
inline void CompareBig(const std::string& root, double ours) {
  using namespace BenchWorkloads;
  const double cp = Timed("cp -a '" + root + "/big' '" + root + "/out-cp'");
  RemoveTree(root + "/out-cp");
  double unzip = -1;
  if (HasTool("zip") && HasTool("unzip")) {
    if (std::system(("cd '" + root + "/big' && zip -q -r '" + root + "/big.zip' .").c_str()) != 0) Die("zip failed");
    unzip = Timed("unzip -o -q '" + root + "/big.zip' -d '" + root + "/out-unzip'");
    RemoveTree(root + "/out-unzip");
    ::unlink((root + "/big.zip").c_str());
  } else {
    std::printf("  zip/unzip not installed: skipped (apt-get install zip unzip)\n");
  }
  RemoveTree(root + "/big");
  PrintRatio("cp -a (unpacked tree)", cp, ours, 1.25);
  PrintRatio("unzip -o (same files)", unzip, ours, 0.33);
}

// The small tree against `tar -xf` of an uncompressed tar of it.
inline void CompareSmall(const std::string& root, double ours) {
  using namespace BenchWorkloads;
  if (std::system(("tar -cf '" + root + "/small.tar' -C '" + root + "/small' .").c_str()) != 0) Die("tar failed");
  ::mkdir((root + "/out-tar").c_str(), 0755);
  const double tar = Timed("tar -xf '" + root + "/small.tar' -C '" + root + "/out-tar'");
  PrintRatio("tar -xf (uncompressed)", tar, ours, 1.5);
}

// The whole program, in a temporary folder of its own under $TMPDIR (or /tmp) that it removes at
// the end. `program` names its first line and its folder, and is the word a --benchmark_filter must
// hold for it to run at all; --quick makes a tenth of the files and bytes.
inline int Run(int argc, char** argv, const char* program, Ours ours) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr(argv[i] + 19, program)) return 0;
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
  }
  const size_t scale = quick ? 10 : 1;
  std::printf("%s: load average %s on %ld cores%s\n", program, BenchClock::LoadAverage().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), quick ? ", quick run: a tenth of the files and bytes" : "");
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta_bench_" + program + "_XXXXXX";
  if (!::mkdtemp(root.data())) BenchWorkloads::Die("cannot make a temporary folder");
  BenchWorkloads::RunFolder() = root;

  const BenchWorkloads::Workload big = Generate("big", root, scale, BenchWorkloads::GenerateBig);
  CompareBig(root, ours("big", root, root + "/big", big));
  const BenchWorkloads::Workload small = Generate("small", root, scale, BenchWorkloads::GenerateSmall);
  CompareSmall(root, ours("small", root, root + "/small", small));
  BenchWorkloads::RemoveTree(root);
  BenchWorkloads::RunFolder().clear();
  return 0;
}

}  // namespace BenchComparisons
