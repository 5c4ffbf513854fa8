// The installer program itself, headless, installing the repack benchmark's generated workloads
// packed as a product: the demo product's installer data in its bootstrap archive, with a file
// list that repacks every file of one source archive (zlib sectors) into the install folder.
//   big:   2,000 files, 2 GiB;   small: 20,000 files of 1 to 16 KiB.
// Each workload is installed fresh and then again over the earlier install (an update), beside
// the anchors that put the same files on the same file system: the plain ones (`cp -a`, `tar -xf`,
// `unzip -o`, `bsdtar -xf` of the zip) only fill the page cache; the durable ones are the plain
// `cp -a` and `tar -xf` followed by `sync -f` of what they wrote, and dpkg installing a package of
// the same files into a scratch root with its fsync per file (`--refuse-unsafe-io`); dpkg without
// it (`--force-unsafe-io`) is timed too. The install makes every file durable, so the durable
// anchors are its peers and the plain ones the limit.
//
// Rounds interleave the install and every anchor; each ratio ours / anchor is taken round by
// round and its median printed (below 1: the installer is faster), with the load average of the
// run. Dirty pages that a run leaves are written out, untimed, before the next one starts. The
// program's time runs from its start to its exit; its peak RSS is the child process's; the install
// thread's processor time is sampled from its scheduler statistics while it runs, and the system
// calls per file (the install thread's and the whole program's) come from one untimed run under
// strace after the rounds.
//
// --quick: a tenth of the files and bytes; --rounds=N (default 5); --only=big or --only=small. CORVANTA_BENCH_BASELINE names an
// earlier build of the installer program, timed in the same rounds: its medians and the ratio of
// ours to it are printed too. CORVANTA_BENCH_PROGRAM names the program measured as ours (the
// build's by default), so that a copy can be timed while the build changes.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "Corvanta/Archive/Tools/VrkPack.h"
#include "DemoFonts.h"
#include "DemoMedia.h"
#include "DemoPictures.h"
#include "DemoProduct.h"
#include "DemoSkins.h"
#include "Workloads.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace Pack = Corvanta::ArchiveTools::VrkPack;
using namespace BenchWorkloads;

constexpr uint32_t kSectorSize = 16384;
constexpr const char* kSourceArchive = "Bench Data.vrk";
// Where the package puts the files in dpkg's scratch root.
constexpr const char* kPackageFolder = "opt/bench";

// The file list: every file of the workload from the source archive into the install folder.
std::string FileList(const Workload& work) {
  std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<install>\n  <archive origin=\"installer\" path=\"" +
                     std::string(kSourceArchive) +
                     "\" channel=\"0\">\n    <target location=\"user\">\n      <repack_into type=\"file\" "
                     "conflict=\"replace\">\n";
  for (size_t i = 0; i < work.files.size(); ++i)
    list += "        <repack from=\"" + Pack::ArchiveName(work.files[i]) + "\" size=\"" + std::to_string(work.sizes[i]) +
            "\"/>\n";
  return list + "      </repack_into>\n    </target>\n  </archive>\n</install>\n";
}

// The product in `folder`: the demo's installer data with the workload's file list in its
// bootstrap archive (the demo's own source archives beside it go unused), and the workload packed
// as its source archive.
void MakeProduct(const std::string& root, const std::string& tree, const Workload& work, const std::string& folder) {
  const std::string productSources = root + "/product-sources";
  std::error_code error;
  fs::remove_all(productSources, error);
  fs::copy(CORVANTA_DEMO_SOURCE_DIR "/product", productSources, fs::copy_options::recursive, error);
  if (error) Die("cannot copy the demo product's sources: " + error.message());
  std::ofstream(productSources + "/InstallCD/InstallerFileList/InstallerFileList.xml", std::ios::binary | std::ios::trunc)
      << FileList(work);
  fs::remove_all(folder, error);
  fs::create_directories(folder);
  DemoTools::Product::Sources sources{productSources, CORVANTA_DEMO_SOURCE_DIR "/payload", CORVANTA_DEMO_GAME, {}};
  std::string why;
  // The pages load the tome's generated content (pictures, the font, skins, sounds and movie).
  if (!DemoTools::Pictures::Add(&sources.generated, &why) ||
      !DemoTools::Fonts::Add(CORVANTA_DEJAVU_DIR, &sources.generated, &why) ||
      !DemoTools::Skins::Add(&sources.generated, &why) || !DemoTools::Media::Add(&sources.generated, &why))
    Die(why);
  if (!DemoTools::Product::Build(sources, folder, &why)) Die(why);
  Pack::Settings settings;
  settings.sectorSize = kSectorSize;
  Pack::PackSummary summary;
  if (!Pack::PackFolder(tree, folder + "/" + kSourceArchive, settings, false, &summary, &why)) Die(why);
  fs::remove_all(productSources, error);
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) Die("failed: " + command);
}

