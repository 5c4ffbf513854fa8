// The installer program itself, headless, installing the repack benchmark's generated workloads
// packed as a product: the demo product's installer data in its bootstrap archive, with a file
// list that repacks every file of one source archive (zlib sectors) into the install folder.
//   big:   2,000 files, 2 GiB, against `cp -a` of the unpacked tree and `unzip -o` of a zip;
//   small: 20,000 files of 1 to 16 KiB, against `tar -xf` of an uncompressed tar.
// The program's time runs from its start to its exit (start-up, the licence, the checks, the
// install and the clean-up at exit); its peak RSS is the child process's. Ratios are ours / theirs:
// below 1 means the installer is faster. The goals are the repack benchmark's.
// --quick: a tenth of the files and bytes, for a check run of about a minute.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Comparisons.h"
#include "Corvanta/Archive/Tools/VrkPack.h"
#include "DemoProduct.h"
#include "Workloads.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace Pack = Corvanta::ArchiveTools::VrkPack;
using namespace BenchWorkloads;

constexpr uint32_t kSectorSize = 16384;
constexpr const char* kSourceArchive = "Bench Data.vrk";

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
  const DemoTools::Product::Sources sources{productSources, CORVANTA_DEMO_SOURCE_DIR "/payload", CORVANTA_DEMO_GAME};
  std::string why;
  if (!DemoTools::Product::Build(sources, folder, &why)) Die(why);
  Pack::Settings settings;
  settings.sectorSize = kSectorSize;
  Pack::PackSummary summary;
  const double start = BenchClock::Now();
  if (!Pack::PackFolder(tree, folder + "/" + kSourceArchive, settings, false, &summary, &why)) Die(why);
  std::printf("  packed as a product in %s (source archive %.0f MiB) in %.1f s\n", folder.c_str(),
              double(summary.archiveSize) / 1048576, BenchClock::Now() - start);
}

struct ProgramRun {
  double seconds = 0;
  long peakRssKiB = 0;
};

// The program installs the product into a fresh folder, with folders of its own for its settings,
// logs and temporary data; its output goes to a file that is shown when it fails.
ProgramRun RunProgram(const std::string& root, const std::string& product, const std::string& destination) {
  for (const char* folder : {"home", "shared", "logs", "tmp"}) {
    fs::remove_all(root + "/" + folder);
    fs::create_directories(root + "/" + folder);
  }
  std::vector<std::string> args = {CORVANTA_INSTALLER, "--tomes=" + product, "--destination=" + destination};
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
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) Die(std::string("cannot start ") + argv[0]);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) Die("lost the installer process");
  ProgramRun run;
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

// The install of the workload by the program, with a product packed afresh; its time.
double Measure(const char* name, const std::string& root, const std::string& tree, const Workload& work) {
  const std::string product = root + "/product", destination = root + "/out-ours";
  MakeProduct(root, tree, work, product);
  const ProgramRun run = RunProgram(root, product, destination);
  CheckInstalled(destination, work);
  RemoveTree(destination);
  RemoveTree(product);
  std::printf("%s: ours %.2f s (%.0f MiB/s), peak RSS %.0f MiB%s\n", name, run.seconds,
              double(work.total) / 1048576 / run.seconds, double(run.peakRssKiB) / 1024,
              run.peakRssKiB > 512 * 1024 ? " (goal < 512 MiB: MISSED)" : " (goal < 512 MiB)");
  return run.seconds;
}

}  // namespace

int main(int argc, char** argv) { return BenchComparisons::Run(argc, argv, "install", Measure); }
