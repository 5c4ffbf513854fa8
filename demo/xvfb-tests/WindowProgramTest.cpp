// The installer program in its window, on an X server of each test's own, through the tests' build
// corvanta-installer-ui: every step waits for the line of the window's trace that it causes, and
// clicks by the rectangles the trace reports. A test fails, never skips, when Xvfb cannot start.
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

namespace {

namespace fs = std::filesystem;
namespace P = DemoTools::Product;
using Corvanta::Platform::Window::Testing::XvfbServer;

const std::string kProduct = CORVANTA_DEMO_PRODUCT_DIR;
const std::string kUiProduct = CORVANTA_DEMO_UI_PRODUCT_DIR;
const std::string kSource = CORVANTA_DEMO_SOURCE_DIR;
const std::string kGame = CORVANTA_DEMO_GAME;
const std::string kInstaller = CORVANTA_INSTALLER_UI;
// A step of the program (a page, a command, an install) within this; the whole run within the next.
constexpr auto kStepLimit = std::chrono::seconds(60);
constexpr int kRunLimitSeconds = 240;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Split(const std::string& text, char separator) {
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
TracedWidget ParseWidget(const std::string& field) {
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

// A page's picture as the program wrote it: 0xFFRRGGBB words, rows top to bottom.
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
Picture ReadPicture(const std::string& path) {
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
                                    "CORVANTA_APPLICATIONS_DIR=" + (work_ / "Applications").string(),
                                    "GRAVOK_DEMO_LOG=" + (work_ / "game.log").string(),
                                    "PATH=/usr/bin:/bin",
                                    "SDL_AUDIODRIVER=dummy",
                                    "CORVANTA_ACCEPT_LICENCE=1",
                                    "CORVANTA_FRAME_CLOCK=1",
                                    "CORVANTA_SCREENSHOT_DIR=" + (work_ / "shots").string(),
                                    "CORVANTA_UI_TRACE=" + Trace().string()};
    if (!headless) env.push_back("DISPLAY=" + server_.Display());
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The next line of the trace (after those already taken) whose fields match; empty, and a
  // failure, when the program ends or the step's limit passes first. Lines skipped are taken.
  std::vector<std::string> WaitForLine(const std::function<bool(const std::vector<std::string>&)>& match,
                                       const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    for (;;) {
      const std::string text = ReadText(Trace());
      size_t end;
      while ((end = text.find('\n', read_)) != std::string::npos) {
        std::vector<std::string> fields = Split(text.substr(read_, end - read_), '\t');
        read_ = end + 1;
        if (match(fields)) return fields;
      }
      int status = 0;
      if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        ADD_FAILURE() << "the installer ended before " << what << "; it wrote:\n" << Output();
        return {};
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "no " << what << " within the limit; the trace:\n" << text << "the program wrote:\n" << Output();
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
  pid_t pid_ = -1;
  size_t read_ = 0;  // of the trace, taken
};

// The pixels inside the widget's rectangle differ between two grabs of a picture's size.
bool DiffersInside(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Picture& like,
                   const TracedWidget& widget) {
  if (a.size() != b.size() || a.size() != like.pixels.size()) return false;
  for (int32_t y = std::max(widget.top, 0); y < std::min(widget.bottom, like.height); ++y)
    for (int32_t x = std::max(widget.left, 0); x < std::min(widget.right, like.width); ++x)
      if (a[size_t(y) * size_t(like.width) + size_t(x)] != b[size_t(y) * size_t(like.width) + size_t(x)]) return true;
  return false;
}

TEST_F(WindowProgram, TheWindowHasThePagesSizeAndTitleShowsThePictureWrittenAndQuitsOnEscape) {
  Start({}, kProduct);
  EXPECT_EQ(WaitFor("choice"), (std::vector<std::string>{"choice", "window"}));
  const Picture shown = Shot("shown");
  const TracedPage page = WaitForPage("InstallerPage.xml");
  ASSERT_FALSE(page.widgets.empty());
  const unsigned long window = Window("Welcome to Gravok II Demo");
  ASSERT_NE(window, 0u);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(server_.WindowSize(window, &width, &height));
  EXPECT_EQ(width, shown.width);
  EXPECT_EQ(height, shown.height);
  EXPECT_TRUE(WaitForPixels(window, shown, [&](const std::vector<uint32_t>& grabbed) { return grabbed == shown.pixels; }))
      << "the window never showed the picture the program wrote";

  server_.Key(XK_Escape);  // the page's exit button answers Escape
  const std::vector<std::string> command = WaitFor("command");
  ASSERT_GE(command.size(), 2u);
  EXPECT_EQ(ParseWidget(command[1]).type, "exit_button");
  EXPECT_EQ(WaitForExit(), 2) << Output();  // a window closed without an install request
  EXPECT_NE(Output().find("showing the installer in a window"), std::string::npos) << Output();
}

TEST_F(WindowProgram, ACheckBoxTogglesAndAPageLinkShowsItsPage) {
  Start({}, kUiProduct);
  const TracedPage page = WaitForPage("InstallerPage.xml");
  const unsigned long window = Window("Window test");
  ASSERT_NE(window, 0u);
  const TracedWidget link = page.Find("page_link", "Next page");
  const TracedWidget box = page.Find("check_box", "Extras");
  for (const char* selected : {"1", "0"}) {
    SCOPED_TRACE(selected);
    Click(window, box);
    const std::vector<std::string> line = WaitFor("selected");
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(ParseWidget(line[1]).label, "Extras");
    EXPECT_EQ(line[2], selected);
  }

  Click(window, link);
  const std::vector<std::string> command = WaitFor("command");
  ASSERT_GE(command.size(), 2u);
  EXPECT_EQ(ParseWidget(command[1]).type, "page_link");
  EXPECT_FALSE(WaitFor("shot", "left").empty());  // the first page's last picture
  const TracedPage next = WaitForPage("InstallCompletePage.xml");
  EXPECT_EQ(next.Find("exit_button").label, "Quit");
  server_.Key(XK_Escape);
  EXPECT_EQ(WaitForExit(), 2) << Output();
}

TEST_F(WindowProgram, HoverLightsALinkAndTextTypedIntoAnEntryReachesItsSymbol) {
  Start({}, kUiProduct);
  const Picture shown = Shot("shown");
  const TracedPage page = WaitForPage("InstallerPage.xml");
  const unsigned long window = Window("Window test");
  ASSERT_NE(window, 0u);
  server_.MoveTo(window, -20, -20);  // off the page: nothing hovered
  ASSERT_TRUE(WaitForPixels(window, shown, [&](const std::vector<uint32_t>& grabbed) { return grabbed == shown.pixels; }));
  const TracedWidget link = page.Find("page_link", "Next page");
  server_.MoveTo(window, (link.left + link.right) / 2, (link.top + link.bottom) / 2);
  EXPECT_TRUE(WaitForPixels(window, shown, [&](const std::vector<uint32_t>& grabbed) {
    return DiffersInside(grabbed, shown.pixels, shown, link);
  })) << "hovering the link changed nothing";

  Click(window, page.Find("text_entry"));
  for (unsigned long key : {XK_z, XK_e, XK_d}) server_.Key(key);
  // The page keeps no command of its own for the keys: the link's click stores the entry.
  Click(window, link);
  const std::vector<std::string> symbol = WaitFor("symbol");
  ASSERT_EQ(symbol.size(), 3u);
  EXPECT_EQ(symbol[1], "PlayerName");
  EXPECT_EQ(symbol[2], "zed");
  WaitForPage("InstallCompletePage.xml");
  server_.Key(XK_Escape);
  EXPECT_EQ(WaitForExit(), 2) << Output();
}

// Ctrl-C keeps the headless rule: without an install it quits.
TEST_F(WindowProgram, CtrlCQuitsAWindowWithoutAnInstall) {
  Start({}, kProduct);
  WaitForPage("InstallerPage.xml");
  ASSERT_EQ(::kill(pid_, SIGINT), 0);
  EXPECT_EQ(WaitForExit(), 2) << Output();
  EXPECT_NE(Output().find("nothing was installed"), std::string::npos) << Output();
}

TEST_F(WindowProgram, WithoutADisplayTheProgramRunsHeadlessAndInstalls) {
  const fs::path destination = work_ / "Games" / "Gravok II Demo";
  Start({"--destination=" + destination.string()}, kProduct, true);
  EXPECT_EQ(WaitFor("choice"), (std::vector<std::string>{"choice", "headless"}));
  EXPECT_EQ(WaitForExit(), 0) << Output();
  EXPECT_EQ(ReadText(destination / "ReadMe.txt"), ReadText(kSource + "/payload/ReadMe.txt"));
  EXPECT_EQ(ReadText(Trace()), "choice\theadless\n");  // no page is shown
}

// The sheets are answered by the scripted presenters: the licence accepted, the offered folder
// taken. What the window installs is what a headless run installs.
TEST_F(WindowProgram, AClickThroughOfTheDemoInstallsIt) {
  const fs::path headless = work_ / "Headless" / "Gravok II Demo";
  Start({"--destination=" + headless.string()}, kProduct, true);
  ASSERT_EQ(WaitForExit(), 0) << Output();
  // A fresh machine again: no earlier install for the window's run to offer.
  for (const char* folder : {"home", "shared"}) {
    fs::remove_all(work_ / folder);
    fs::create_directories(work_ / folder);
  }

  Start({}, kProduct);
  const TracedPage first = WaitForPage("InstallerPage.xml");
  const unsigned long window = Window("Welcome to Gravok II Demo");
  ASSERT_NE(window, 0u);
  Click(window, first.Find("page_link", "Continue"));
  // The options: the licence and the folder sheets (the page stays), then the install.
  const TracedPage options = WaitForPage("InstallerInfo.xml");
  for (const char* type : {"show_eula", "choose_folder"}) {
    SCOPED_TRACE(type);
    Click(window, options.Find(type));
    const std::vector<std::string> command = WaitFor("command");
    ASSERT_GE(command.size(), 2u);
    EXPECT_EQ(ParseWidget(command[1]).type, type);
  }
  Click(window, options.Find("begin_install", "Install"));
  // The demo's install may end before its page's first frame is due (the install's frame
  // limiter): the completion page follows.
  const TracedPage complete = WaitForPage("InstallCompletePage.xml");
  Click(window, complete.Find("exit_button", "Quit"));
  EXPECT_EQ(WaitForExit(), 0) << Output();
  EXPECT_NE(Output().find("the install succeeded"), std::string::npos) << Output();

  const fs::path installed = work_ / "Applications" / "Gravok II Demo" / "Gravok II Demo";
  ASSERT_TRUE(fs::exists(installed / "ReadMe.txt"));
  EXPECT_EQ(ReadText(installed / "ReadMe.txt"), ReadText(kSource + "/payload/ReadMe.txt"));
  EXPECT_EQ(ReadText(installed / "Licence.txt"), ReadText(kSource + "/payload/Licence.txt"));
  EXPECT_TRUE(ReadText(installed / "Gravok II Demo") == ReadText(kGame));
  EXPECT_EQ(fs::status(installed / "Gravok II Demo").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  const std::string world = ReadText(installed / "Data" / "World.pak");
  EXPECT_TRUE(P::Bytes(world.begin(), world.end()) == P::World());
  // Every other file as the headless run made it, but the log, which records its run, the
  // uninstall record, which names its folder, and the archive, whose header records when it was
  // written.
  std::map<std::string, std::string> windowFiles, headlessFiles;
  for (auto [root, files] : {std::pair{installed, &windowFiles}, std::pair{headless, &headlessFiles}})
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (const std::string name = fs::relative(entry.path(), root).string();
          entry.is_regular_file() && entry.path().extension() != ".html" && entry.path().extension() != ".vrk" &&
          name.rfind("Uninstall/", 0) != 0)
        (*files)[name] = ReadText(entry.path());
  EXPECT_GE(windowFiles.size(), 6u);
  std::string differences;
  for (const auto& [name, bytes] : windowFiles)
    if (!headlessFiles.count(name) || headlessFiles.at(name) != bytes) differences += name + ", ";
  for (const auto& [name, bytes] : headlessFiles)
    if (!windowFiles.count(name)) differences += name + " (missing), ";
  EXPECT_EQ(differences, "");
}

}  // namespace
