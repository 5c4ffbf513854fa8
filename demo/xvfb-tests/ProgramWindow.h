// The installer program in its window, on an X server of the test's own, through the tests' build
// corvanta-installer-ui: the fixture of the program's window tests. Every step waits for the line of
// the window's trace that it causes, and clicks by the rectangles the trace reports.
#pragma once
#include <X11/keysym.h>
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
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Platform/Window/Test/XvfbServer.h"
#include "DemoProduct.h"

namespace Corvanta::Demo::XvfbTests {

namespace fs = std::filesystem;
namespace P = DemoTools::Product;
using Corvanta::Platform::Window::Testing::XvfbServer;

inline const std::string kProduct = CORVANTA_DEMO_PRODUCT_DIR;
inline const std::string kUiProduct = CORVANTA_DEMO_UI_PRODUCT_DIR;
inline const std::string kSource = CORVANTA_DEMO_SOURCE_DIR;
inline const std::string kGame = CORVANTA_DEMO_GAME;
inline const std::string kInstaller = CORVANTA_INSTALLER_UI;
// A step of the program (a page, a command, an install) within this; the whole run within the next.
inline constexpr auto kStepLimit = std::chrono::seconds(60);
inline constexpr int kRunLimitSeconds = 240;

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo's files that every install of it holds, as the payload and the build made them.
inline void ExpectTheDemosFiles(const fs::path& installed) {
  EXPECT_EQ(ReadText(installed / "ReadMe.txt"), ReadText(kSource + "/payload/ReadMe.txt"));
  EXPECT_EQ(ReadText(installed / "Licence.txt"), ReadText(kSource + "/payload/Licence.txt"));
  EXPECT_TRUE(ReadText(installed / "Gravok II Demo") == ReadText(kGame));
  EXPECT_EQ(fs::status(installed / "Gravok II Demo").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  const std::string world = ReadText(installed / "Data" / "World.pak");
  EXPECT_TRUE(P::Bytes(world.begin(), world.end()) == P::World());
}

inline std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// A widget of a trace line: "TYPE LEFT TOP RIGHT BOTTOM LABEL".
struct TracedWidget {
  std::string type;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::string label;
};
inline TracedWidget ParseWidget(const std::string& field) {
  TracedWidget widget;
  std::istringstream in(field);
  in >> widget.type >> widget.left >> widget.top >> widget.right >> widget.bottom;
  std::getline(in >> std::ws, widget.label);
  return widget;
}

struct TracedPage {
  std::string name;
  std::vector<TracedWidget> widgets;
  // The widget of the type (and label, when given); a failure when the page has none.
  TracedWidget Find(const std::string& type, const std::string& label = "") const {
    for (const TracedWidget& widget : widgets)
      if (widget.type == type && (label.empty() || widget.label == label)) return widget;
    ADD_FAILURE() << "no " << type << " " << label << " on " << name;
    return {};
  }
};

// A sheet of a trace line: "sheet NAME modal|modeless LEFT TOP RIGHT BOTTOM BUTTON...", where a
// BUTTON is "button LEFT TOP RIGHT BOTTOM enabled|disabled TITLE".
struct TracedSheet {
  std::string name;
  TracedWidget place;  // where the window shows it; its type is "sheet"
  struct Button {
    TracedWidget place;  // its type is "button"
    bool enabled = false;
  };
  std::vector<Button> buttons;
  // The button whose title holds the text; a failure when the sheet has none.
  Button Find(const std::string& title) const {
    for (const Button& button : buttons)
      if (button.place.label.find(title) != std::string::npos) return button;
    ADD_FAILURE() << "no button " << title << " on the sheet " << name;
    return {};
  }
};
inline TracedSheet ParseSheet(const std::vector<std::string>& fields) {
  TracedSheet sheet;
  if (fields.size() < 2) return sheet;
  sheet.name = fields[1];
  if (fields.size() > 3) sheet.place = ParseWidget("sheet " + fields[3]);
  for (size_t i = 4; i < fields.size(); ++i) {
    std::istringstream in(fields[i]);
    TracedSheet::Button button;
    std::string state;
    in >> button.place.type >> button.place.left >> button.place.top >> button.place.right >> button.place.bottom >>
        state;
    std::getline(in >> std::ws, button.place.label);
    button.enabled = state == "enabled";
    sheet.buttons.push_back(button);
  }
  return sheet;
}

// A page's picture as the program wrote it: 0xFFRRGGBB words, rows top to bottom.
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
inline Picture ReadPicture(const std::string& path) {
  Picture picture;
  Corvanta::Frontend::ImageLoader loader = Corvanta::Frontend::GetImageLoader(path.c_str());
  std::unique_ptr<Corvanta::Frontend::Image> image = loader ? loader(path.c_str()) : nullptr;
  if (!image || !image->GetPixels()) {
    ADD_FAILURE() << "cannot read " << path;
    return picture;
  }
  picture.width = image->GetSize().x;
  picture.height = image->GetSize().y;
  const uint32_t bytes = image->GetBitsPerPixel() / 8;
  const uint8_t* from = image->GetPixels();
  for (int32_t i = 0; i < picture.width * picture.height; ++i, from += bytes)
    picture.pixels.push_back(0xFF000000u | uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2]);
  return picture;
}

class WindowProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    char pattern[] = "/tmp/corvanta-window-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
    for (const char* folder : {"home", "shared", "logs", "tmp", "shots", "Applications"}) fs::create_directories(work_ / folder);
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      (void)::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  // The program on the product with the test's folders, the trace, the pictures and the frame clock;
  // on the test's display unless headless.
  void Start(std::vector<std::string> arguments, const std::string& product, bool headless = false) {
    std::vector<std::string> env = {"CORVANTA_HOME=" + (work_ / "home").string(),
                                    "CORVANTA_SHARED_DIR=" + (work_ / "shared").string(),
                                    "CORVANTA_LOG_DIR=" + (work_ / "logs").string() + "/",
                                    "TMPDIR=" + (work_ / "tmp").string(),
                                    // The offered install folder: never the machine's /opt.
                                    "CORVANTA_APPLICATIONS_DIR=" +
                                        (applications_.empty() ? work_ / "Applications" : applications_).string(),
                                    "GRAVOK_DEMO_LOG=" + (work_ / "game.log").string(),
                                    "PATH=/usr/bin:/bin",
                                    "SDL_AUDIODRIVER=dummy",
                                    "CORVANTA_FRAME_CLOCK=1",
                                    "CORVANTA_SCREENSHOT_DIR=" + (work_ / "shots").string(),
                                    "CORVANTA_UI_TRACE=" + Trace().string()};
    if (!headless) env.push_back("DISPLAY=" + server_.Display());
    env.insert(env.end(), environment_.begin(), environment_.end());
    // The sanitizers' settings (./dev asan's suppressions of the X and SDL libraries) reach it too.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    arguments.insert(arguments.begin(), {kInstaller, "--tomes=" + product});
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const fs::path output = work_ / "output.txt";
    std::error_code ignored;
    fs::remove(Trace(), ignored);  // an earlier run's
    read_ = 0;
    exitStatus_ = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = posix_spawn(&pid_, kInstaller.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << "cannot start " << kInstaller;
  }
  fs::path Trace() const { return work_ / "trace.txt"; }
  std::string Output() const { return ReadText(work_ / "output.txt"); }

  // The program's exit status (128 + the signal that ended it); killed after the limit.
  int WaitForExit() {
    if (pid_ <= 0) {
      if (exitStatus_ < 0) ADD_FAILURE() << "the installer is not running";
      return exitStatus_;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunLimitSeconds);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        (void)::waitpid(pid_, &status, 0);
        ADD_FAILURE() << "the installer did not end within " << kRunLimitSeconds << " s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return ExitStatus(status);
  }
  static int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

  // The next line of the trace (after those already taken) whose fields match; empty, and a
  // failure, when the program ends or the step's limit passes first. Lines skipped are taken.
  std::vector<std::string> WaitForLine(const std::function<bool(const std::vector<std::string>&)>& match,
                                       const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    for (;;) {
      // Whether it had ended before the trace was read: then the trace is whole.
      int status = 0;
      const bool ended = pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) == pid_;
      if (ended && pid_ > 0) {
        exitStatus_ = ExitStatus(status);
        pid_ = -1;
      }
      const std::string text = ReadText(Trace());
      size_t end;
      while ((end = text.find('\n', read_)) != std::string::npos) {
        std::vector<std::string> fields = Split(text.substr(read_, end - read_), '\t');
        read_ = end + 1;
        if (match(fields)) return fields;
      }
      if (ended) {
        ADD_FAILURE() << "the installer ended before " << what << "; it wrote:\n" << Output();
        return {};
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "no " << what << " within the limit; the trace:\n" << text << "the program wrote:\n" << Output();
        // The steps after this one fail at once, within CTest's limit.
        ::kill(pid_, SIGKILL);
        (void)::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return {};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::vector<std::string> WaitFor(const std::string& kind, const std::string& second = "") {
    return WaitForLine(
        [&](const std::vector<std::string>& fields) {
          return !fields.empty() && fields[0] == kind &&
                 (second.empty() || (fields.size() > 1 && fields[1].rfind(second, 0) == 0));
        },
        kind + " " + second);
  }
  TracedPage WaitForPage(const std::string& name) {
    TracedPage page;
    const std::vector<std::string> fields = WaitFor("page", name);
    if (fields.size() < 2) return page;
    page.name = fields[1];
    for (size_t i = 2; i < fields.size(); ++i) page.widgets.push_back(ParseWidget(fields[i]));
    return page;
  }

  // The next line of the sheet, up or changed (its buttons' states), that satisfies the test.
  TracedSheet WaitForSheet(const std::string& name,
                           const std::function<bool(const TracedSheet&)>& ready = [](const TracedSheet&) { return true; }) {
    return ParseSheet(WaitForLine(
        [&](const std::vector<std::string>& fields) {
          return fields.size() > 1 && fields[0] == "sheet" && fields[1] == name && ready(ParseSheet(fields));
        },
        "sheet " + name));
  }

  // The program's window, once it is there.
  unsigned long Window(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    unsigned long window = 0;
    while (!(window = server_.FindWindow(title)) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(window, 0u) << "no window " << title;
    return window;
  }
  std::vector<uint32_t> Grab(unsigned long window, const Picture& like) {
    return server_.Grab(window, like.width, like.height);
  }
  // Grabs until the window shows what the test expects; false when it never does.
  bool WaitForPixels(unsigned long window, const Picture& like,
                     const std::function<bool(const std::vector<uint32_t>&)>& shows) {
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    while (!shows(Grab(window, like)))
      if (std::chrono::steady_clock::now() > deadline) return false;
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
  }
  void Click(unsigned long window, const TracedWidget& widget) {
    server_.MoveTo(window, (widget.left + widget.right) / 2, (widget.top + widget.bottom) / 2);
    server_.Click(true);
    server_.Click(false);
  }
  // The picture the shot line names.
  Picture Shot(const std::string& when) {
    const std::vector<std::string> fields = WaitFor("shot", when);
    return fields.size() > 2 ? ReadPicture(fields[2]) : Picture{};
  }

  XvfbServer server_;
  fs::path work_;
  std::vector<std::string> environment_;  // the test's own, for the runs it starts
  fs::path applications_;  // the offered install folder; empty: one in the test's folder
  pid_t pid_ = -1;
  int exitStatus_ = -1;  // of a program that ended while the trace was awaited
  size_t read_ = 0;  // of the trace, taken
};

}  // namespace Corvanta::Demo::XvfbTests