// Everything the anchors read, made once from the tree: a tar, a zip and a package.
struct Inputs {
  std::string tree, product, tar, zip, deb;
};

Inputs MakeInputs(const std::string& root, const char* name, const Workload& work) {
  Inputs in;
  in.tree = root + "/" + name;
  in.product = root + "/" + name + "-product";
  in.tar = root + "/" + name + ".tar";
  in.zip = root + "/" + name + ".zip";
  in.deb = root + "/" + name + ".deb";
  const double start = BenchClock::Now();
  MakeProduct(root, in.tree, work, in.product);
  Shell("tar -cf '" + in.tar + "' -C '" + in.tree + "' .");
  Shell("cd '" + in.tree + "' && zip -q -r '" + in.zip + "' .");
  // The package holds the tree at kPackageFolder; gzip like the zlib of the others.
  const std::string package = root + "/package";
  Shell("mkdir -p '" + package + "/DEBIAN' '" + package + "/opt' && cp -al '" + in.tree + "' '" + package + "/" +
        kPackageFolder + "'");
  std::ofstream(package + "/DEBIAN/control") << "Package: corvanta-bench\nVersion: 1\nArchitecture: all\n"
                                                "Maintainer: Corvanta benchmarks <bench@invalid>\n"
                                                "Description: the install benchmark's files\n";
  Shell("dpkg-deb -Zgzip -z1 --root-owner-group --build '" + package + "' '" + in.deb + "' >/dev/null");
  RemoveTree(package);
  std::printf("  product, tar, zip and package made in %.0f s\n", BenchClock::Now() - start);
  return in;
}

struct ProgramRun {
  double seconds = 0;
  long peakRssKiB = 0;
  double installThreadCpu = 0;  // seconds; 0 when the thread was never seen
};

// The processor time of the process's thread named "install", in seconds; its scheduler
// statistics give nanoseconds. 0 while there is none.
double InstallThreadCpu(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = ::opendir(tasks.c_str());
  if (!folder) return 0;
  double seconds = 0;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    std::ifstream comm(task + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name != "install") continue;
    std::ifstream schedstat(task + "/schedstat");
    double ns = 0;
    if (schedstat >> ns) seconds = ns * 1e-9;
  }
  ::closedir(folder);
  return seconds;
}

// The program installs the product into the destination with folders of its own for its settings,
// logs and temporary data (kept for an update, which the registry emulation tells the earlier
// install); its output goes to a file that is shown when it fails. `prefix` runs it under another
// program (strace), untimed.
ProgramRun RunProgram(const std::string& program, const std::string& root, const std::string& product,
                      const std::string& destination, bool update, const std::vector<std::string>& prefix = {}) {
  for (const char* folder : {"home", "shared", "logs", "tmp"}) {
    if (!update) fs::remove_all(root + "/" + folder);
    fs::create_directories(root + "/" + folder);
  }
  std::vector<std::string> args = prefix;
  for (const std::string& arg : {program, "--tomes=" + product, "--destination=" + destination}) args.push_back(arg);
  std::vector<std::string> env = {"CORVANTA_HOME=" + root + "/home", "CORVANTA_SHARED_DIR=" + root + "/shared",
                                  "CORVANTA_LOG_DIR=" + root + "/logs/", "TMPDIR=" + root + "/tmp",
                                  "CORVANTA_ACCEPT_LICENCE=1", "PATH=/usr/bin:/bin"};
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string output = root + "/program-output.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  ::sync();
  const double start = BenchClock::Now();
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) Die(std::string("cannot start ") + argv[0]);
  int status = 0;
  rusage usage{};
  ProgramRun run;
  // The install thread's time is read while it lives: it ends before the process does.
  for (;;) {
    const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
    if (done == child) break;
    if (done < 0) Die("lost the installer process");
    if (prefix.empty()) run.installThreadCpu = std::max(run.installThreadCpu, InstallThreadCpu(child));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.seconds = BenchClock::Now() - start;
  run.peakRssKiB = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream in(output);
    std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
    Die(WIFEXITED(status) ? "the installer failed with exit status " + std::to_string(WEXITSTATUS(status)) +
                                " (its output is above)"
                          : "the installer was ended by signal " + std::to_string(WTERMSIG(status)));
  }
  return run;
}

