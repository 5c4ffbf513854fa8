// The installer program with the demo's data archive streamed from a loopback server, as a
// manifest names it: the install equals a local one, a second install into a fresh folder reuses
// the partial file, an install killed during its downloads resumes without fetching the chunks it
// saved, a byte the server flips once is repaired, and with the server down nothing is committed.
// Each run gets its own home, shared, log and temporary folders; the tomes folder lacks the data
// archive, which streams into it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "DemoProduct.h"
#include "ProgramRuns.h"

namespace {

namespace fs = std::filesystem;
using DemoTests::ReadText;
namespace P = DemoTools::Product;
namespace VrkPack = Corvanta::ArchiveTools::VrkPack;
using Corvanta::Network::Test::Fault;
using Corvanta::Network::Test::RefusingPort;
using Corvanta::Network::Test::TestServer;

const std::string kProduct = CORVANTA_DEMO_PRODUCT_DIR;
const std::string kStreamed = CORVANTA_DEMO_STREAMED_DIR;  // the v3 archive, and its parts in server/
const std::string kInstaller = CORVANTA_INSTALLER;
constexpr int kRunLimitSeconds = 240;
constexpr uint64_t kChunk = 16384;  // the partial file's chunks
constexpr int32_t kBlock = 16384, kPart = 262144;  // the server copy's layout (demo/CMakeLists.txt)

void Replace(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text->find(from, at)) != std::string::npos; at += to.size()) text->replace(at, from.size(), to);
}

// What an install holds, by path: a file's bytes (the install folder's own path as "<install>"), a
// link's target, an archive's files by name (the order of its entries follows the install's jobs).
// The install log is left out: it names times.
std::map<std::string, std::string> Installed(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(entry.path(), folder).string();
    if (relative.find("Install Log") != std::string::npos) continue;
    std::string value;
    if (entry.is_symlink()) {
      value = "link:" + fs::read_symlink(entry.path()).string();
    } else if (!entry.is_regular_file()) {
      continue;
    } else if (entry.path().extension() == ".vrk") {
      ArchiveHandle archive = 0;
      std::string error;
      std::vector<VrkPack::ListedFile> listed;
      bool complete = false;
      EXPECT_TRUE(VrkPack::OpenArchive(entry.path().string(), &archive, &error)) << error;
      EXPECT_TRUE(VrkPack::ListFiles(archive, &listed, &complete, &error)) << error;
      std::map<std::string, std::string> members;
      for (const VrkPack::ListedFile& file : listed) {
        std::string& bytes = members[file.name];
        VrkPack::FileCheck check;
        EXPECT_TRUE(VrkPack::ReadBack(
            archive, file.name, [&](const uint8_t* data, size_t size) { return bytes.append((const char*)data, size), true; },
            &check, &error))
            << error;
      }
      (void)SFileCloseArchive(archive);  // read only
      for (const auto& [name, bytes] : members) value += name + "\n" + std::to_string(bytes.size()) + "\n" + bytes;
    } else {
      value = ReadText(entry.path());
    }
    Replace(&value, folder.string(), "<install>");
    files[relative] = std::move(value);
  }
  return files;
}

// The chunks whose bits stand saved in a ptv3 partial file (read from its end: its data, then
// the bits, then the 24-byte footer); none when its footer is not whole.
std::set<uint64_t> SavedChunks(const fs::path& path) {
  std::set<uint64_t> chunks;
  std::ifstream in(path, std::ios::binary);
  std::error_code failed;
  const uint64_t fileSize = fs::file_size(path, failed);
  if (!in || failed || fileSize < 24) return chunks;
  char footer[24];
  if (!in.seekg(std::streamoff(fileSize - 24)).read(footer, 24) || std::memcmp(footer, "ptv3", 4) != 0) return chunks;
  const uint64_t size = Corvanta::ByteOrder::LoadLe64(footer + 12);
  const uint64_t count = (size + kChunk - 1) / kChunk;
  if (size > fileSize || (count + 7) / 8 + 24 > fileSize - size) return chunks;
  std::string bits((count + 7) / 8, '\0');
  if (!in.seekg(std::streamoff(size)).read(bits.data(), std::streamsize(bits.size()))) return chunks;
  for (uint64_t i = 0; i < count; ++i)
    if ((uint8_t(bits[i / 8]) >> (i % 8)) & 1) chunks.insert(i);
  return chunks;
}

struct ProgramRun {
  int exitStatus = -1;
  std::string output;
};

class StreamedInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Corvanta::Network::Test::KeepToLoopback();
    // The local install that every streamed one must equal.
    char pattern[] = "/tmp/corvanta-streamed-reference-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    referenceWork_ = pattern;
    const fs::path folder = referenceWork_ / "Games" / "Gravok II Demo";
    const ProgramRun run = Run(referenceWork_ / "state", kProduct, folder, {});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    reference_ = new std::map<std::string, std::string>(Installed(folder));
  }
  static void TearDownTestSuite() {
    delete reference_;
    reference_ = nullptr;
    std::error_code ignored;
    fs::remove_all(referenceWork_, ignored);
  }

  void SetUp() override {
    ASSERT_NE(reference_, nullptr);
    char pattern[] = "/tmp/corvanta-streamed-install-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
    tomes_ = work_ / "tomes";
    fs::create_directories(tomes_);
    fs::permissions(tomes_, fs::perms::owner_all);  // the streaming folder: ours alone
    for (const char* archive : {P::kTome, P::kExtrasArchive, P::kUpdateArchive})
      fs::copy_file(fs::path(kProduct) / archive, tomes_ / archive);
    server_.ServeFolder("/plain", kStreamed);
    server_.ServeFolder("/parts", kStreamed + "/server");
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override {
    server_.Stop();
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  // A manifest naming the data archive on the server at the location, plain or in parts.
  fs::path WriteManifest(const std::string& location, bool parts) {
    std::string text = "server=loopback\r\n\tlocation=" + location + "/\r\nfile=" + P::kDataArchive +
                       "\r\n\tsize=" + std::to_string(fs::file_size(fs::path(kStreamed) / P::kDataArchive)) +
                       "\r\n\tfileversion=1\r\n";
    if (parts) text += "\tblocksize=" + std::to_string(kBlock) + "\r\n\tpartsize=" + std::to_string(kPart) + "\r\n";
    const fs::path path = work_ / (parts ? "parts.manifest" : "plain.manifest");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path Destination(const char* state) const { return work_ / state / "Games" / "Gravok II Demo"; }
  ProgramRun Install(const char* state, const fs::path& manifest) {
    return Run(work_ / state, tomes_, Destination(state), {"CORVANTA_STREAMING_MANIFEST=" + manifest.string()});
  }
  pid_t StartInstall(const char* state, const fs::path& manifest) {
    return Start(work_ / state, tomes_, Destination(state), {"CORVANTA_STREAMING_MANIFEST=" + manifest.string()});
  }
  void ExpectEqualsTheLocalInstall(const char* state) {
    const std::map<std::string, std::string> installed = Installed(Destination(state));
    for (const auto& [path, value] : *reference_) {
      auto found = installed.find(path);
      if (found == installed.end()) ADD_FAILURE() << path << " is missing";
      else EXPECT_TRUE(found->second == value) << path << " differs from the local install's";
    }
    EXPECT_EQ(installed.size(), reference_->size());
  }
  size_t DataRequests() const {
    size_t n = 0;
    for (const auto& request : server_.Requests()) n += request.path.find(P::kDataArchive) != std::string::npos;
    return n;
  }

  // The program with folders of its own below state, its output in a file.
  static pid_t Start(const fs::path& state, const fs::path& tomes, const fs::path& destination,
                     const std::vector<std::string>& more) {
    for (const char* folder : {"home", "shared", "logs", "tmp"}) fs::create_directories(state / folder);
    std::vector<std::string> env = {"CORVANTA_HOME=" + (state / "home").string(),
                                    "CORVANTA_SHARED_DIR=" + (state / "shared").string(),
                                    "CORVANTA_LOG_DIR=" + (state / "logs").string() + "/",
                                    "TMPDIR=" + (state / "tmp").string(),
                                    "GRAVOK_DEMO_LOG=" + (state / "game.log").string(),
                                    "CORVANTA_ACCEPT_LICENCE=1",
                                    "PATH=/usr/bin:/bin"};
    env.insert(env.end(), more.begin(), more.end());
    std::vector<std::string> arguments = {kInstaller, "--tomes=" + tomes.string(),
                                          "--destination=" + destination.string()};
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string output = (state / "output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, kInstaller.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) return pid;
    ADD_FAILURE() << "cannot start " << kInstaller;
    return -1;
  }
  static ProgramRun Wait(pid_t pid, const fs::path& state) {
    ProgramRun run;
    if (pid < 0) return run;
    const int exitStatus = DemoTests::WaitForExit(pid, kRunLimitSeconds);
    run.exitStatus = exitStatus;
    run.output = ReadText(state / "output.txt");
    return run;
  }
  static ProgramRun Run(const fs::path& state, const fs::path& tomes, const fs::path& destination,
                        const std::vector<std::string>& more) {
    return Wait(Start(state, tomes, destination, more), state);
  }

  static inline fs::path referenceWork_;
  static inline std::map<std::string, std::string>* reference_ = nullptr;
  fs::path work_, tomes_;
  TestServer server_;
};

TEST_F(StreamedInstall, EqualsALocalInstallAndASecondOneFetchesNothing) {
  const fs::path manifest = WriteManifest(server_.Url("/parts"), true);
  const ProgramRun first = Install("first", manifest);
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  ExpectEqualsTheLocalInstall("first");
  EXPECT_GT(DataRequests(), 0u);

  // Another user's install on the same machine: the partial file holds every byte it reads.
  const size_t before = DataRequests();
  const ProgramRun second = Install("second", manifest);
  ASSERT_EQ(second.exitStatus, 0) << second.output;
  ExpectEqualsTheLocalInstall("second");
  EXPECT_EQ(DataRequests(), before);
}

// The partial file saves its bits every 28 s while chunks come in (and when it closes): each
// install is killed one and three requests after its first save, while the slow server still
// has chunks to send. The next run finishes the install without asking for a chunk whose bit was
// saved; each case waits for the first save in real time.
class KilledStreamedInstall : public StreamedInstall, public ::testing::WithParamInterface<size_t> {};

TEST_P(KilledStreamedInstall, ResumesWithoutFetchingTheSavedChunks) {
  const fs::path manifest = WriteManifest(server_.Url("/parts"), true);
  Fault slow;
  slow.answerDelayMs = 1200;
  for (int32_t part = 0; part < 16; ++part)
    server_.SetFault(std::string("/parts/") + P::kDataArchive + "." + std::to_string(part), slow);
  const fs::path partial = tomes_ / P::kDataArchive;
  const pid_t pid = StartInstall("killed", manifest);
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  size_t killAt = SIZE_MAX;
  while (std::chrono::steady_clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
    if (killAt == SIZE_MAX && !SavedChunks(partial).empty()) killAt = DataRequests() + GetParam();
    if (DataRequests() >= killAt) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  const ProgramRun killed = Wait(pid, work_ / "killed");
  ASSERT_EQ(killed.exitStatus, 128 + SIGKILL) << "the install ended before its kill:\n" << killed.output;

  const std::set<uint64_t> saved = SavedChunks(partial);
  ASSERT_FALSE(saved.empty());
  server_.ClearFaults();
  const size_t mark = server_.Requests().size();
  const ProgramRun again = Install("killed", manifest);
  ASSERT_EQ(again.exitStatus, 0) << again.output;
  ExpectEqualsTheLocalInstall("killed");
  const std::vector<Corvanta::Network::Test::RecordedRequest> requests = server_.Requests();
  EXPECT_GT(requests.size(), mark) << "the chunks after the save were fetched by the next run";
  for (size_t i = mark; i < requests.size(); ++i) {
    // Part n holds chunks 16 n ...; its block j, of 32 hex digits and 16 KiB, is chunk 16 n + j.
    const std::string& path = requests[i].path;
    const uint64_t part = std::strtoull(path.c_str() + path.rfind('.') + 1, nullptr, 10);
    unsigned long long first = 0, last = 0;
    ASSERT_EQ(std::sscanf(requests[i].Header("Range").c_str(), "bytes=%llu-%llu", &first, &last), 2);
    for (uint64_t block = first / (kBlock + 32); block <= last / (kBlock + 32); ++block) {
      const uint64_t chunk = part * (kPart / kBlock) + block;
      EXPECT_EQ(saved.count(chunk), 0u) << "chunk " << chunk << " was saved before the kill and fetched again";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Points, KilledStreamedInstall, ::testing::Values(size_t(1), size_t(3)));

// The plain layout has no block MD5s: the archive's raw-chunk MD5 finds the flipped byte, its
// repair on demand marks the chunk absent, and the layer fetches it again.
TEST_F(StreamedInstall, AByteTheServerFlipsOnceIsRepaired) {
  const fs::path manifest = WriteManifest(server_.Url("/plain"), false);
  Fault flip;
  flip.times = 1;
  flip.onlyWithTheFlip = true;
  flip.flipByteAt = int64_t(fs::file_size(fs::path(kStreamed) / P::kDataArchive) / 2);
  server_.SetFault(std::string("/plain/") + P::kDataArchive, flip);
  const ProgramRun run = Install("flipped", manifest);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  ExpectEqualsTheLocalInstall("flipped");
  std::string repairs;
  for (const auto& entry : fs::recursive_directory_iterator(work_ / "flipped" / "logs"))
    if (entry.path().filename() == "repair-on-demand.log") repairs += ReadText(entry.path());
  EXPECT_FALSE(repairs.empty()) << "no repair was logged";
}

TEST_F(StreamedInstall, WithTheServerDownFailsWithTheDownloadErrorAndCommitsNothing) {
  RefusingPort down;
  const fs::path manifest = WriteManifest(down.Url(), true);
  const ProgramRun run = Install("down", manifest);
  EXPECT_NE(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("DownloadURL failed - " + down.Url()), std::string::npos) << run.output;
  const fs::path destination = Destination("down");
  if (fs::exists(destination)) {
    for (const auto& entry : fs::recursive_directory_iterator(destination))
      EXPECT_TRUE(entry.is_directory()) << "left " << entry.path();
  }
}

// A refused manifest stops the start-up, saying which line, before anything is installed.
TEST_F(StreamedInstall, ARefusedManifestStopsTheStartUp) {
  const fs::path manifest = work_ / "refused.manifest";
  std::ofstream(manifest, std::ios::binary) << "server=loopback\r\n\tlocation=" << server_.Url("/parts")
                                             << "/\r\nfile=x\r\n\tname=x.vrk\r\n\tpath=../outside\r\n\tsize=10\r\n";
  const ProgramRun run = Install("refused", manifest);
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_NE(run.output.find("Streaming could not be switched on: the streaming manifest '" + manifest.string() +
                            "', line 3: the path of 'x' leaves the streaming folder."),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(Destination("refused")));
  EXPECT_EQ(server_.Requests().size(), 0u);
}

}  // namespace
