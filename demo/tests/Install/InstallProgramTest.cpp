// The installer program end to end on the demo product, as a user runs it: a fresh install, an
// update over it, install folders reached through symbolic links, a cancel half-way, runs killed
// at every step of a commit, a declined licence, a disk that fills up at every write, a
// non-destructive run and a rejected option. Each run gets its own home, shared, log and temporary
// folders; the installed bytes are compared with the product's generated data.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "Corvanta/Test/RunAsNobody.h"
#include "DemoProduct.h"
#include "ProgramRuns.h"
#include "LevelUpdate.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using DemoTests::ReadText;
namespace I = Corvanta::Installer;
namespace P = DemoTools::Product;
using P::Bytes;

const std::string kProduct = CORVANTA_DEMO_PRODUCT_DIR;
const std::string kSource = CORVANTA_DEMO_SOURCE_DIR;
const std::string kInstaller = CORVANTA_INSTALLER;
const std::string kDiskFullInstaller = CORVANTA_INSTALLER_DISKFULL;
const std::string kKillInstaller = CORVANTA_INSTALLER_KILL;
const std::string kGame = CORVANTA_DEMO_GAME;
const std::string kAgent = CORVANTA_TEST_AGENT;
constexpr int kRunLimitSeconds = 240;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An archive entry of an installed archive; empty with *found false when it is missing.
Bytes ReadEntry(const fs::path& archivePath, const char* name, bool* found) {
  I::VRKArchive archive;
  *found = false;
  if (archive.Open(archivePath.c_str(), 1000, 0).level >= I::InstallerStatus::kWarning || !archive.IsOpen()) return {};
  Corvanta::Util::ByteBuffer buffer;
  Bytes bytes;
  if (I::VRKFile::ReadEntireFile(name, archive.GetHandle(), buffer).level < I::InstallerStatus::kWarning) {
    *found = true;
    bytes.assign(buffer.data(), buffer.data() + buffer.size);
  }
  (void)archive.Close();  // opened for reading
  return bytes;
}

struct ProgramRun {
  int exitStatus = -1;
  std::string output;
};

// What the tests' builds of the program write into CORVANTA_TEST_STEPS_FILE, line by line.
std::vector<std::vector<uint32_t>> ReadStepLines(const fs::path& path) {
  std::vector<std::vector<uint32_t>> lines;
  std::istringstream text(ReadText(path));
  for (std::string line; std::getline(text, line);) {
    std::istringstream numbers(line);
    lines.emplace_back();
    for (uint32_t number; numbers >> number;) lines.back().push_back(number);
  }
  return lines;
}

class InstallProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvanta-install-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
    for (const char* folder : {"home", "shared", "logs", "tmp"}) fs::create_directories(work_ / folder);
    destination_ = work_ / "Games" / "Gravok II Demo";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  // The program with the test's folders, its output in a file; killed after the limit.
  ProgramRun RunInstaller(std::vector<std::string> arguments, std::vector<std::string> environment = {},
                          const std::string& program = kInstaller) {
    const fs::path output = work_ / "output.txt";
    return WaitForInstaller(StartInstaller(std::move(arguments), std::move(environment), program, output), output);
  }

  // The program started with the test's folders, writing its output to the file; -1 when it could
  // not be started.
  pid_t StartInstaller(std::vector<std::string> arguments, std::vector<std::string> environment,
                       const std::string& program, const fs::path& output) {
    std::vector<std::string> env = {"CORVANTA_HOME=" + (work_ / "home").string(),
                                    "CORVANTA_SHARED_DIR=" + (work_ / "shared").string(),
                                    "CORVANTA_LOG_DIR=" + (work_ / "logs").string() + "/",
                                    "TMPDIR=" + (work_ / "tmp").string(),
                                    "GRAVOK_DEMO_LOG=" + (work_ / "game.log").string(),
                                    "PATH=/usr/bin:/bin"};
    bool licence = false;
    for (const std::string& entry : environment) licence |= entry.rfind("CORVANTA_ACCEPT_LICENCE=", 0) == 0;
    if (!licence) env.push_back("CORVANTA_ACCEPT_LICENCE=1");
    env.insert(env.end(), environment.begin(), environment.end());
    arguments.insert(arguments.begin(), {program, "--tomes=" + kProduct});
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) return pid;
    ADD_FAILURE() << "cannot start " << program;
    return -1;
  }

  // The end of a started program (killed after the limit) and what it wrote.
  ProgramRun WaitForInstaller(pid_t pid, const fs::path& output) {
    ProgramRun run;
    if (pid < 0) return run;
    const int exitStatus = DemoTests::WaitForExit(pid, kRunLimitSeconds);
    run.exitStatus = exitStatus;
    run.output = ReadText(output);
    // A text key the product does not define shows as "<Key>".
    const std::string undefined = DemoTests::FindMatch(run.output, "<[A-Za-z_][A-Za-z0-9_%.]*>");
    EXPECT_TRUE(undefined.empty()) << "the undefined text " << undefined << " in:\n" << run.output;
    return run;
  }

  ProgramRun Install(std::vector<std::string> arguments = {}, std::vector<std::string> environment = {},
                     const std::string& program = kInstaller) {
    arguments.insert(arguments.begin(), "--destination=" + destination_.string());
    return RunInstaller(std::move(arguments), std::move(environment), program);
  }

  // No file of the product in the install folder (folders the run may leave are allowed).
  void ExpectNothingInstalled() {
    if (!fs::exists(destination_)) return;
    for (const auto& entry : fs::recursive_directory_iterator(destination_))
      EXPECT_TRUE(entry.is_directory()) << "left " << entry.path();
  }

  // Nothing under a temporary, trash or journal name anywhere the runs wrote, and the temporary
  // data folders gone.
  void ExpectNoLeftovers() {
    for (const auto& entry : fs::recursive_directory_iterator(work_)) {
      const std::string name = entry.path().filename().string();
      for (const char* mark : {".temp", ".Temporary", ".Trash", "Journal", "CreatedObjects", ".partial",
                               "Corvanta Installer Temporary Data"})
        EXPECT_EQ(name.find(mark), std::string::npos) << "left " << entry.path();
    }
  }

  // A copy of the demo's product data with values replaced or added, for --externalproductdataxml.
  fs::path ProductDataWith(const std::map<std::string, std::string>& values) {
    std::istringstream in(ReadText(kSource + "/product/ProductData.xml"));
    std::map<std::string, std::string> missing = values;
    std::string text;
    for (std::string line; std::getline(in, line);) {
      const std::string key = line.substr(0, line.find_first_of(" \t"));
      if (const auto value = values.find(key); value != values.end()) {
        line = key + " " + value->second;
        missing.erase(key);
      }
      if (line == "</product_data>")
        for (const auto& [name, value] : missing) text += name + " " + value + "\n";
      text += line + "\n";
    }
    const fs::path path = work_ / ("ProductData" + std::to_string(++productDataCopies_) + ".xml");
    std::ofstream(path) << text;
    return path;
  }

  // The temporary data folders in the user's private temporary folder, by name.
  std::set<std::string> TempDataFolders() {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(PrivateTempFolder(), ignored))
      if (entry.is_directory() && entry.path().filename().string().rfind(I::kTempDataFolderPrefix, 0) == 0)
        names.insert(entry.path().filename().string());
    return names;
  }
  fs::path PrivateTempFolder() { return work_ / "tmp" / ("corvanta-" + std::to_string(geteuid())); }

  // The game launched on the way out, which the program does not wait for.
  bool GameLaunched() {
    for (int i = 0; i < 600 && !fs::exists(work_ / "game.log"); ++i)  // within 30 s
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ReadText(work_ / "game.log").find("Gravok II (demo) started") != std::string::npos;
  }

  // The regular files under a folder, by their path below it.
  static std::map<std::string, Bytes> TakeTree(const fs::path& root) {
    std::map<std::string, Bytes> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file()) tree[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
    return tree;
  }

  // Everything the runs keep between them: the install, the registry emulation and the settings.
  void SaveState(const fs::path& to) {
    fs::create_directories(to);
    for (const char* folder : {"home", "shared", "Games"})
      fs::copy(work_ / folder, to / folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  // As before the first run: no install, no settings.
  void ClearState() {
    for (const char* folder : {"home", "shared", "Games"}) fs::remove_all(work_ / folder);
    for (const char* folder : {"home", "shared"}) fs::create_directories(work_ / folder);
  }
  void RestoreState(const fs::path& from) {
    for (const char* folder : {"home", "shared", "Games"}) {
      fs::remove_all(work_ / folder);
      fs::copy(from / folder, work_ / folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
  }

  void ExpectFreshInstall() {
    EXPECT_EQ(ReadFile(destination_ / "ReadMe.txt"), ReadFile(kSource + "/payload/ReadMe.txt"));
    EXPECT_EQ(ReadFile(destination_ / "Licence.txt"), ReadFile(kSource + "/payload/Licence.txt"));
    EXPECT_EQ(ReadFile(destination_ / "Gravok II Demo"), ReadFile(kGame));
    EXPECT_EQ(fs::status(destination_ / "Gravok II Demo").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(ReadFile(destination_ / "Data" / "World.pak"), P::World());
    EXPECT_TRUE(fs::exists(destination_ / "Gravok II Game Data"));
    EXPECT_EQ(ReadFile(destination_ / "Crew Notes").size(), 64u);
    const Bytes wave = ReadFile(destination_ / "Audio" / "Theme.wav");
    ASSERT_EQ(wave.size(), 88244u);
    EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
    const fs::path archive = destination_ / "Data" / "Gravok.vrk";
    bool found = false;
    EXPECT_EQ(ReadEntry(archive, "Data\\Levels.txt", &found), ReadFile(kSource + "/payload/Data/Levels.txt"));
    EXPECT_TRUE(found);
    EXPECT_EQ(ReadEntry(archive, "Data\\Maps.dat", &found), P::Maps());
    EXPECT_EQ(ReadEntry(archive, "Data\\Tiles.dat", &found), P::Tiles());
    EXPECT_EQ(ReadEntry(archive, "Data\\Tutorial.dat", &found), P::Tutorial());
    EXPECT_EQ(ReadEntry(archive, "Data\\Secrets.dat", &found), P::Secrets());
    EXPECT_TRUE(found);
  }

  // The install as a run left it: every file by its bytes but the install log, which holds every
  // run's lines, and the archive, whose header records when it was written and which is compared
  // by its entries; where the shortcut leads.
  struct Installed {
    std::map<std::string, Bytes> files;
    std::vector<std::pair<std::string, Bytes>> entries;
    std::string shortcut;
    bool operator==(const Installed&) const = default;
  };
  Installed TakeInstalled() const {
    Installed install;
    if (!fs::exists(destination_)) return install;
    install.files = TakeTree(destination_);
    install.files.erase(kLogName);
    install.files.erase(kArchiveName);
    install.entries = Entries(destination_ / kArchiveName);
    std::error_code error;
    install.shortcut = fs::read_symlink(destination_ / "Play Gravok II Demo", error).string();
    return install;
  }
  // "a, b, ...": the files in which two installs differ, for a readable failure.
  static std::string Differences(const Installed& actual, const Installed& expected) {
    std::string text;
    for (const auto& [name, bytes] : actual.files)
      if (!expected.files.count(name) || expected.files.at(name) != bytes) text += name + ", ";
    for (const auto& [name, bytes] : expected.files)
      if (!actual.files.count(name)) text += name + " (missing), ";
    if (actual.entries != expected.entries) text += std::string(kArchiveName) + ", ";
    if (actual.shortcut != expected.shortcut) text += "the shortcut to " + actual.shortcut + ", ";
    return text;
  }

  // The archive's entries that the install and the update write, each with its bytes or "missing".
  static std::vector<std::pair<std::string, Bytes>> Entries(const fs::path& archive) {
    std::vector<std::pair<std::string, Bytes>> entries;
    for (const char* name : {"Data\\Levels.txt", "Data\\Maps.dat", "Data\\Tiles.dat", "Data\\Tutorial.dat", "Data\\Secrets.dat"}) {
      bool found = false;
      Bytes bytes = ReadEntry(archive, name, &found);
      entries.emplace_back(found ? "present" : "missing", std::move(bytes));
    }
    return entries;
  }

  static constexpr const char* kArchiveName = "Data/Gravok.vrk";
  static constexpr const char* kLogName = "Gravok II Demo Install Log.html";

  fs::path work_;
  fs::path destination_;
  int productDataCopies_ = 0;
};

TEST_F(InstallProgram, AFreshInstallThenAnUpdateOverIt) {
  const ProgramRun first = Install();
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  EXPECT_NE(first.output.find("The installation is complete."), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("the install succeeded"), std::string::npos) << first.output;
  ExpectFreshInstall();
  EXPECT_TRUE(GameLaunched());
  ExpectNoLeftovers();
  fs::remove(work_ / "game.log");

  // The second run finds the first through the registry emulation and patches it in place.
  const ProgramRun update = Install();
  ASSERT_EQ(update.exitStatus, 0) << update.output;
  const Bytes levels = ReadFile(kSource + "/payload/Data/Levels.txt");
  const fs::path archive = destination_ / "Data" / "Gravok.vrk";
  bool found = false;
  EXPECT_EQ(ReadEntry(archive, "Data\\Levels.txt", &found), P::LevelsUpdate(levels));
  EXPECT_EQ(ReadEntry(archive, "Data\\Maps.dat", &found), P::MapsUpdate());
  EXPECT_EQ(ReadEntry(archive, "Data\\Tiles.dat", &found), P::Tiles());
  EXPECT_EQ(ReadEntry(archive, "Data\\Secrets.dat", &found), P::Secrets());
  EXPECT_TRUE(found);
  (void)ReadEntry(archive, "Data\\Tutorial.dat", &found);
  EXPECT_FALSE(found) << "the update's delete marker should hide the tutorial";
  EXPECT_EQ(ReadFile(destination_ / "ReadMe.txt"), P::ReadMeUpdate(ReadFile(kSource + "/payload/ReadMe.txt")));
  EXPECT_FALSE(fs::exists(destination_ / "Crew Notes"));
  EXPECT_EQ(ReadFile(destination_ / "Data" / "World.pak"), P::World());  // untouched by the update
  // The uninstall data of both runs are merged: the first run's files stay listed.
  const std::string uninstall = ReadText(destination_ / "Uninstall" / "Uninstall.xml");
  EXPECT_NE(uninstall.find("World.pak"), std::string::npos) << uninstall;
  EXPECT_NE(uninstall.find("ReadMe.txt"), std::string::npos) << uninstall;
  EXPECT_TRUE(GameLaunched());
  ExpectNoLeftovers();
}

// With the progress bar in the main window (the demo's product data) the install's progress goes
// to the page, and through the page bridge still to the progress line: its percent and its status
// texts.
TEST_F(InstallProgram, AProgressBarInTheMainWindowStillShowsOnTheProgressLine) {
  const ProgramRun run =
      Install({"--externalproductdataxml=" + ProductDataWith({{"ProgressBarInMainWindow", "1"}}).string()});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("100%  "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("%  Installing "), std::string::npos) << run.output;
  ExpectFreshInstall();
}

// The options page's choices through the program, given as the install's one-time conditions:
// the soundtrack switched off and the tutorial left out leave out their files and nothing else,
// and the update over such an install still applies.
TEST_F(InstallProgram, TheOptionsPagesChoicesLeaveOutTheirFilesAndTheUpdateStillApplies) {
  const ProgramRun run = Install({"--conditions=SoundtrackHasChanged,WithoutTutorial"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_FALSE(fs::exists(destination_ / "Audio" / "Theme.wav"));
  EXPECT_EQ(ReadFile(destination_ / "Crew Notes").size(), 64u);  // the rest of the extras
  EXPECT_EQ(ReadFile(destination_ / "Data" / "World.pak"), P::World());
  const fs::path archive = destination_ / "Data" / "Gravok.vrk";
  bool found = true;
  (void)ReadEntry(archive, "Data\\Tutorial.dat", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(ReadEntry(archive, "Data\\Maps.dat", &found), P::Maps());
  EXPECT_TRUE(found);
  ExpectNoLeftovers();

  const ProgramRun update = Install();
  ASSERT_EQ(update.exitStatus, 0) << update.output;
  EXPECT_EQ(update.output.find("ERROR"), std::string::npos) << update.output;
  EXPECT_EQ(ReadFile(destination_ / "ReadMe.txt"), P::ReadMeUpdate(ReadFile(kSource + "/payload/ReadMe.txt")));
  EXPECT_EQ(ReadEntry(archive, "Data\\Maps.dat", &found), P::MapsUpdate());
  (void)ReadEntry(archive, "Data\\Tutorial.dat", &found);
  EXPECT_FALSE(found);
  ExpectNoLeftovers();
}

// The product data of the progress-sheet route that the build writes: the progress goes to the
// progress sheet, which the program without a window shows on the same line.
TEST_F(InstallProgram, TheProgressSheetsRouteShowsOnTheProgressLine) {
  const ProgramRun run =
      Install({std::string("--externalproductdataxml=") + CORVANTA_DEMO_PROGRESS_SHEET_PRODUCT_DATA});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("100%  "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("%  Installing "), std::string::npos) << run.output;
  ExpectFreshInstall();
}

// The install folder is a symbolic link to the folder the user keeps the game in: the commit works
// in that folder, its journal is written and goes, nothing is reported wrong, and the update over
// the install keeps every file.
TEST_F(InstallProgram, AnInstallFolderThatIsALinkIsInstalledAndUpdatedWhereItLeads) {
  fs::create_directories(work_ / "Games" / "Kept Elsewhere");
  fs::create_directory_symlink("Kept Elsewhere", destination_);
  const ProgramRun first = Install();
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  EXPECT_EQ(first.output.find("ERROR"), std::string::npos) << first.output;
  ExpectFreshInstall();
  ExpectNoLeftovers();

  const ProgramRun update = Install();
  ASSERT_EQ(update.exitStatus, 0) << update.output;
  EXPECT_EQ(update.output.find("ERROR"), std::string::npos) << update.output;
  EXPECT_TRUE(fs::is_symlink(destination_));
  EXPECT_EQ(ReadFile(destination_ / "ReadMe.txt"), P::ReadMeUpdate(ReadFile(kSource + "/payload/ReadMe.txt")));
  EXPECT_EQ(ReadFile(destination_ / "Data" / "World.pak"), P::World());
  EXPECT_EQ(ReadFile(destination_ / "Gravok II Demo"), ReadFile(kGame));
  EXPECT_TRUE(fs::exists(destination_ / "Uninstall" / "Uninstall.xml"));
  ExpectNoLeftovers();
}

// A folder of the install that is a link to a folder outside it: the install would write through
// it and replace the user's own file of the same name there. The run is refused, saying which
// link, before anything changes.
TEST_F(InstallProgram, AFolderOfTheInstallThatLeadsOutsideIsRefusedBeforeAnythingChanges) {
  const fs::path outside = work_ / "My Data";
  fs::create_directories(outside);
  fs::create_directories(destination_);
  std::ofstream(outside / "Gravok.vrk") << "the user's own Gravok.vrk";
  fs::create_directory_symlink(outside, destination_ / "Data");
  const ProgramRun run = Install();
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_NE(run.output.find("\"" + (destination_ / "Data").string() + "\" of the install is a symbolic link"),
            std::string::npos)
      << run.output;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(outside)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"Gravok.vrk"});
  EXPECT_EQ(ReadText(outside / "Gravok.vrk"), "the user's own Gravok.vrk");
  names.clear();
  for (const auto& entry : fs::directory_iterator(destination_)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"Data"});
  ExpectNoLeftovers();
}

// The link to the install folder is pointed elsewhere between a run killed in its commit and the
// next run: the killed run's journal belongs to the folder it worked in and stays beside it, so
// the next run into the other folder installs there without touching the first. Once that install
// is forgotten (its settings gone), a run into the first folder again brings that one to an end.
// Nothing is left under a temporary name in either.
TEST_F(InstallProgram, ALinkSwappedBetweenTwoRunsLeavesEachFolderWhole) {
  const fs::path first = work_ / "Games" / "First", second = work_ / "Games" / "Second";
  fs::create_directories(first);
  fs::create_directories(second);
  std::ofstream(second / "Notes.txt") << "the user's notes";
  fs::create_directory_symlink("First", destination_);
  const fs::path stepsFile = work_ / "steps.txt";
  ASSERT_EQ(Install({}, {"CORVANTA_TEST_STEPS_FILE=" + stepsFile.string()}, kKillInstaller).exitStatus, 0);
  const std::vector<std::vector<uint32_t>> steps = ReadStepLines(stepsFile);
  ASSERT_EQ(steps.size(), 3u);
  // A move of the commit, half-way through its moves.
  std::vector<uint32_t> commit;
  for (uint32_t step : steps[1])
    if (step >= steps[2][0]) commit.push_back(step);
  ASSERT_GE(commit.size(), 4u);
  ClearState();
  fs::create_directories(first);
  fs::create_directories(second);
  std::ofstream(second / "Notes.txt") << "the user's notes";
  fs::create_directory_symlink("First", destination_);
  const uint32_t point = commit[commit.size() / 2];
  EXPECT_EQ(Install({}, {"CORVANTA_TEST_KILL_AT=" + std::to_string(point)}, kKillInstaller).exitStatus, 128 + SIGKILL);

  fs::remove(destination_);
  fs::create_directory_symlink("Second", destination_);
  const ProgramRun intoSecond = Install();
  ASSERT_EQ(intoSecond.exitStatus, 0) << intoSecond.output;
  ExpectFreshInstall();
  EXPECT_EQ(ReadText(second / "Notes.txt"), "the user's notes");
  EXPECT_TRUE(fs::exists(work_ / "Games" / ".First.CommitJournal"));

  for (const char* folder : {"home", "shared"}) {
    fs::remove_all(work_ / folder);
    fs::create_directories(work_ / folder);
  }
  fs::remove(destination_);
  fs::create_directory_symlink("First", destination_);
  const ProgramRun intoFirst = Install();
  ASSERT_EQ(intoFirst.exitStatus, 0) << intoFirst.output;
  EXPECT_EQ(ReadFile(first / "Gravok II Demo"), ReadFile(kGame));
  EXPECT_EQ(ReadFile(first / "Data" / "World.pak"), P::World());
  EXPECT_EQ(ReadText(second / "Notes.txt"), "the user's notes");
  ExpectNoLeftovers();
}

// The install records its version, the update its own; run once more over the updated install,
// the program finds nothing to do and changes nothing but its log of the runs.
TEST_F(InstallProgram, AnUpdateOverAnUpdatedInstallChangesNothing) {
  ASSERT_EQ(Install().exitStatus, 0);
  EXPECT_EQ(ReadFile(destination_ / "Gravok II Version"), P::Version());
  const ProgramRun update = Install();
  ASSERT_EQ(update.exitStatus, 0) << update.output;
  EXPECT_EQ(ReadFile(destination_ / "Gravok II Version"), P::VersionUpdate());
  std::map<std::string, Bytes> updated = TakeTree(destination_);
  fs::remove(work_ / "game.log");

  const ProgramRun again = Install();
  EXPECT_EQ(again.exitStatus, 0) << again.output;
  EXPECT_NE(again.output.find("The installation is complete."), std::string::npos) << again.output;
  std::map<std::string, Bytes> now = TakeTree(destination_);
  const std::string log = "Gravok II Demo Install Log.html";
  updated.erase(log);
  now.erase(log);
  EXPECT_TRUE(now == updated) << "the run over the updated install changed it";
  EXPECT_TRUE(GameLaunched());
  ExpectNoLeftovers();
}

// The extras are optional: without their archive the product installs what it has. Their files are
// left out (a file of the user's where one of them goes stays as it was), the user is told, and
// neither the install log nor the uninstall data lists them.
TEST_F(InstallProgram, WithoutItsExtrasLeavesTheirFilesOutAndTheUsersFileAlone) {
  const fs::path tomes = work_ / "tomes";
  fs::create_directories(tomes);
  for (const char* name : {P::kTome, P::kDataArchive}) fs::create_symlink(fs::path(kProduct) / name, tomes / name);
  fs::create_directories(destination_);
  std::ofstream(destination_ / "Crew Notes") << "the user's own notes";
  const ProgramRun run = Install({"--tomes=" + tomes.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const fs::path theme = destination_ / "Audio" / "Theme.wav", notes = destination_ / "Crew Notes";
  for (const fs::path& file : {theme, notes})
    EXPECT_NE(run.output.find("\"" + file.string() + "\" was left out"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(theme));
  EXPECT_EQ(ReadText(notes), "the user's own notes");
  EXPECT_EQ(ReadFile(destination_ / "ReadMe.txt"), ReadFile(kSource + "/payload/ReadMe.txt"));
  EXPECT_EQ(ReadFile(destination_ / "Gravok II Demo"), ReadFile(kGame));
  ExpectNoLeftovers();

  const std::string log = ReadText(destination_ / "Gravok II Demo Install Log.html");
  EXPECT_NE(log.find("Installed the file " + (destination_ / "ReadMe.txt").string()), std::string::npos) << log;
  const std::string uninstall = ReadText(destination_ / "Uninstall" / "Uninstall.xml");
  EXPECT_NE(uninstall.find("ReadMe.txt"), std::string::npos) << uninstall;
  for (const fs::path& file : {theme, notes}) {
    EXPECT_EQ(log.find("Installed the file " + file.string()), std::string::npos) << log;
    EXPECT_EQ(uninstall.find("\"" + file.string() + "\""), std::string::npos) << uninstall;
  }
}

// One byte changed in a stored file of a source archive, in a copy of the product: the install
// fails with a message that names the file and its archive, or, for the optional extras, leaves
// the file made from it out. Damaged bytes are never installed.
TEST_F(InstallProgram, DamagedSourceDataIsNeverInstalled) {
  const struct Case {
    const char* archive;
    const char* entry;
    double at;              // where in the entry's stored bytes, as a share of their size
    const char* installed;  // inside the optional extras: the file left out; null: the install fails
  } cases[] = {
      {P::kDataArchive, "ReadMe.txt", 0.0, nullptr},                  // stored
      {P::kDataArchive, "ReadMe.txt", 1.0, nullptr},
      {P::kDataArchive, "Licence.txt", 0.9, nullptr},                 // zlib, into a plain file
      {P::kDataArchive, "Data\\Levels.txt", 0.3, nullptr},            // bzip2, into the install's archive
      {P::kDataArchive, "Data\\Maps.dat", 0.7, nullptr},              // LZMA, which checks nothing itself
      {P::kDataArchive, "Data\\Tiles.dat", 0.5, nullptr},             // zlib, copied block for block
      {P::kDataArchive, "Data\\Secrets.dat", 0.2, nullptr},           // enciphered
      {P::kDataArchive, "Data\\Secrets.dat", 0.8, nullptr},
      {P::kDataArchive, "Data\\World.pak", 0.99, nullptr},            // streamed, above the job size limit
      {P::kDataArchive, "Bin\\Gravok II Demo", 0.0, nullptr},         // the sector table
      {P::kExtrasArchive, "Audio\\Theme.ogg", 0.5, "Audio/Theme.wav"},  // stored, converted to WAV
      {P::kExtrasArchive, "Notes\\DF.Crew Notes", 0.5, "Crew Notes"},  // zlib, a data fork
      {P::kExtrasArchive, "Notes\\RF.Crew Notes", 1.0, "Crew Notes"},   // stored, its last byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    for (const char* folder : {"Games", "home", "shared"}) fs::remove_all(work_ / folder);
    for (const char* folder : {"home", "shared"}) fs::create_directories(work_ / folder);
    const fs::path tomes = work_ / "tomes";
    fs::remove_all(tomes);
    fs::create_directories(tomes);
    for (const char* name : {P::kTome, P::kDataArchive, P::kExtrasArchive})
      if (std::string(name) != c.archive) fs::create_symlink(fs::path(kProduct) / name, tomes / name);
    const fs::path damaged = tomes / c.archive;
    fs::copy_file(fs::path(kProduct) / c.archive, damaged);
    std::string error;
    ArchiveHandle archive = 0;
    ASSERT_TRUE(Corvanta::ArchiveTools::VrkPack::OpenArchive(damaged.string(), &archive, &error)) << error;
    FileEntry entry{};
    const bool found = SFileGetFileEntry(archive, c.entry, nullptr, 0, nullptr, nullptr, &entry);
    EXPECT_TRUE(SFileCloseArchive(archive));
    ASSERT_TRUE(found);
    ASSERT_NE(entry.crc32, 0u);  // the archive records the sums the install checks
    {
      std::fstream file(damaged, std::ios::binary | std::ios::in | std::ios::out);
      const uint64_t at = entry.position + std::min<uint64_t>(uint64_t(c.at * double(entry.storedSize)), entry.storedSize - 1);
      file.seekg(std::streamoff(at));
      const char byte = char(file.get() ^ 0x20);
      file.seekp(std::streamoff(at));
      file.put(byte);
      ASSERT_TRUE(file.good());
    }
    std::string shown = c.entry;
    std::replace(shown.begin(), shown.end(), '\\', '/');

    const ProgramRun run = Install({"--tomes=" + tomes.string()});
    if (!c.installed) {
      EXPECT_EQ(run.exitStatus, 1) << run.output;
      EXPECT_NE(run.output.find("\"" + shown + "\""), std::string::npos) << run.output;
      ExpectNothingInstalled();
      continue;
    }
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("\"" + (destination_ / c.installed).string() + "\" was left out"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(destination_ / c.installed));
    const std::string log = ReadText(destination_ / "Gravok II Demo Install Log.html");
    EXPECT_NE(log.find("&quot;" + shown + "&quot; is damaged"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(destination_ / "ReadMe.txt"), ReadFile(kSource + "/payload/ReadMe.txt"));
  }
}

// Ctrl-C while the update's commit moves its files into place: the program says it goes on, and
// the update ends as a whole one.
TEST_F(InstallProgram, CtrlCPastThePointOfNoReturnIsIgnored) {
  ASSERT_EQ(Install().exitStatus, 0);
  const ProgramRun update = Install({}, {"CORVANTA_TEST_INTERRUPT_AT=commit"}, kKillInstaller);
  EXPECT_EQ(update.exitStatus, 0) << update.output;
  EXPECT_NE(update.output.find("past the point of no return and goes on"), std::string::npos) << update.output;
  EXPECT_EQ(update.output.find("stopping the install"), std::string::npos) << update.output;
  EXPECT_EQ(ReadFile(destination_ / "ReadMe.txt"), P::ReadMeUpdate(ReadFile(kSource + "/payload/ReadMe.txt")));
  ExpectNoLeftovers();
}

// The update killed (SIGKILL) at points spread over its run, each time from the earlier install,
// then run again, which brings an unfinished commit to an end before anything else. The kill
// build counts the requests that change the disk; half of the points are spread over the moves
// and deletes, where the commit is, the rest over all of them. After each rerun `check` looks at
// the install, given the trees before and after a whole update.
class KilledUpdate : public InstallProgram {
 protected:
  using Tree = std::map<std::string, Bytes>;
  template <typename Check>
  void KillUpdateAndRerun(size_t count, const Check& check) {
    const ProgramRun first = Install();
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    const fs::path saved = work_ / "saved";
    SaveState(saved);
    const Tree oldTree = TakeTree(destination_);

    const fs::path stepsFile = work_ / "steps.txt";
    const ProgramRun whole = Install({}, {"CORVANTA_TEST_STEPS_FILE=" + stepsFile.string()}, kKillInstaller);
    ASSERT_EQ(whole.exitStatus, 0) << whole.output;
    const Tree newTree = TakeTree(destination_);
    std::istringstream steps(ReadText(stepsFile));
    uint32_t total = 0;
    steps >> total;
    std::vector<uint32_t> moves;
    for (uint32_t step = 0; steps >> step;) moves.push_back(step);
    ASSERT_GE(total, count);
    ASSERT_GE(moves.size(), count / 2);
    std::set<uint32_t> points;
    for (size_t i = 0; i < count / 2; ++i) points.insert(moves[(moves.size() - 1) * i / (count / 2 - 1)]);
    for (size_t i = 0; i < count - count / 2; ++i) {
      uint32_t point = uint32_t(1 + (total - 1) * i / (count - count / 2 - 1));
      while (points.count(point) && point < total) ++point;  // the next step not yet taken
      points.insert(point);
    }
    ASSERT_EQ(points.size(), count);

    for (const uint32_t point : points) {
      SCOPED_TRACE("killed before step " + std::to_string(point) + " of " + std::to_string(total));
      RestoreState(saved);
      const ProgramRun killed = Install({}, {"CORVANTA_TEST_KILL_AT=" + std::to_string(point)}, kKillInstaller);
      EXPECT_EQ(killed.exitStatus, 128 + SIGKILL) << killed.output;
      const ProgramRun rerun = Install();
      check(rerun, oldTree, newTree);
    }
  }

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  static constexpr size_t kPoints = 8;  // the sanitizers' runs are slow
#else
  static constexpr size_t kPoints = 20;
#endif
  static constexpr const char* kArchive = kArchiveName;
  static constexpr const char* kLog = kLogName;
};

// Every file of the earlier install is there in its old or its new version, never lost or
// half-written; no trash or journal name is left, nor a killed run's temporary data. The archive
// is compared by its entries (its header records when it was written), the install log apart.
TEST_F(KilledUpdate, LosesNoFileOfTheEarlierInstall) {
  std::vector<std::pair<std::string, Bytes>> oldEntries, newEntries;
  KillUpdateAndRerun(kPoints, [&](const ProgramRun& rerun, const Tree& oldTree, const Tree& newTree) {
    if (oldEntries.empty()) {
      oldEntries = Entries(work_ / "saved" / "Games" / "Gravok II Demo" / kArchive);
      const fs::path updated = work_ / "updated.vrk";
      std::ofstream(updated, std::ios::binary).write(reinterpret_cast<const char*>(newTree.at(kArchive).data()),
                                                     std::streamsize(newTree.at(kArchive).size()));
      newEntries = Entries(updated);
      ASSERT_NE(oldEntries, newEntries);
    }
    const auto entries = Entries(destination_ / kArchive);
    EXPECT_TRUE(entries == oldEntries || entries == newEntries) << "the archive's entries are neither old nor new";
    if (entries == newEntries && rerun.exitStatus == 1) {
      // The killed run's commit was complete and the rerun finished it: the install is the
      // updated one, to which the update's patches no longer apply.
      EXPECT_NE(rerun.output.find("was found in no archive"), std::string::npos) << rerun.output;
    } else {
      EXPECT_EQ(rerun.exitStatus, 0) << rerun.output;
    }
    for (const auto& [name, bytes] : oldTree) {
      if (name == kArchive || name == kLog) continue;
      const fs::path path = destination_ / name;
      const auto newer = newTree.find(name);
      if (!fs::exists(path)) {
        EXPECT_TRUE(newer == newTree.end()) << name << " is lost";
        continue;
      }
      const Bytes now = ReadFile(path);
      EXPECT_TRUE(now == bytes || (newer != newTree.end() && now == newer->second))
          << name << " is neither its old nor its new version (" << now.size() << " bytes)";
    }
    for (const auto& entry : fs::recursive_directory_iterator(work_)) {
      const std::string name = entry.path().filename().string();
      for (const char* mark : {".Trash", "Journal", "Corvanta Installer Temporary Data"})
        EXPECT_EQ(name.find(mark), std::string::npos) << "left " << entry.path();
    }
  });
}

// What a killed run had made under temporary names goes in the rerun, wherever it lies, and the
// install log keeps the earlier runs' lines whatever point the kill hit, the commit's included.
TEST_F(KilledUpdate, LeavesNoTemporaryNameAndKeepsTheInstallLog) {
  KillUpdateAndRerun(kPoints, [&](const ProgramRun&, const Tree& oldTree, const Tree&) {
    const Bytes& oldLog = oldTree.at(kLog);
    const Bytes now = ReadFile(destination_ / kLog);
    EXPECT_TRUE(now == oldLog || (now.size() > oldLog.size() && std::equal(oldLog.rbegin(), oldLog.rend(), now.rbegin())))
        << "the install log lost the earlier runs' lines (" << now.size() << " bytes)";
    ExpectNoLeftovers();
  });
}

// A fresh install killed (SIGKILL) at every step from its point of no return to its end: the
// install log written into its new file, the journal, the commit's moves, the journal's mark, the
// work after the commit (the shortcut, the registry values, the install log) and the end of the
// run. The next run brings the commit to an end and does the work the killed one left: it exits 0
// with the install that an undisturbed run makes, or, once the killed run had saved where it
// installed, with the update of that install. The steps are shared out among the cases, which
// CTest runs side by side.
class KilledInstall : public InstallProgram, public ::testing::WithParamInterface<int> {
 protected:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  static constexpr uint32_t kStride = 4;  // the sanitizers' runs are slow: every fourth step
#else
  static constexpr uint32_t kStride = 1;
#endif
 public:
  static constexpr int kShares = 3;

 protected:
  // The registry emulation names the install: the next run takes it for an earlier one.
  bool Registered() const {
    for (const auto& entry : fs::recursive_directory_iterator(work_ / "home"))
      if (entry.is_regular_file() && ReadText(entry.path()).find("InstallPath") != std::string::npos) return true;
    return false;
  }
};

TEST_P(KilledInstall, IsFinishedByTheNextRunAsAnUndisturbedRunWouldHaveIt) {
  const fs::path stepsFile = work_ / "steps.txt";
  const ProgramRun whole = Install({}, {"CORVANTA_TEST_STEPS_FILE=" + stepsFile.string()}, kKillInstaller);
  ASSERT_EQ(whole.exitStatus, 0) << whole.output;
  const Installed fresh = TakeInstalled();
  ASSERT_EQ(Install().exitStatus, 0);
  const Installed updated = TakeInstalled();
  ASSERT_NE(Differences(fresh, updated), "");
  const std::vector<std::vector<uint32_t>> steps = ReadStepLines(stepsFile);
  ASSERT_EQ(steps.size(), 3u);
  const uint32_t total = steps[0][0], first = steps[2][0];
  ASSERT_GT(first, 0u);
  // A fresh install's new folder is placed by one move: the commit's steps are its journal, that
  // move, the journal's mark and the work after it.
  ASSERT_GT(total, first + 15) << "the commit and the work after it take more steps than that";

  uint32_t points = 0, finished = 0;
  for (uint32_t point = first + uint32_t(GetParam()) * kStride; point <= total; point += kShares * kStride) {
    SCOPED_TRACE("killed before step " + std::to_string(point) + " of " + std::to_string(total));
    ClearState();
    const ProgramRun killed = Install({}, {"CORVANTA_TEST_KILL_AT=" + std::to_string(point)}, kKillInstaller);
    ASSERT_EQ(killed.exitStatus, 128 + SIGKILL) << killed.output;
    const bool registered = Registered();
    const ProgramRun rerun = Install();
    EXPECT_EQ(rerun.exitStatus, 0) << rerun.output;
    EXPECT_EQ(Differences(TakeInstalled(), registered ? updated : fresh), "");
    ExpectNoLeftovers();
    ++points;
    finished += !registered;
  }
  EXPECT_GE(points, 2u);
  EXPECT_GT(finished, 0u) << "no step before the killed run saved where it installed";
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledInstall, ::testing::Range(0, KilledInstall::kShares),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Share" + std::to_string(info.param + 1) + "Of" + std::to_string(KilledInstall::kShares);
                         });

// Ctrl-C while the run writes its files under temporary names, before the point of no return: a
// cancel, and the rollback leaves nothing.
TEST_F(InstallProgram, CtrlCBeforeThePointOfNoReturnCancelsTheRun) {
  const ProgramRun run = Install({}, {"CORVANTA_TEST_INTERRUPT_AT=execute"}, kKillInstaller);
  EXPECT_EQ(run.exitStatus, 2) << run.output;
  EXPECT_NE(run.output.find("stopping the install"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the install was stopped"), std::string::npos) << run.output;
  ExpectNothingInstalled();
  ExpectNoLeftovers();
}

// Start-up sweeps the temporary data that killed runs left, and nothing of a run that still goes:
// here the demo's installer, paused half-way, while the installer of another product starts and
// ends beside it. A folder without a lock file, as versions before the lock made, goes only when
// it has not changed for a day: its run may still be going.
TEST_F(InstallProgram, StartUpDeletesTheTemporaryDataOfEndedRunsOnly) {
  const ProgramRun killed = Install({}, {"CORVANTA_TEST_KILL_AT=3"}, kKillInstaller);
  ASSERT_EQ(killed.exitStatus, 128 + SIGKILL) << killed.output;
  const std::set<std::string> killedFolders = TempDataFolders();
  ASSERT_EQ(killedFolders.size(), 1u) << "the killed run left no temporary data";
  const std::string prefix = I::kTempDataFolderPrefix;
  const fs::path oldUnlocked = PrivateTempFolder() / (prefix + "0000old0");
  const fs::path newUnlocked = PrivateTempFolder() / (prefix + "0000new0");
  for (const fs::path& folder : {oldUnlocked, newUnlocked}) {
    fs::create_directories(folder / "Pages");
    std::ofstream(folder / "Pages" / "Main.xml") << "<page/>";
  }
  const timespec twoDaysAgo[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 2 * 86400, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, oldUnlocked.c_str(), twoDaysAgo, 0), 0);

  // The demo's run, paused once its temporary data folder holds its lock.
  pid_t running = StartInstaller({"--destination=" + destination_.string()}, {}, kInstaller, work_ / "running.txt");
  ASSERT_GT(running, 0);
  struct Reaper {
    pid_t& pid;
    ~Reaper() {  // a test that stops half-way leaves no paused installer
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      (void)waitpid(pid, nullptr, 0);
    }
  } reaper{running};
  std::set<std::string> runningFolders;
  for (int i = 0; i < 30000 && runningFolders.empty(); ++i) {
    for (const std::string& name : TempDataFolders())
      if (!killedFolders.count(name) && fs::exists(I::GetTempDataFolderLockPath(PrivateTempFolder() / name)))
        runningFolders.insert(name);
    if (runningFolders.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(kill(running, SIGSTOP), 0);
  ASSERT_EQ(runningFolders.size(), 1u) << "the running installer made no temporary data folder";
  const fs::path runningFolder = PrivateTempFolder() / *runningFolders.begin();
  const std::map<std::string, Bytes> runningData = TakeTree(runningFolder);

  // Another product (the one-instance check is per product) that ends at its licence.
  const ProgramRun other = RunInstaller(
      {"--destination=" + (work_ / "Other").string(),
       "--externalproductdataxml=" + ProductDataWith({{"ProductName", "Gravok II Other"}}).string()},
      {"CORVANTA_ACCEPT_LICENCE=0"});
  EXPECT_EQ(other.exitStatus, 2) << other.output;
  ASSERT_TRUE(fs::exists(runningFolder)) << "the running installer's data went";
  EXPECT_EQ(TakeTree(runningFolder), runningData);
  const fs::path killedFolder = PrivateTempFolder() / *killedFolders.begin();
  EXPECT_FALSE(fs::exists(killedFolder)) << "the killed run's data stayed";
  EXPECT_FALSE(fs::exists(I::GetTempDataFolderLockPath(killedFolder)));
  EXPECT_FALSE(fs::exists(oldUnlocked));
  EXPECT_TRUE(fs::exists(newUnlocked / "Pages" / "Main.xml"));

  ASSERT_EQ(kill(running, SIGCONT), 0);
  const ProgramRun resumed = WaitForInstaller(std::exchange(running, -1), work_ / "running.txt");
  EXPECT_EQ(resumed.exitStatus, 0) << resumed.output;
  ExpectFreshInstall();
  EXPECT_FALSE(fs::exists(runningFolder)) << "a run deletes its own temporary data";
  EXPECT_FALSE(fs::exists(I::GetTempDataFolderLockPath(runningFolder)));
}

// Names from the product's data that become paths stay in their folders as file-list paths do: one
// that leads outside stops the run with a clear error before anything is written, anywhere.
TEST_F(InstallProgram, ProductDataNamesThatLeadOutsideTheirFolderStopTheRun) {
  destination_ = work_ / "Games" / "a" / "b" / "Gravok II Demo";
  const struct Case {
    const char* name;
    const char* key;
    const char* value;
  } cases[] = {
      {"the install log three folders up", "LogFileName", "..\\..\\..\\Escaped Log"},
      {"the product folder beside its base folder", "AppendToInstallLocation", "..\\..\\Escaped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = Install({"--externalproductdataxml=" + ProductDataWith({{c.key, c.value}}).string()});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("leads outside the folder"), std::string::npos) << run.output;
    ExpectNothingInstalled();
    ExpectNoLeftovers();
    for (const auto& entry : fs::recursive_directory_iterator(work_))
      EXPECT_EQ(entry.path().filename().string().find("Escaped"), std::string::npos) << "wrote " << entry.path();
  }
}

// A preference file of the machine-wide root that another user planted names that user's install
// as the earlier one. It is ignored, with a message, and the run is a fresh install, as if it were
// not there; the other install is not touched.
TEST_F(InstallProgram, AnotherUsersSharedPreferenceFileIsIgnored) {
  const fs::path other = work_ / "Other" / "Gravok II Demo";
  ASSERT_EQ(Install({"--destination=" + other.string()}).exitStatus, 0);
  fs::remove_all(work_ / "home");  // this user never installed it
  fs::create_directories(work_ / "home");
  const std::map<std::string, Bytes> otherInstall = TakeTree(other);

  // The shared folder was made by the other user, who writes the machine-wide value into it.
  const fs::path shared = work_ / "shared";
  const fs::path planted = shared / "Corvanta" / "com.corvanta.Software.prefs";
  const std::string record =
      "$Local Machine\\Software\\Corvanta\\Gravok II Demo\\InstallPath\n" + (other / "Gravok II Demo").string() + "\n";
  ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0) << "the test plants another user's files: run it as root";
  ASSERT_EQ(chmod(work_.c_str(), 0711), 0);  // the other user reaches the shared folder
  const int wrote = Corvanta::Test::RunAsNobody([&] {
    std::error_code error;
    fs::create_directories(planted.parent_path(), error);
    std::ofstream(planted) << record;
    return error || ReadText(planted) != record ? 1 : 0;
  });
  ASSERT_EQ(chmod(work_.c_str(), 0700), 0);
  if (wrote == -1) GTEST_SKIP() << "needs root and the user nobody to plant another user's file";
  ASSERT_EQ(wrote, 0);

  const ProgramRun run = Install();
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("Ignoring the preference file " + planted.string()), std::string::npos) << run.output;
  ExpectFreshInstall();
  EXPECT_EQ(TakeTree(other), otherInstall);
  EXPECT_EQ(ReadText(planted), record);
}

// The registry emulation names the earlier install, and the run is asked to install into another
// folder: the update branch the file list takes would patch that install into a folder that holds
// none of it. The run fails with a clear error before anything changes, in either folder.
TEST_F(InstallProgram, AnUpdateIntoAFolderWithoutTheEarlierInstallFailsClearly) {
  const fs::path earlier = work_ / "Earlier" / "Gravok II Demo";
  ASSERT_EQ(Install({"--destination=" + earlier.string()}).exitStatus, 0);
  const std::map<std::string, Bytes> earlierInstall = TakeTree(earlier);

  const ProgramRun run = Install();
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_NE(run.output.find("Gravok II Demo is installed in " + earlier.string() + "/"), std::string::npos)
      << run.output;
  ExpectNothingInstalled();
  ExpectNoLeftovers();
  EXPECT_EQ(TakeTree(earlier), earlierInstall);
}

// A damaged read of the product's data asks for the installer's medium, in the installer's name,
// when the product names one; a medium put in that reads no better ends the run.
TEST_F(InstallProgram, TheDiscRequestNamesTheInstaller) {
  const fs::path product = work_ / "product";
  fs::copy(kProduct, product, fs::copy_options::recursive);
  const fs::path data = product / "Gravok II Data.vrk";
  std::fstream damaged(data, std::ios::in | std::ios::out | std::ios::binary);
  damaged.seekp(std::streamoff(fs::file_size(data) / 2));  // inside the big world data
  damaged.put('\xff');
  damaged.close();
  const fs::path volumes = work_ / "volumes";
  fs::create_directories(volumes);
  std::thread medium([&] {
    for (int i = 0; i < 2000 && ReadText(work_ / "output.txt").find("Please") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::create_directories(volumes / "Gravok II Disc 1");
    std::ofstream(volumes / "Gravok II Disc 1" / "Installer Tome.vrk") << "marker";
  });
  const fs::path productData =
      ProductDataWith({{"MacOS_InstallerData", "Gravok II Disc 1:Gravok II Disc 1:Installer Tome.vrk"}});
  const ProgramRun run = Install({"--tomes=" + product.string(), "--externalproductdataxml=" + productData.string()},
                                 {"CORVANTA_VOLUMES_DIR=" + volumes.string()});
  medium.join();
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_NE(run.output.find("Gravok II Demo Installer: Please "), std::string::npos) << run.output;
  ExpectNothingInstalled();
}

// Runs that end without an install: the exit status says why, and nothing of the product stays.
struct EndedRun {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  int exitStatus;
  const char* said;  // in the output
};

class InstallProgramEnds : public InstallProgram, public ::testing::WithParamInterface<EndedRun> {};

TEST_P(InstallProgramEnds, WithoutInstallingAnything) {
  const EndedRun& c = GetParam();
  const ProgramRun run = Install(c.arguments, c.environment);
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
  EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
  ExpectNothingInstalled();
  ExpectNoLeftovers();
  EXPECT_FALSE(fs::exists(work_ / "game.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, InstallProgramEnds,
    ::testing::Values(EndedRun{"CancelHalfWay", {"--cancelAt=50"}, {}, 2, "the install was stopped"},
                      EndedRun{"DeclinedLicence", {}, {"CORVANTA_ACCEPT_LICENCE=0"}, 2, "the licence was declined"},
                      EndedRun{"NonDestructive", {"--nondestructive=1"}, {}, 2, "the install was stopped"},
                      EndedRun{"RejectedOption", {"--no-such-option=1"}, {}, 1, "no-such-option"}),
    [](const ::testing::TestParamInfo<EndedRun>& info) { return std::string(info.param.name); });

// Too little free space stops the run before it writes, and nothing of the product stays.
TEST_F(InstallProgram, TooLittleFreeSpaceStopsTheRunBeforeItWrites) {
  // 2 MiB: enough for the installer's own data, far too little for the product.
  const ProgramRun run = Install({}, {"CORVANTA_TEST_FREE_SPACE=2097152"}, kDiskFullInstaller);
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_NE(run.output.find("the install failed"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("The disk for Gravok II Demo has 2.1 MB free, but needs 33.6 MB."), std::string::npos)
      << run.output;
  ExpectNothingInstalled();
  ExpectNoLeftovers();
  EXPECT_FALSE(fs::exists(work_ / "game.log"));
}

// A disk that fills up at each write of a fresh install and of an update over it: the run lets the
// first N writes through and fails every later one with ENOSPC, for every N. Up to the commit the
// run fails (exit 1) and the rollback leaves the earlier state exactly; from the commit on the
// install stands whole (exit 0), and what could not be written is said. Nothing is left under a
// temporary name, and no game is launched after a failure. The writes are shared out among the
// cases, which CTest runs side by side.
struct FillingDisk {
  const char* name;
  bool update;  // over a fresh install
  int share;
};

class InstallProgramOnAFillingDisk : public InstallProgram, public ::testing::WithParamInterface<FillingDisk> {
 public:
  static constexpr int kShares = 2;
};

TEST_P(InstallProgramOnAFillingDisk, FailsAndLeavesTheEarlierStateOrEndsWhole) {
  const FillingDisk& c = GetParam();
  const fs::path saved = work_ / "saved", stepsFile = work_ / "steps.txt";
  if (c.update) {
    ASSERT_EQ(Install().exitStatus, 0);
    SaveState(saved);
  }
  const std::map<std::string, Bytes> before = fs::exists(destination_) ? TakeTree(destination_) : std::map<std::string, Bytes>{};
  ASSERT_EQ(Install({}, {"CORVANTA_TEST_STEPS_FILE=" + stepsFile.string()}, kDiskFullInstaller).exitStatus, 0);
  const Installed whole = TakeInstalled();
  const std::vector<std::vector<uint32_t>> steps = ReadStepLines(stepsFile);
  ASSERT_EQ(steps.size(), 2u);
  const uint32_t writes = steps[0][0], beforeCommit = steps[1][0];
  ASSERT_GT(beforeCommit, 0u);
  ASSERT_LT(beforeCommit, writes);

  for (uint32_t n = uint32_t(c.share); n < writes; n += kShares) {
    SCOPED_TRACE("the disk full after " + std::to_string(n) + " of " + std::to_string(writes) + " writes");
    if (c.update)
      RestoreState(saved);
    else
      ClearState();
    fs::remove(work_ / "game.log");
    const ProgramRun run = Install({}, {"CORVANTA_TEST_DISK_FULL_AFTER=" + std::to_string(n)}, kDiskFullInstaller);
    if (n < beforeCommit) {
      EXPECT_EQ(run.exitStatus, 1) << run.output;
      // The first writes are start-up's own: the pages it extracts into the temporary data.
      const bool startUp = run.output.find("unable to start up") != std::string::npos &&
                           run.output.find("Corvanta Installer Temporary Data") != std::string::npos;
      EXPECT_TRUE(startUp || run.output.find("the install failed") != std::string::npos) << run.output;
      if (c.update) {
        EXPECT_EQ(TakeTree(destination_), before);
      } else {
        EXPECT_FALSE(fs::exists(work_ / "Games")) << "the rollback left a folder";
      }
      EXPECT_FALSE(fs::exists(work_ / "game.log"));
    } else {
      EXPECT_EQ(run.exitStatus, 0) << run.output;
      EXPECT_NE(run.output.find("could not be"), std::string::npos) << run.output;
      EXPECT_EQ(Differences(TakeInstalled(), whole), "");
    }
    ExpectNoLeftovers();
  }
}

INSTANTIATE_TEST_SUITE_P(Disks, InstallProgramOnAFillingDisk,
                         ::testing::Values(FillingDisk{"InstallShare1Of2", false, 0}, FillingDisk{"InstallShare2Of2", false, 1},
                                           FillingDisk{"UpdateShare1Of2", true, 0}, FillingDisk{"UpdateShare2Of2", true, 1}),
                         [](const ::testing::TestParamInfo<FillingDisk>& info) { return std::string(info.param.name); });

// The program driven by the demo agent, which logs what it receives, one line each.
class AgentDrivenProgram : public InstallProgram {
 protected:
  void TearDown() override {
    if (agent_ > 0) {
      kill(agent_, SIGTERM);
      (void)waitpid(agent_, nullptr, 0);
    }
    InstallProgram::TearDown();
  }
  // Starts the agent; its port, 0 when it did not say.
  int StartAgent(const std::vector<std::string>& options = {}) {
    const fs::path said = work_ / "agent.txt";
    std::vector<std::string> arguments = {kAgent, "--log=" + (work_ / "agent.log").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = posix_spawn(&agent_, kAgent.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return 0;
    for (int i = 0; i < 3000; ++i) {  // within 30 s
      int port = 0;
      if (std::sscanf(ReadText(said).c_str(), "port %d", &port) == 1) return port;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  std::vector<std::string> AgentLines() {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(work_ / "agent.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  pid_t agent_ = -1;
};

// The program's usage report, sent to a collector on loopback that a copy of the product data
// names: the statistics of each "started" announce as they came, in the order received.
class ReportingProgram : public AgentDrivenProgram {
 protected:
  void SetUp() override {
    AgentDrivenProgram::SetUp();
    Corvanta::Network::Test::KeepToLoopback();
    ASSERT_TRUE(collector_.Start());
    collector_.ServeBlob("/announce", std::string("d8:intervali1800ee"));
  }
  std::string ReportingData() {
    return "--externalproductdataxml=" + ProductDataWith({{"UsageReportURL", collector_.Url("/announce")}}).string();
  }
  std::vector<std::string> Announced() {
    std::vector<std::string> stats;
    for (const auto& request : collector_.Requests()) {
      const size_t at = request.target.find("&event=started&stats=");
      if (at != std::string::npos) stats.push_back(request.target.substr(at + 21));
    }
    return stats;
  }
  Corvanta::Network::Test::TestServer collector_;
};

// Behind the product's code, the installer's version and the locale: the status, the last stage
// reached (the licence) and the run time, in the order of their last setting. An agent that takes
// over a second to answer the closing question makes the run last long enough to count one.
TEST_F(ReportingProgram, ShutdownSendsTheStatusTheStageAndTheRunTime) {
  const int port = StartAgent({"--answer-after=1100"});
  ASSERT_GT(port, 0);
  const ProgramRun run = Install({ReportingData(), "--hiddenagentcommport=" + std::to_string(port)});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::vector<std::string> stats = Announced();
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_TRUE(DemoTests::MatchesWhole(stats[0], "app=GRVD,ver=1\\.0\\.0\\.0,lang=enUS,sta=2,stg=eula,rt=[0-9]+"))
      << stats[0];
  EXPECT_EQ(collector_.Requests().size(), 2u) << "started, then stopped";
}

// Each time the run shows the failure, its text is sent; the shutdown's announce comes last,
// without it.
TEST_F(ReportingProgram, AFailedFileListIsSentWithItsTextBeforeTheShutdown) {
  const ProgramRun run = Install({ReportingData()}, {"CORVANTA_TEST_FREE_SPACE=2097152"}, kDiskFullInstaller);
  ASSERT_EQ(run.exitStatus, 1) << run.output;
  const std::vector<std::string> stats = Announced();
  ASSERT_GE(stats.size(), 2u);
  const std::string error =
      ",sta=3,err=The%20disk%20for%20Gravok%20II%20Demo%20has%202.1%20MB%20free%2C%20but%20needs%2033.6%20MB.";
  for (size_t i = 0; i + 1 < stats.size(); ++i) EXPECT_TRUE(stats[i].ends_with(error)) << stats[i];
  EXPECT_TRUE(DemoTests::MatchesWhole(stats.back(), "app=GRVD,[^&]*,stg=eula,sta=2(,rt=[0-9]+)?")) << stats.back();
}

TEST_F(ReportingProgram, SwitchedOffItSendsNothing) {
  const ProgramRun run = Install({ReportingData()}, {"CORVANTA_NO_USAGE_REPORT=1", "CORVANTA_TEST_FREE_SPACE=2097152"},
                                 kDiskFullInstaller);
  ASSERT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_TRUE(collector_.Requests().empty());
}

// On the progress-sheet route, whose status texts reach the agent (file after file the newest of
// those that came while the main thread was busy; the page's progress text shows at most one every
// 100 ms).
TEST_F(AgentDrivenProgram, TheAgentHearsRisingProgressAndTheTextsAndAnswersTheEnd) {
  const int port = StartAgent();
  ASSERT_GT(port, 0);
  const ProgramRun run = Install({"--hiddenagentcommport=" + std::to_string(port),
                                  std::string("--externalproductdataxml=") + CORVANTA_DEMO_PROGRESS_SHEET_PRODUCT_DATA});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  ExpectFreshInstall();
  std::vector<uint32_t> progress;
  std::vector<std::string> texts;
  for (const std::string& line : AgentLines()) {
    uint32_t value = 0, total = 0;
    if (std::sscanf(line.c_str(), "progress %u %u", &value, &total) == 2) {
      EXPECT_EQ(total, 1000000u);
      progress.push_back(value);
    } else if (line.rfind("text ", 0) == 0) {
      texts.push_back(line);
    }
  }
  ASSERT_GE(progress.size(), 3u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LT(progress.front(), progress.back());
  EXPECT_EQ(progress.back(), 1000000u);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "text 0 0 100 \"\" \"Preparing to install...\"");
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
    return text.rfind("text 0 0 100 \"\" \"Installing ", 0) == 0;
  })) << texts.size() << " texts, the last " << texts.back();
  // The closing question comes once the install is done: after every progress message (the
  // completion page's text, from the main thread, may still follow it).
  const std::vector<std::string> lines = AgentLines();
  const auto ask = std::find(lines.begin(), lines.end(), "ask 0 answered yes");
  ASSERT_NE(ask, lines.end());
  EXPECT_TRUE(std::none_of(ask, lines.end(), [](const std::string& line) { return line.rfind("progress ", 0) == 0; }));
}

// The agent dies early in the install: the program notices at its next progress report, stops and
// undoes everything.
TEST_F(AgentDrivenProgram, AnAgentThatDiesStopsTheInstallAndRollsItBack) {
  const int port = StartAgent({"--die-at-progress=2"});
  ASSERT_GT(port, 0);
  const ProgramRun run = Install({"--hiddenagentcommport=" + std::to_string(port)});
  EXPECT_EQ(run.exitStatus, 2) << run.output;
  EXPECT_NE(run.output.find("the install was stopped"), std::string::npos) << run.output;
  ExpectNothingInstalled();
  ExpectNoLeftovers();
  EXPECT_FALSE(fs::exists(work_ / "game.log"));
}

TEST_F(AgentDrivenProgram, AnAgentThatCannotBeReachedLeavesTheInstallAsWithoutOne) {
  Corvanta::Network::Test::RefusingPort refusing;
  const ProgramRun run = Install({"--hiddenagentcommport=" + std::to_string(refusing.Port())});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("cannot be reached"), std::string::npos) << run.output;
  ExpectFreshInstall();
}

}  // namespace