// The installed files against the workload's: a run that installed less is no measurement.
void CheckInstalled(const std::string& destination, const Workload& work) {
  for (size_t i = 0; i < work.files.size(); ++i) {
    std::error_code error;
    const uint64_t size = fs::file_size(destination + "/" + work.files[i], error);
    if (error || size != work.sizes[i]) Die("the installer left " + work.files[i] + " missing or of the wrong size");
  }
}

// One anchor: the command that puts the files into `out` (fresh when `out` is empty, an update
// over what the fresh run left), its durable flush part of it where it has one.
struct Anchor {
  const char* name;
  std::string (*command)(const Inputs& in, const std::string& out);
  bool durable;
};

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::string Dpkg(const Inputs& in, const std::string& out, const char* io) {
  // A scratch root with an empty package database; the update installs the package again.
  return "mkdir -p " + Quote(out + "/var/lib/dpkg/updates") + " " + Quote(out + "/var/lib/dpkg/info") + " " +
         Quote(out + "/var/lib/dpkg/triggers") + " && touch " + Quote(out + "/var/lib/dpkg/status") + " " +
         Quote(out + "/var/lib/dpkg/available") + " && dpkg --root=" + Quote(out) +
         " --log=/dev/null --force-not-root --force-bad-path --force-script-chrootless --no-triggers " + io + " -i " +
         Quote(in.deb) + " >/dev/null";
}

const Anchor kAnchors[] = {
    {"cp -a", [](const Inputs& in, const std::string& out) { return "cp -a " + Quote(in.tree + "/.") + " " + Quote(out); },
     false},
    {"cp -a + sync -f",
     [](const Inputs& in, const std::string& out) {
       return "cp -a " + Quote(in.tree + "/.") + " " + Quote(out) + " && sync -f " + Quote(out);
     },
     true},
    {"tar -xf", [](const Inputs& in, const std::string& out) { return "tar -xf " + Quote(in.tar) + " -C " + Quote(out); },
     false},
    {"tar -xf + sync -f",
     [](const Inputs& in, const std::string& out) {
       return "tar -xf " + Quote(in.tar) + " -C " + Quote(out) + " && sync -f " + Quote(out);
     },
     true},
    {"dpkg (fsync per file)", [](const Inputs& in, const std::string& out) { return Dpkg(in, out, "--refuse-unsafe-io"); },
     true},
    {"dpkg, no fsync", [](const Inputs& in, const std::string& out) { return Dpkg(in, out, "--force-unsafe-io"); },
     false},
    {"unzip -o",
     [](const Inputs& in, const std::string& out) { return "unzip -o -q " + Quote(in.zip) + " -d " + Quote(out); },
     false},
    {"bsdtar -xf (zip)",
     [](const Inputs& in, const std::string& out) { return "bsdtar -xf " + Quote(in.zip) + " -C " + Quote(out); },
     false},
};
constexpr size_t kAnchorCount = sizeof kAnchors / sizeof kAnchors[0];

// The times of one workload, by run: [fresh, update].
struct Times {
  std::vector<double> ours[2], baseline[2], anchor[kAnchorCount][2];
  std::vector<double> oursCpu[2], baselineCpu[2];
  long peakRssKiB = 0, baselinePeakRssKiB = 0;
  std::vector<std::string> loads;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of the ratios a[i] / b[i], round by round.
double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  return Median(ratios);
}

