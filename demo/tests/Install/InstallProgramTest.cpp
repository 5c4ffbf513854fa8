// The installer program end to end on the demo product, as a user runs it: a fresh install, an
// update over it, a cancel half-way, a declined licence, a disk that fills up, a non-destructive
// run and a rejected option. Each run gets its own home, shared, log and temporary folders; the
// installed bytes are compared with the product's generated data.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Installer/Status.h"
#include "Corvanta/Installer/VRK.h"
#include "Corvanta/ByteBuffer.h"
#include "DemoProduct.h"
#include "LevelUpdate.h"
#include "VrkPack.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace I = Corvanta::Installer;
namespace P = DemoTools::Product;
using P::Bytes;

const std::string kProduct = CORVANTA_DEMO_PRODUCT_DIR;
const std::string kSource = CORVANTA_DEMO_SOURCE_DIR;
const std::string kInstaller = CORVANTA_INSTALLER;
const std::string kDiskFullInstaller = CORVANTA_INSTALLER_DISKFULL;
const std::string kKillInstaller = CORVANTA_INSTALLER_KILL;
const std::string kGame = CORVANTA_DEMO_GAME;
constexpr int kRunLimitSeconds = 240;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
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
    ProgramRun run;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << program;
      return run;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunLimitSeconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        (void)waitpid(pid, &status, 0);
        ADD_FAILURE() << "the installer did not end within " << kRunLimitSeconds << " s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = ReadText(output);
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
      for (const char* mark : {".temp", ".Temporary", ".Trash", "Journal", "Corvanta Installer Temporary Data"})
        EXPECT_EQ(name.find(mark), std::string::npos) << "left " << entry.path();
    }
  }

  // The game launched on the way out, which the program does not wait for.
  bool GameLaunched() {
    for (int i = 0; i < 100 && !fs::exists(work_ / "game.log"); ++i)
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

  fs::path work_;
  fs::path destination_;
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
    ASSERT_TRUE(DemoTools::VrkPack::OpenArchive(damaged.string(), &archive, &error)) << error;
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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  static constexpr size_t kPoints = 8;  // the sanitizers' runs are slow
#else
  static constexpr size_t kPoints = 20;
#endif
  static constexpr const char* kArchive = "Data/Gravok.vrk";
  static constexpr const char* kLog = "Gravok II Demo Install Log.html";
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

// A full disk: too little free space stops the run before it writes; a disk that fills up while it
// writes (every write from the nth on fails with ENOSPC: the product's big file, the game, the
// uninstall data) fails it, and the rollback leaves nothing.
struct FullDisk {
  const char* name;
  const char* setting;
  const char* said;
};

class InstallProgramOnAFullDisk : public InstallProgram, public ::testing::WithParamInterface<FullDisk> {};

TEST_P(InstallProgramOnAFullDisk, FailsTheRunAndLeavesNothing) {
  const FullDisk& c = GetParam();
  const ProgramRun run = Install({}, {c.setting}, kDiskFullInstaller);
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_NE(run.output.find("the install failed"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
  ExpectNothingInstalled();
  ExpectNoLeftovers();
  EXPECT_FALSE(fs::exists(work_ / "game.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Disks, InstallProgramOnAFullDisk,
    // 2 MiB: enough for the installer's own data, far too little for the product.
    ::testing::Values(FullDisk{"TooLittleFreeSpace", "CORVANTA_TEST_FREE_SPACE=2097152",
                               "The disk for Gravok II Demo has 2.1 MB free, but needs 33.6 MB."},
                      FullDisk{"FullAfterThreeWrites", "CORVANTA_TEST_DISK_FULL_AFTER=3", "could not be written"},
                      FullDisk{"FullAfterSixWrites", "CORVANTA_TEST_DISK_FULL_AFTER=6", "could not be written"},
                      FullDisk{"FullAfterFifteenWrites", "CORVANTA_TEST_DISK_FULL_AFTER=15", "could not be written"}),
    [](const ::testing::TestParamInfo<FullDisk>& info) { return std::string(info.param.name); });

}  // namespace
