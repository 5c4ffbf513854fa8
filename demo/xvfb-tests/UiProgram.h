// The tests' build of the installer, corvanta-installer-ui, run on the demo's product in a window on
// an X server of the test's own, with the frame clock, the pictures of the pages and the window's
// trace. A test waits for the trace's lines, never for a fixed time. A test fails, never skips, when
// Xvfb cannot start. One thread.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Platform/Window/Test/XvfbServer.h"

namespace CorvantaDemoTest {

class UiProgramTest : public ::testing::Test {
 protected:
  // A step of the program (its window, a page, a picture) within this.
  static constexpr std::chrono::seconds kStepLimit{60};

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    char pattern[] = "/tmp/corvanta-ui-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
    for (const char* folder : {"home", "shared", "logs", "tmp", "shots"}) std::filesystem::create_directories(work_ / folder);
  }
  void TearDown() override {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(work_, ignored);
  }

  // The program on the product with the test's folders, the frame clock, the pictures and the
  // trace, on the test's display; applications is the folder it offers to install into.
  void Start(std::vector<std::string> arguments, const std::string& product, const std::string& applications) {
    std::vector<std::string> env = {"CORVANTA_HOME=" + (work_ / "home").string(),
                                    "CORVANTA_SHARED_DIR=" + (work_ / "shared").string(),
                                    "CORVANTA_LOG_DIR=" + (work_ / "logs").string() + "/",
                                    "TMPDIR=" + (work_ / "tmp").string(),
                                    "CORVANTA_APPLICATIONS_DIR=" + applications,
                                    "PATH=/usr/bin:/bin",
                                    "SDL_AUDIODRIVER=dummy",
                                    "CORVANTA_FRAME_CLOCK=1",
                                    "CORVANTA_SCREENSHOT_DIR=" + (work_ / "shots").string(),
                                    "CORVANTA_UI_TRACE=" + Trace().string(),
                                    "DISPLAY=" + server_.Display()};
    // The sanitizers' settings (./dev asan's suppressions of the X and SDL libraries) reach it too.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    arguments.insert(arguments.begin(), {CORVANTA_INSTALLER_UI, "--tomes=" + product});
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    read_ = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, Output().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = posix_spawn(&pid_, CORVANTA_INSTALLER_UI, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << "cannot start " << CORVANTA_INSTALLER_UI;
  }
  // Ends the program, when it runs.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    (void)::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::filesystem::path Trace() const { return work_ / "trace.txt"; }
  std::filesystem::path Output() const { return work_ / "output.txt"; }
  static std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The fields of the trace's next line (after those already taken) of that kind whose second
  // field starts with second (any, when empty). Empty, and a failure, when the program ends or the
  // step's limit passes first; then the program is ended, so that the steps after it fail at once.
  std::vector<std::string> WaitFor(const std::string& kind, const std::string& second = "") {
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    for (;;) {
      // Whether it had ended before the trace was read: then the trace is whole.
      const bool ended = pid_ <= 0 || ::waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (ended) pid_ = -1;
      const std::string text = ReadText(Trace());
      size_t end;
      while ((end = text.find('\n', read_)) != std::string::npos) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream line(text.substr(read_, end - read_));
        while (std::getline(line, field, '\t')) fields.push_back(field);
        read_ = end + 1;
        if (!fields.empty() && fields[0] == kind &&
            (second.empty() || (fields.size() > 1 && fields[1].rfind(second, 0) == 0)))
          return fields;
      }
      const bool late = std::chrono::steady_clock::now() > deadline;
      if (ended || late) {
        ADD_FAILURE() << "no " << kind << " " << second << (ended ? ": the installer ended" : " within the limit")
                      << "; the trace:\n" << text << "the program wrote:\n" << ReadText(Output());
        Stop();
        return {};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The program's window, once it is there; 0, and a failure, when it does not come.
  unsigned long Window(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    unsigned long window = 0;
    while (!(window = server_.FindWindow(title)) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(window, 0u) << "no window " << title;
    return window;
  }

  Corvanta::Platform::Window::Testing::XvfbServer server_;
  std::filesystem::path work_;
  pid_t pid_ = -1;
  size_t read_ = 0;  // of the trace, taken
};

}  // namespace CorvantaDemoTest