// The goals, ours / anchor; 0 where the issue sets none.
double Goal(const char* workload, int run, const char* anchor) {
  const bool big = std::strcmp(workload, "big") == 0;
  const std::string name = anchor;
  if (big && run == 0 && name == "cp -a + sync -f") return 0.9;
  if (big && run == 0 && name == "unzip -o") return 0.30;
  if (!big && run == 0 && name == "tar -xf + sync -f") return 1.0;
  if (!big && run == 0 && name == "tar -xf") return 1.5;
  if (!big && run == 1 && name == "tar -xf") return 2.0;
  if (!big && name == "unzip -o") return 1.0;
  return 0;
}

// One round: ours fresh and as an update, the baseline the same, then each anchor fresh and over
// its own fresh files; every destination is removed, untimed, after its update.
// The program measured as ours.
const char* Ours() {
  const char* program = std::getenv("CORVANTA_BENCH_PROGRAM");
  return program && *program ? program : CORVANTA_INSTALLER;
}

void Round(const std::string& root, const Inputs& in, const Workload& work, const char* baseline, Times* times) {
  times->loads.push_back(BenchClock::LoadAverage());
  const std::string destination = root + "/out-ours";
  auto program = [&](const char* path, std::vector<double>* seconds, std::vector<double>* cpu, long* peak) {
    RemoveTree(destination);
    for (int run = 0; run < 2; ++run) {
      const ProgramRun result = RunProgram(path, root, in.product, destination, run == 1);
      CheckInstalled(destination, work);
      seconds[run].push_back(result.seconds);
      cpu[run].push_back(result.installThreadCpu);
      *peak = std::max(*peak, result.peakRssKiB);
    }
    RemoveTree(destination);
  };
  program(Ours(), times->ours, times->oursCpu, &times->peakRssKiB);
  if (baseline) program(baseline, times->baseline, times->baselineCpu, &times->baselinePeakRssKiB);
  const std::string out = root + "/out-anchor";
  for (size_t a = 0; a < kAnchorCount; ++a) {
    RemoveTree(out);
    ::mkdir(out.c_str(), 0755);
    times->anchor[a][0].push_back(Timed(kAnchors[a].command(in, out)));
    times->anchor[a][1].push_back(Timed(kAnchors[a].command(in, out)));
    RemoveTree(out);
  }
}

// System calls of one untimed fresh install under strace, one trace file per thread: the install
// thread's (the one that names itself "install") and the whole program's, per file.
void SystemCallsPerFile(const std::string& root, const Inputs& in, size_t files, double* installThread, double* all) {
  *installThread = *all = 0;
  if (!HasTool("strace")) return;
  const std::string traces = root + "/traces", destination = root + "/out-ours";
  RemoveTree(traces);
  RemoveTree(destination);
  fs::create_directories(traces);
  (void)RunProgram(Ours(), root, in.product, destination, false,
                   {"strace", "-f", "-ff", "-qq", "-o", traces + "/t"});
  size_t total = 0, install = 0;
  for (const auto& entry : fs::directory_iterator(traces)) {
    std::ifstream trace(entry.path());
    size_t calls = 0;
    bool named = false;
    for (std::string line; std::getline(trace, line);) {
      if (line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) continue;
      ++calls;
      if (line.find("PR_SET_NAME, \"install\"") != std::string::npos) named = true;
    }
    total += calls;
    if (named) install = calls;
  }
  RemoveTree(traces);
  RemoveTree(destination);
  *installThread = double(install) / double(files);
  *all = double(total) / double(files);
}

