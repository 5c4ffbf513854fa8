// A fake application bundle around the launch helper, made in a temporary folder for each test,
// and the environment a launch reads kept under control.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Process.h"
#include "Corvanta/Test/ScopedEnvironment.h"
#include "Corvanta/Time.h"

namespace Corvanta::Process::Test {

using ScopedEnvironment = Corvanta::Test::ScopedEnvironment;

// Counts the runs of a completion callback.
struct CallbackCounter {
  std::mutex mutex;
  std::condition_variable changed;
  int runs = 0;

  static uint32_t Run(uintptr_t argument) {
    CallbackCounter* counter = reinterpret_cast<CallbackCounter*>(argument);
    std::lock_guard<std::mutex> hold(counter->mutex);
    ++counter->runs;
    counter->changed.notify_all();
    return 0;
  }
  uintptr_t Argument() { return reinterpret_cast<uintptr_t>(this); }
  // Waits up to the limit for at least `count` runs; answers the runs seen.
  int WaitFor(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> hold(mutex);
    changed.wait_for(hold, limit, [&] { return runs >= count; });
    return runs;
  }
  int Runs() {
    std::lock_guard<std::mutex> hold(mutex);
    return runs;
  }
};

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvanta-process-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = std::filesystem::canonical(pattern).string();
    bundle = root + "/Helper.app";
    executable = bundle + "/Contents/MacOS/helper";
    std::filesystem::create_directories(bundle + "/Contents/MacOS");
    std::filesystem::copy_file(CORVANTA_LAUNCH_HELPER, executable);
    std::ofstream(bundle + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleExecutable</key><string>helper</string></dict></plist>\n";
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // What can be read of the file: a process may end while its /proc files are read, and the read
  // then fails with ESRCH (which a stream would throw).
  static std::string ReadFile(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    std::fclose(file);
    return bytes;
  }

  // The arguments the helper wrote (each ended by a zero byte), or nullopt when it wrote none.
  static std::optional<std::vector<std::string>> ReadArguments(const std::string& path) {
    if (!std::filesystem::exists(path)) return std::nullopt;
    std::string bytes = ReadFile(path);
    std::vector<std::string> arguments;
    size_t begin = 0;
    for (size_t end; (end = bytes.find('\0', begin)) != std::string::npos; begin = end + 1)
      arguments.push_back(bytes.substr(begin, end - begin));
    return arguments;
  }

  static bool WaitUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // True once the process is gone and reaped (a zombie still answers kill 0).
  static bool WaitReaped(pid_t pid) {
    return WaitUntil([pid] { return kill(pid, 0) != 0 && errno == ESRCH; });
  }

  // The processes whose parent this process is, zombies included.
  static std::set<pid_t> Children() {
    std::set<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::string name = entry.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string stat = ReadFile(entry.path().string() + "/stat");
      size_t end = stat.rfind(')');
      if (end == std::string::npos) continue;
      int parent = 0;
      char state = 0;
      if (std::sscanf(stat.c_str() + end + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
        children.insert(pid_t(std::stoi(name)));
    }
    return children;
  }

  static LaunchOptions TaskOptions(std::vector<Text::String> arguments) {
    LaunchOptions options;
    options.arguments = std::move(arguments);
    options.routeFlags = kRouteTask;
    options.privilegeMode = 1;  // never asks for rights, also when the tests run as root
    return options;
  }

  std::string root, bundle, executable;
  // A launch as root for a user would start programs as that user: the tests that want that say so.
  ScopedEnvironment sudoUid{"SUDO_UID", nullptr};
  ScopedEnvironment sudoGid{"SUDO_GID", nullptr};
  ScopedEnvironment pkexecUid{"PKEXEC_UID", nullptr};
};

}  // namespace Corvanta::Process::Test
