// Installing generated products through a whole file-list install (parse, validation, disk-space
// estimate, conflict check, pre-creation, preflight, execution, commit, postflight), every file a
// repack from a VRK archive with zlib sectors into plain files, against outside tools that put the
// same files on disk:
//   big:   2,000 files, 2 GiB, against `cp -a` of the unpacked tree and `unzip -o` of a zip;
//   small: 20,000 files of 1 to 16 KiB, against `tar -xf` of an uncompressed tar.
// Ratios are ours / theirs: below 1 means the installer is faster. Each install runs in a child
// process of its own, so its peak RSS is the install's; the child also reports each pool's busy
// share and queue depths, sampled while it runs, and the install thread's processor time.
// --quick: a tenth of the files and bytes, for a check run of about a minute.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "Comparisons.h"
#include "Corvanta/Installer/Repack/Test/FileListInstall.h"
#include "Corvanta/Installer/State/Jobs.h"
#include "RepackInstall.h"
#include "Workloads.h"

extern char** environ;

namespace {

using namespace BenchWorkloads;
using BenchRepack::FileList;
using BenchRepack::PackWorkload;

constexpr const char* kPoolNames[] = {"read", "processing", "write"};

// What a child install reports.
struct InstallReport {
  bool ok = false;
  double seconds = 0, cpuSeconds = 0;
  double busy[3] = {};       // mean running / threads
  double meanQueue[3] = {};  // mean pending jobs
  int maxQueue[3] = {};
  int threads[3] = {};
  long peakRssKiB = 0;
  int steps = 0;
  char stepNames[8][16] = {};
  double stepSeconds[8] = {};
};

// The child: installs the list into the folder, sampling the pools every 2 ms while it runs.
int RunInstall(const std::string& installFolder, const std::string& installerFolder, const std::string& listPath,
               const std::string& resultPath) {
  std::ifstream in(listPath, std::ios::binary);
  std::stringstream document;
  document << in.rdbuf();
  Corvanta::Test::FileListInstall install(installFolder, installerFolder);
  if (install.Load(document.str()).level != Corvanta::Installer::InstallerStatus::kSuccess) return 2;

  Corvanta::Installer::InstallerJobController& controller = Corvanta::Installer::GetInstallerJobController();
  const int32_t pools[3] = {controller.GetReadPool(), controller.GetProcessingPool(), controller.GetWritePool()};
  InstallReport report;
  for (int p = 0; p < 3; ++p) report.threads[p] = controller.GetPool(pools[p])->GetThreadCount();
  std::atomic<bool> done{false};
  double busySum[3] = {}, queueSum[3] = {};
  uint64_t samples = 0;
  std::thread sampler([&] {
    while (!done.load(std::memory_order_relaxed)) {
      for (int p = 0; p < 3; ++p) {
        busySum[p] += double(controller.GetPool(pools[p])->GetRunningCount()) / report.threads[p];
        const int32_t pending = controller.GetPendingCount(pools[p]);
        queueSum[p] += pending;
        report.maxQueue[p] = std::max(report.maxQueue[p], int(pending));
      }
      ++samples;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  ::sync();
  const double cpu = BenchClock::ThreadCpu();
  const double start = BenchClock::Now();
  report.ok = install.Run();
  report.seconds = BenchClock::Now() - start;
  report.cpuSeconds = BenchClock::ThreadCpu() - cpu;
  done = true;
  sampler.join();
  if (!report.ok) std::fprintf(stderr, "repack: the install failed\n%s", install.Report().c_str());
  for (const auto& step : install.StepTimes()) {
    if (report.steps == 8) break;
    std::snprintf(report.stepNames[report.steps], sizeof report.stepNames[0], "%s", step.step);
    report.stepSeconds[report.steps++] = step.seconds;
  }
  for (int p = 0; p < 3; ++p) {
    report.busy[p] = samples ? busySum[p] / double(samples) : 0;
    report.meanQueue[p] = samples ? queueSum[p] / double(samples) : 0;
  }
  FILE* out = std::fopen(resultPath.c_str(), "wb");
  if (!out || std::fwrite(&report, sizeof report, 1, out) != 1 || std::fclose(out) != 0) return 3;
  return report.ok ? 0 : 1;
}

// Runs the install in a child process of this program; its report with the child's peak RSS.
InstallReport Install(const std::string& root, const std::string& archive, const Workload& work,
                      const std::string& installFolder) {
  const std::string listPath = root + "/list.xml", resultPath = root + "/result.bin";
  std::ofstream(listPath, std::ios::binary) << FileList(archive, work);
  ::mkdir(installFolder.c_str(), 0755);
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) Die("cannot find this program");
  self[length] = '\0';
  std::vector<std::string> args = {self, "--install-child", installFolder, root, listPath, resultPath};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, self, nullptr, nullptr, argv.data(), environ) != 0) Die("cannot start the install");
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) Die("lost the install process");
  InstallReport report;
  FILE* in = std::fopen(resultPath.c_str(), "rb");
  if (!in || std::fread(&report, sizeof report, 1, in) != 1) Die("the install process reported nothing");
  std::fclose(in);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !report.ok) Die("the install failed");
  report.peakRssKiB = usage.ru_maxrss;
  ::unlink(listPath.c_str());
  ::unlink(resultPath.c_str());
  return report;
}

void PrintInstall(const char* name, const Workload& work, const InstallReport& r) {
  std::printf("%s: ours %.2f s (%.0f MiB/s), install thread %.2f s of processor time, peak RSS %.0f MiB%s\n", name,
              r.seconds, double(work.total) / 1048576 / r.seconds, r.cpuSeconds, double(r.peakRssKiB) / 1024,
              r.peakRssKiB > 512 * 1024 ? " (goal < 512 MiB: MISSED)" : " (goal < 512 MiB)");
  std::printf("  steps:");
  for (int s = 0; s < r.steps; ++s) std::printf(" %s %.2f s%s", r.stepNames[s], r.stepSeconds[s], s + 1 < r.steps ? "," : "\n");
  for (int p = 0; p < 3; ++p)
    std::printf("  %-10s pool: %2d threads, busy %5.1f %%, queue depth mean %.1f, max %d\n", kPoolNames[p],
                r.threads[p], 100 * r.busy[p], r.meanQueue[p], r.maxQueue[p]);
}

// Packs the workload into root/name.vrk and installs it from there; the install's time.
double Measure(const char* name, const std::string& root, const std::string& tree, const Workload& work) {
  const std::string archive = std::string(name) + ".vrk";
  PackWorkload(tree, root + "/" + archive);
  const InstallReport report = Install(root, archive, work, root + "/out-ours");
  RemoveTree(root + "/out-ours");
  ::unlink((root + "/" + archive).c_str());
  PrintInstall(name, work, report);
  return report.seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--install-child") == 0) return RunInstall(argv[2], argv[3], argv[4], argv[5]);
  return BenchComparisons::Run(argc, argv, "repack", Measure);
}
