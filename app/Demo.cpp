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
#include "Corvanta/Installer/Bootstrap.h"
#include "Corvanta/Installer/Engine.h"
#include "Corvanta/Installer/Progress.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Log.h"
#include "Corvanta/Process.h"
#include "Corvanta/System.h"
#include "Corvanta/Thread.h"
#include "Corvanta/Time.h"
#include "DemoFoundation.h"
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

// The bundle's information dictionary, with the version the installer reads. Written under a
// temporary name and renamed, so a failed write leaves none or the earlier one.
bool WriteInfoPlist(const std::string& bundle) {
  static const char kInfo[] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n<dict>\n"
      "  <key>CFBundleExecutable</key>\n  <string>Gravok II Demo</string>\n"
      "  <key>CFBundleVersion</key>\n  <string>2.1</string>\n"
      "  <key>CorvantaFileVersion</key>\n  <string>2.1.0.17</string>\n"
      "</dict>\n</plist>\n";
  const std::string path = bundle + "/Contents/Info.plist";
  const std::string staged = path + ".temp-" + std::to_string(getpid());
  FILE* file = std::fopen(staged.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(kInfo, 1, sizeof kInfo - 1, file) == sizeof kInfo - 1;
  ok = std::fclose(file) == 0 && ok;
  if (!ok || std::rename(staged.c_str(), path.c_str()) != 0) {
    std::remove(staged.c_str());
    return false;
  }
  return true;
}

// The bytes of the files below the root: what the install needs on the target.
uint64_t TotalSize(const std::string& root, const std::vector<std::string>& files) {
  uint64_t total = 0;
  for (const std::string& relative : files) {
    struct stat info {};
    if (stat((root + "/" + relative).c_str(), &info) == 0) total += uint64_t(info.st_size);
  }
  return total;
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
int LaunchGame(const std::string& game, const std::string& target, std::string* bundlePath) {
  Corvanta::Installer::ProgressStack& progress = Corvanta::Installer::GetProgressStack();
  EnterStep(kLaunchStep, "Launching the game");
  struct Close {
    ~Close() { Corvanta::Installer::GetProgressStack().PopRange(); }
  } close;
  std::string& bundle = *bundlePath = target + "/Gravok II Demo.app";
  std::string executable = bundle + "/Contents/MacOS/Gravok II Demo";
  if (!Corvanta::File::EnsureParentDirectory(executable.c_str()) || !Corvanta::File::Copy(game.c_str(), executable.c_str(), false))
    return Fail("cannot put the demo game into its bundle");
  if (chmod(executable.c_str(), 0755) != 0) return Fail("cannot make the demo game executable");
  if (!WriteInfoPlist(bundle)) return Fail("cannot write the demo game's Info.plist");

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

// The installer's steps around the packing; the temporary data folder is swept at the end of
// the run whatever its result.
int Install(const Options& options, const std::string& target, const std::vector<std::string>& files) {
  InstallerRun installer(target);
  if (int rc = installer.Start(options.uiData, TotalSize(options.source, files))) return rc;
  if (int rc = ExitCode(Pack(options.source, target, files))) return rc;
  installer.Note("packed " + std::to_string(files.size()) + " files into " + kArchiveName + ", every file checked");
  if (!options.patch.empty()) {
    if (int rc = ApplyUpdate(options.source, target, options.patch)) return rc;
    installer.Note("updated Data/Levels.txt with its patch");
  }
  std::string bundle;
  if (int rc = LaunchGame(options.game, target, &bundle)) return rc;
  installer.Note("launched " + bundle);
  return installer.Finish(bundle);
}
}  // namespace

int Run(const Options& options) {
  uint64_t start = Corvanta::Time::GetElapsedMs();
  // An option the installer rejects stops it before anything is made.
  if (!ParseInstallerOptions(options.installerArguments)) return 2;
  PrintSystem();
  std::string target = options.target;
  if (!MakeTarget(&target)) return Fail("cannot create the target folder");
  // The shortcut, the registry and the log name the folder by its absolute path.
  char* absolute = realpath(target.c_str(), nullptr);
  if (!absolute) return Fail("cannot resolve the target folder");
  target = absolute;
  std::free(absolute);
  // The logs go beside the packed files rather than beside the program.
  Corvanta::System::SetBundleParentOverride(target.c_str());
  // The demo lays out its install disc (the UI data archive) in the target: the installer is
  // launched from there.
  Corvanta::Installer::SetLaunchDirectory((target + "/").c_str());
  Corvanta::Installer::SetBootstrapPath(Corvanta::Installer::PathToWindows(target + "/").c_str());
  std::printf("source   %s\ntarget   %s\n", options.source.c_str(), target.c_str());
  Corvanta::Log::Printf(0, kLog, "demo from %s into %s\n", options.source.c_str(), target.c_str());

  std::vector<std::string> files;
  if (!ListFiles(options.source, "", &files)) return Fail("cannot list the payload");
  std::sort(files.begin(), files.end());
  if (files.empty()) return Fail("the payload folder is empty");

  if (int rc = Install(options, target, files)) return rc;
  PrintLine("done     in %llu ms; log in %s/%s", (unsigned long long)(Corvanta::Time::GetElapsedMs() - start),
            target.c_str(), kLog);
  return 0;
}

}  // namespace Demo
