// The main job of `./dev demo`: real work of the subsystems built so far on the demo payload.
#include "Demo.h"
#include "WholeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Engine.h"
#include "Corvanta/Installer/Progress.h"
#include "Corvanta/Log.h"
#include "Corvanta/Process.h"
#include "Corvanta/System.h"
#include "Corvanta/Thread.h"
#include "Corvanta/Time.h"
#include "DemoPatch.h"
#include "PackJobs.h"

namespace Demo {
namespace {
constexpr const char* kLog = "Logs/Demo.log";

struct Walk {
  std::string root;
  std::string prefix;
  std::vector<std::string>* files;
  std::vector<std::string> folders;
};

uint8_t Collect(const Corvanta::File::DirEntry* entry) {
  auto* walk = static_cast<Walk*>(entry->context);
  std::string name = entry->name;
  if (name == "." || name == "..") return 1;
  std::string relative = walk->prefix.empty() ? name : walk->prefix + "/" + name;
  if (entry->isDirectory) walk->folders.push_back(relative);
  else walk->files->push_back(relative);
  return 1;
}

// Every file below root, as paths relative to it; links are not followed.
bool ListFiles(const std::string& root, const std::string& prefix, std::vector<std::string>* files) {
  Walk walk{root, prefix, files, {}};
  std::string path = prefix.empty() ? root : root + "/" + prefix;
  if (!Corvanta::File::EnumerateDirectory(path.c_str(), &walk, Collect, true)) return false;
  for (const std::string& folder : walk.folders)
    if (!ListFiles(root, folder, files)) return false;
  return true;
}

bool MakeTarget(std::string* target) {
  if (!target->empty()) return Corvanta::File::CreateDirectory(target->c_str(), true) || Corvanta::File::IsDirectory(target->c_str());
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta-demo-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return false;
  *target = buffer.data();
  return true;
}

void PrintSystem() {
  int32_t major = 0, minor = 0, patch = 0;
  char kernel[48] = "unknown";
  if (Corvanta::System::GetSystemVersion(&major, &minor, &patch))
    std::snprintf(kernel, sizeof kernel, "%d.%d.%d", major, minor, patch);
  std::printf("system   kernel %s, %u physical cores (%u logical), %.1f GiB memory\n", kernel,
              Corvanta::Thread::CpuCount(), Corvanta::System::GetLogicalCpuCount(),
              double(Corvanta::System::GetPhysicalMemory()) / double(1ull << 30));
}

int Fail(const char* what) {
  Corvanta::Error::Record* r = Corvanta::Error::GetRecords();
  std::fprintf(stderr, "demo: %s (error %u%s%s)\n", what, Corvanta::Error::GetLastError(), r ? ": " : "",
               r ? r->text : "");
  return 1;
}

// The exit status of a step: 130 after a stop, as after an interrupt.
int ExitCode(const Corvanta::Installer::InstallerStatus& status) {
  if (!Corvanta::Installer::IsError(status)) return 0;
  return status.level == Corvanta::Installer::InstallerStatus::kCancel ? 130 : 1;
}

// Puts the demo game into a bundle in the target and launches it, waiting for its end.
int LaunchGame(const std::string& game, const std::string& target) {
  Corvanta::Installer::ProgressStack& progress = Corvanta::Installer::GetProgressStack();
  EnterStep(kLaunchStep, "Launching the game");
  struct Close {
    ~Close() { Corvanta::Installer::GetProgressStack().PopRange(); }
  } close;
  std::string bundle = target + "/Gravok II Demo.app";
  std::string executable = bundle + "/Contents/MacOS/Gravok II Demo";
  if (!Corvanta::File::EnsureParentDirectory(executable.c_str()) || !Corvanta::File::Copy(game.c_str(), executable.c_str(), false))
    return Fail("cannot put the demo game into its bundle");
  if (chmod(executable.c_str(), 0755) != 0) return Fail("cannot make the demo game executable");

  Corvanta::Process::LaunchOptions options;
  options.arguments.push_back(Corvanta::Text::String("--from-installer"));
  options.wait = 1;
  options.privilegeMode = 1;  // never ask for administrator rights, also when run as root
  options.routeFlags = Corvanta::Process::kRouteTask;  // its exit status is learnt
  options.timeout = 10ull * 1000 * 1000 * 1000;
  Corvanta::Process::LaunchResult result;
  std::fflush(stdout);
  if (!Corvanta::Process::LaunchEx(bundle.c_str(), &options, &result)) return Fail("cannot launch the demo game");
  int status = result.exitStatus.load();
  progress.SetFraction(1.0f);
  PrintLine("launched %s (pid %d): exit status %d", bundle.c_str(), result.processId.load(), status);
  Corvanta::Log::Printf(0, kLog, "launched the demo game: exit status %d\n", status);
  return status == 0 ? 0 : 1;
}
}  // namespace

int Run(const Options& options) {
  uint64_t start = Corvanta::Time::GetElapsedMs();
  PrintSystem();
  std::string target = options.target;
  if (!MakeTarget(&target)) return Fail("cannot create the target folder");
  // The logs go beside the packed files rather than beside the program.
  Corvanta::System::SetBundleParentOverride(target.c_str());
  std::printf("source   %s\ntarget   %s\n", options.source.c_str(), target.c_str());
  Corvanta::Log::Printf(0, kLog, "demo from %s into %s\n", options.source.c_str(), target.c_str());

  std::vector<std::string> files;
  if (!ListFiles(options.source, "", &files)) return Fail("cannot list the payload");
  std::sort(files.begin(), files.end());
  if (files.empty()) return Fail("the payload folder is empty");

  if (int rc = ExitCode(Pack(options.source, target, files))) return rc;
  if (!options.patch.empty())
    if (int rc = ApplyUpdate(options.source, target, options.patch)) return rc;
  if (int rc = LaunchGame(options.game, target)) return rc;
  PrintLine("done     in %llu ms; log in %s/%s", (unsigned long long)(Corvanta::Time::GetElapsedMs() - start),
            target.c_str(), kLog);
  return 0;
}

}  // namespace Demo