void Report(const char* name, const Workload& work, const Times& t, bool baseline, double callsInstall,
            double callsAll) {
  const double files = double(work.files.size());
  std::printf("%s: %zu files, %.0f MiB; loads at the rounds' starts: ", name, work.files.size(),
              double(work.total) / 1048576);
  for (const std::string& load : t.loads) std::printf("[%s] ", load.c_str());
  std::printf("\n");
  for (int run = 0; run < 2; ++run) {
    const double ours = Median(t.ours[run]);
    std::printf("  %s: ours %.2f s (%.0f MiB/s), install thread %.1f us per file", run ? "update" : "fresh", ours,
                double(work.total) / 1048576 / ours, Median(t.oursCpu[run]) * 1e6 / files);
    if (baseline) {
      std::printf("; baseline %.2f s", Median(t.baseline[run]));
      // An earlier build may not name its install thread.
      if (Median(t.baselineCpu[run]) > 0)
        std::printf(", install thread %.1f us per file", Median(t.baselineCpu[run]) * 1e6 / files);
      std::printf("; ours/baseline %.2f", MedianRatio(t.ours[run], t.baseline[run]));
    }
    std::printf("\n");
    for (size_t a = 0; a < kAnchorCount; ++a) {
      if (t.anchor[a][run].empty()) continue;
      const double goal = Goal(name, run, kAnchors[a].name);
      const double ratio = MedianRatio(t.ours[run], t.anchor[a][run]);
      std::printf("    %-22s %-8s %7.2f s   ours/anchor %5.2f", kAnchors[a].name,
                  kAnchors[a].durable ? "durable" : "plain", Median(t.anchor[a][run]), ratio);
      if (baseline) std::printf("   baseline/anchor %5.2f", MedianRatio(t.baseline[run], t.anchor[a][run]));
      if (goal > 0) std::printf("   (goal <= %.2f%s)", goal, ratio <= goal ? "" : ": MISSED");
      std::printf("\n");
    }
  }
  std::printf("  peak RSS %.0f MiB (goal <= 512 MiB%s)", double(t.peakRssKiB) / 1024,
              t.peakRssKiB > 512 * 1024 ? ": MISSED" : "");
  if (baseline) std::printf(", baseline %.0f MiB", double(t.baselinePeakRssKiB) / 1024);
  std::printf("\n");
  if (callsAll > 0)
    std::printf("  system calls per file (fresh, one run under strace): install thread %.1f (goal <= 15), "
                "whole program %.1f (goal <= 20)\n",
                callsInstall, callsAll);
}

void Workload1(const char* name, const std::string& root, size_t scale, Workload (*generate)(const std::string&, size_t),
               int rounds, const char* baseline) {
  const double start = BenchClock::Now();
  const Workload work = generate(root + "/" + name, scale);
  std::printf("%s: %zu files, %.0f MiB, generated in %.1f s\n", name, work.files.size(), double(work.total) / 1048576,
              BenchClock::Now() - start);
  const Inputs in = MakeInputs(root, name, work);
  Times times;
  for (int round = 0; round < rounds; ++round) {
    Round(root, in, work, baseline, &times);
    std::printf("  round %d: ours %.2f s fresh, %.2f s update (load %s)\n", round + 1, times.ours[0].back(),
                times.ours[1].back(), times.loads.back().c_str());
    std::fflush(stdout);
  }
  double callsInstall = 0, callsAll = 0;
  SystemCallsPerFile(root, in, work.files.size(), &callsInstall, &callsAll);
  Report(name, work, times, baseline != nullptr, callsInstall, callsAll);
  for (const std::string& path : {in.tree, in.product, in.tar, in.zip, in.deb}) RemoveTree(path);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each round's line as it ends
  bool quick = false;
  int rounds = 5;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr(argv[i] + 19, "install")) return 0;
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
  }
  for (const char* tool : {"zip", "unzip", "bsdtar", "dpkg", "dpkg-deb", "tar", "sync"})
    if (!HasTool(tool)) Die(std::string(tool) + " is not installed (apt-get install zip unzip libarchive-tools)");
  const char* baseline = std::getenv("CORVANTA_BENCH_BASELINE");
  if (baseline && !*baseline) baseline = nullptr;
  const size_t scale = quick ? 10 : 1;
  std::printf("install: load average %s on %ld cores, %d rounds%s; ours %s%s%s\n", BenchClock::LoadAverage().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), rounds, quick ? ", quick run: a tenth of the files and bytes" : "", Ours(),
              baseline ? ", baseline " : "", baseline ? baseline : "");
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta_bench_install_XXXXXX";
  if (!::mkdtemp(root.data())) Die("cannot make a temporary folder");
  RunFolder() = root;
  if (only.empty() || only == "big") Workload1("big", root, scale, GenerateBig, rounds, baseline);
  if (only.empty() || only == "small") Workload1("small", root, scale, GenerateSmall, rounds, baseline);
  RemoveTree(root);
  RunFolder().clear();
  return 0;
}
