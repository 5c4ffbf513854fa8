// The installer program installing the demo product from media it cannot write, as it does from a
// disc: the product folder on a read-only bind mount (made as root inside a mount namespace of the
// run's own, which ends with the run, so no mount can outlive the test), and the product's files
// owned by root while the install runs as nobody. A write-cache backup planted beside the tome is
// never applied by the installer's read of its own data. Where a case cannot be set up (not root,
// no namespaces, no user nobody), it is skipped saying why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "DemoProduct.h"
#include "ProgramRuns.h"

namespace {

namespace fs = std::filesystem;
using DemoTests::ReadText;
namespace I = Corvanta::Installer;
namespace P = DemoTools::Product;
using P::Bytes;

const std::string kProduct = CORVANTA_DEMO_PRODUCT_DIR;
const std::string kSource = CORVANTA_DEMO_SOURCE_DIR;
const std::string kInstaller = CORVANTA_INSTALLER;
const std::string kGame = CORVANTA_DEMO_GAME;
constexpr int kRunLimitSeconds = 240;

// Exit codes of the child before it becomes the installer, which exits 0, 1 or 2.
enum SetUpFailure : int {
  kNoNamespace = 90,  // unshare(CLONE_NEWNS)
  kNoPrivateMounts = 91,
  kNoBindMount = 92,
  kNoReadOnlyRemount = 93,
  kStillWritable = 94,  // the read-only mount took a write
  kNoUserSwitch = 95,
  kInstallerUnreachable = 96,  // the unprivileged user cannot run the installer where it lies
  kNoExec = 97,
};

const char* SetUpFailureText(int code) {
  switch (code) {
    case kNoNamespace: return "no mount namespace could be made (unshare)";
    case kNoPrivateMounts: return "the mounts could not be made private in the namespace";
    case kNoBindMount: return "the product folder could not be bind-mounted";
    case kNoReadOnlyRemount: return "the bind mount could not be made read-only";
    case kStillWritable: return "the read-only bind mount still takes writes";
    case kNoUserSwitch: return "the user nobody could not be switched to";
    case kInstallerUnreachable: return "the user nobody cannot run the installer where it lies";
    case kNoExec: return "the installer could not be started";
  }
  return nullptr;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below a folder with its bytes: what the media held.
std::map<std::string, Bytes> TakeTree(const fs::path& root) {
  std::map<std::string, Bytes> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    tree[fs::relative(entry.path(), root).string()] = entry.is_regular_file() ? ReadFile(entry.path()) : Bytes{};
  return tree;
}

Bytes ReadEntry(const fs::path& archivePath, const char* name) {
  I::VRKArchive archive;
  if (archive.Open(archivePath.c_str(), 1000, 0).level >= I::InstallerStatus::kWarning) return {};
  Corvanta::Util::ByteBuffer buffer;
  Bytes bytes;
  if (I::VRKFile::ReadEntireFile(name, archive.GetHandle(), buffer).level < I::InstallerStatus::kWarning)
    bytes.assign(buffer.data(), buffer.data() + buffer.size);
  (void)archive.Close();  // opened for reading
  return bytes;
}

// A write-cache backup whose digest is right and whose ranges cut the archive to nothing.
Bytes CuttingBackup() {
  Bytes backup(24, 0);
  uint8_t digest[16];
  Corvanta::Crypto::Md5Digest(digest, backup.data(), backup.size());
  backup.insert(backup.end(), digest, digest + 16);
  return backup;
}

struct Media {
  const char* name;
  bool readOnlyMount;  // the product folder bind-mounted read-only (as root)
  bool asNobody;       // the install runs as nobody; the product's files stay root's
  bool plantedBackup;  // a backup beside the tome that would cut it to nothing
};

class InstallFromMedia : public ::testing::TestWithParam<Media> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvanta-media-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
    for (const char* folder : {"home", "shared", "logs", "tmp", "Games", "media"})
      fs::create_directories(work_ / folder);
    destination_ = work_ / "Games" / "Gravok II Demo";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  // The product's files copied into a folder of their own, owned by root, that only root may write.
  fs::path CopyProduct() {
    const fs::path copy = work_ / "product";
    fs::copy(kProduct, copy, fs::copy_options::recursive);
    fs::permissions(copy, fs::perms(0755));
    for (const auto& entry : fs::recursive_directory_iterator(copy))
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
    return copy;
  }

  // The folders the run writes belong to nobody, and the way to them is open.
  bool GiveFoldersTo(uid_t uid, gid_t gid) {
    fs::permissions(work_, fs::perms(0755));
    for (const char* folder : {"home", "shared", "logs", "tmp", "Games"})
      if (::chown((work_ / folder).c_str(), uid, gid) != 0) return false;
    return true;
  }

  // Runs the installer from the media folder in a child that first sets the media up as the case
  // says; the exit status is the installer's, or a SetUpFailure code.
  int Run(const Media& media, const fs::path& tomes, std::string* output) {
    const fs::path outputPath = work_ / "output.txt";
    std::vector<std::string> env = {"CORVANTA_HOME=" + (work_ / "home").string(),
                                    "CORVANTA_SHARED_DIR=" + (work_ / "shared").string(),
                                    "CORVANTA_LOG_DIR=" + (work_ / "logs").string() + "/",
                                    "TMPDIR=" + (work_ / "tmp").string(),
                                    "GRAVOK_DEMO_LOG=" + (work_ / "game.log").string(),
                                    "CORVANTA_ACCEPT_LICENCE=1",
                                    "PATH=/usr/bin:/bin"};
    std::vector<std::string> arguments = {kInstaller, "--tomes=" + tomes.string(),
                                          "--destination=" + destination_.string()};
    std::vector<char*> argv, envp;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string mountPoint = (work_ / "media").string(), probe = mountPoint + "/probe";
    uid_t uid = 0;
    gid_t gid = 0;
    if (media.asNobody) {
      const struct passwd* nobody = ::getpwnam("nobody");
      if (!nobody) return kNoUserSwitch;
      uid = nobody->pw_uid;
      gid = nobody->pw_gid;
      if (!GiveFoldersTo(uid, gid)) return kNoUserSwitch;
    }
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return kNoExec;

    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only system calls from here on: the parent may have other threads.
      const int null = ::open("/dev/null", O_RDONLY);
      if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
          ::dup2(out, STDERR_FILENO) < 0)
        ::_exit(kNoExec);
      if (media.readOnlyMount) {
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(kNoNamespace);
        // Nothing of this namespace reaches the system's mounts, and it ends with this process.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(kNoPrivateMounts);
        if (::mount(kProduct.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0) ::_exit(kNoBindMount);
        if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
          ::_exit(kNoReadOnlyRemount);
        const int written = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (written >= 0) {
          ::close(written);
          ::unlink(probe.c_str());
        }
        if (written >= 0 || errno != EROFS) ::_exit(kStillWritable);
      }
      if (media.asNobody) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(kNoUserSwitch);
        if (::access(argv[0], X_OK) != 0) ::_exit(kInstallerUnreachable);
      }
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(kNoExec);
    }
    ::close(out);
    if (pid < 0) return kNoExec;
    const int exitStatus = DemoTests::WaitForExit(pid, kRunLimitSeconds);
    *output = ReadText(outputPath);
    return exitStatus;
  }

  void ExpectTheProductInstalled() {
    EXPECT_EQ(ReadFile(destination_ / "ReadMe.txt"), ReadFile(kSource + "/payload/ReadMe.txt"));
    EXPECT_EQ(ReadFile(destination_ / "Licence.txt"), ReadFile(kSource + "/payload/Licence.txt"));
    EXPECT_EQ(ReadFile(destination_ / "Gravok II Demo"), ReadFile(kGame));
    EXPECT_TRUE(ReadFile(destination_ / "Data" / "World.pak") == P::World());
    EXPECT_EQ(ReadFile(destination_ / "Audio" / "Theme.wav").size(), 88244u);
    const fs::path archive = destination_ / "Data" / "Gravok.vrk";
    EXPECT_EQ(ReadEntry(archive, "Data\\Levels.txt"), ReadFile(kSource + "/payload/Data/Levels.txt"));
    EXPECT_EQ(ReadEntry(archive, "Data\\Maps.dat"), P::Maps());
    EXPECT_EQ(ReadEntry(archive, "Data\\Tiles.dat"), P::Tiles());
    EXPECT_EQ(ReadEntry(archive, "Data\\Secrets.dat"), P::Secrets());
  }

  fs::path work_;
  fs::path destination_;
};

TEST_P(InstallFromMedia, InstallsWholeAndLeavesTheMediaAsItWas) {
  const Media& media = GetParam();
  if ((media.readOnlyMount || media.asNobody) && ::geteuid() != 0)
    GTEST_SKIP() << "needs root: " << (media.readOnlyMount ? "a bind mount" : "a switch to the user nobody")
                 << " cannot be made otherwise";
  const fs::path tomes = media.readOnlyMount ? work_ / "media" : CopyProduct();
  if (media.plantedBackup) {
    const Bytes planted = CuttingBackup();
    std::ofstream(tomes / "Installer Tome.vrk.writeCacheBackup", std::ios::binary)
        .write(reinterpret_cast<const char*>(planted.data()), std::streamsize(planted.size()));
  }
  const std::map<std::string, Bytes> before = TakeTree(media.readOnlyMount ? fs::path(kProduct) : tomes);

  std::string output;
  const int status = Run(media, tomes, &output);
  if (const char* why = SetUpFailureText(status)) GTEST_SKIP() << "cannot set the media up here: " << why;
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("The installation is complete."), std::string::npos) << output;
  ExpectTheProductInstalled();
  // Nothing on the media changed, nothing was added to it.
  EXPECT_TRUE(TakeTree(media.readOnlyMount ? fs::path(kProduct) : tomes) == before) << "the media changed";
}

INSTANTIATE_TEST_SUITE_P(
    Media, InstallFromMedia,
    ::testing::Values(Media{"ReadOnlyBindMount", true, false, false}, Media{"AnotherUsersFiles", false, true, false},
                      Media{"AnotherUsersFilesWithAPlantedBackup", false, true, true},
                      Media{"APlantedBackupBesideTheTome", false, false, true}),
    [](const ::testing::TestParamInfo<Media>& info) { return std::string(info.param.name); });

}  // namespace
