// Resume after SIGKILL: a helper process reads a streamed file (or a streamed archive through
// SFile) and is killed in the middle of its Nth write; the next run goes on to the end, the file's
// SHA-1 equals the source's, no chunk whose bit was saved before the kill is fetched again, and
// every bit saved names a chunk whose bytes are the source's.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Network/Test/TestArchive.h"
#include "helpers/StreamingFixture.h"

// Runs a helper program once undisturbed to learn its hash and its number of writes, then twice
// for each kill point: killed, and resumed on the same root. Between those two runs the test reads
// the partial file and notes how many requests the server has seen, so that the resumed run can be
// checked against both. Each pair has a root of its own, while the server and the manifest are
// shared.
extern char** environ;

namespace Corvanta::Streaming {
namespace {
using Test::StreamingFixture;
constexpr uint64_t K = Storage::DefaultChunkSize;

struct ChildRun {
  // Stays -1 if no child was waited for; as a wait status that is neither an exit nor a death by
  // signal, so Killed and Succeeded are both false.
  int status = -1;
  std::string out;
  bool Killed() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
  bool Succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
  // Finds the first "key " in the output and returns the rest of that line: "writes 57" gives
  // "57". A missing key gives an empty string.
  std::string Value(const char* key) const {
    const size_t at = out.find(std::string(key) + " ");
    if (at == std::string::npos) return "";
    const size_t start = at + std::strlen(key) + 1;
    return out.substr(start, out.find('\n', start) - start);
  }
};

ChildRun RunChild(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = CORVANTA_STREAMING_KILL_CHILD;
  argv.push_back(program.data());
  // posix_spawn takes pointers to mutable strings. The copies are complete before their addresses
  // are taken, so no reallocation can move them.
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipe[2];
  ChildRun run;
  if (::pipe(pipe) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (spawned == 0) {
    char buffer[4096];
    // The parent's write end is already closed, so the loop ends when the child's is gone. Reading
    // comes before waitpid because a child facing a full pipe would block and never exit.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, size_t(n));
    (void)::waitpid(pid, &run.status, 0);
  }
  ::close(pipe[0]);
  return run;
}

// The chunks whose bits stand saved in a ptv3 partial file; none when its footer is not whole.
std::set<uint64_t> SavedChunks(const std::string& partial) {
  std::set<uint64_t> chunks;
  if (partial.size() < 24 || partial.compare(partial.size() - 24, 4, "ptv3") != 0) return chunks;
  // The footer is the last 24 bytes and holds the data size at its offset 12. The bits start right
  // after the data: chunk 10 is bit 2 of byte d + 1.
  const uint64_t d = ByteOrder::LoadLe64(partial.data() + partial.size() - 12);
  for (uint64_t i = 0; i < Storage::ChunkCount(d, uint32_t(K)); ++i)
    if ((uint8_t(partial[d + i / 8]) >> (i % 8)) & 1) chunks.insert(i);
  return chunks;
}

class StreamingKillTest : public StreamingFixture {
 protected:
  // A fresh streaming root for one pair of runs.
  std::string Root(int n) {
    const std::string folder = temp.MakeFolder("run" + std::to_string(n));
    // Streaming refuses a root that others can write, whatever the umask made of the new folder.
    EXPECT_EQ(::chmod(folder.c_str(), 0700), 0);
    return folder;
  }
  std::string Manifest(const FileSpec& file) {
    Serve(server, file);
    return temp.WriteFile("manifest.txt", ServerItemText("main", server.Url(), "\tmaxretry=3\r\n") + FileItemText(file));
  }
  // A killAt of 0 lets the helper run to its end.
  ChildRun Run(const std::string& manifest, const std::string& root, const std::string& name, uint32_t killAt,
               bool archive) {
    std::vector<std::string> args = {"--manifest=" + manifest, "--root=" + root, "--path=" + root + "/files/" + name,
                                     "--kill-at=" + std::to_string(killAt)};
    if (archive) args.push_back("--archive");
    return RunChild(args);
  }
  // The killed run's saved chunks hold the source's bytes, and none of them is asked for by the
  // requests from `from` on.
  void CheckResume(const std::string& source, const std::set<uint64_t>& saved, const std::string& partial,
                   size_t from, const std::string& name) {
    for (uint64_t chunk : saved) {
      // The last chunk may be short: with 16384-byte chunks, a source of 3 MiB + 123 bytes ends in
      // a chunk of 123.
      const uint64_t length = std::min<uint64_t>(K, source.size() - chunk * K);
      EXPECT_TRUE(partial.compare(chunk * K, length, source, chunk * K, length) == 0) << "chunk " << chunk;
    }
    const std::vector<Network::Test::RecordedRequest> requests = server.Requests();
    for (size_t i = from; i < requests.size(); ++i) {
      if (requests[i].path != "/files/" + name) continue;
      long long first = 0, last = 0;
      // A request without a range fails here. Both ends are inclusive, so with 16384-byte chunks
      // bytes=16384-32767 touches chunk 1 alone.
      ASSERT_EQ(std::sscanf(requests[i].Header("Range").c_str(), "bytes=%lld-%lld", &first, &last), 2);
      for (uint64_t chunk = uint64_t(first) / K; chunk <= uint64_t(last) / K; ++chunk)
        EXPECT_EQ(saved.count(chunk), 0u) << "chunk " << chunk << " saved before the kill was fetched again";
    }
  }
  void KillAndResume(const FileSpec& file, int points, bool archive, const std::string& sha1) {
    const std::string manifest = Manifest(file);
    const ChildRun whole = Run(manifest, Root(0), file.name, 0, archive);
    ASSERT_TRUE(whole.Succeeded()) << whole.out;
    ASSERT_EQ(whole.Value("sha1"), sha1);
    const uint32_t writes = uint32_t(std::atoi(whole.Value("writes").c_str()));
    // More writes than points makes the step below larger than 1, so no two runs are killed in the
    // same write.
    ASSERT_GT(writes, uint32_t(points));
    for (int i = 0; i < points; ++i) {
      // Spreads the points from the first write to the last: 100 writes and 20 points give 1, 6,
      // 11 and so on up to 100. There must be at least two points, or this divides by zero.
      const uint32_t at = 1 + uint32_t(uint64_t(i) * (writes - 1) / uint64_t(points - 1));
      SCOPED_TRACE("killed in write " + std::to_string(at) + " of " + std::to_string(writes));
      const std::string root = Root(i + 1);
      const ChildRun killed = Run(manifest, root, file.name, at, archive);
      ASSERT_TRUE(killed.Killed()) << killed.status << " " << killed.out;
      // The partial file and the request count must be taken before the resumed run, which changes
      // both.
      const std::string partial = ::Corvanta::Test::TempDir::ReadFile(root + "/files/" + file.name);
      const std::set<uint64_t> saved = SavedChunks(partial);
      const size_t from = server.Requests().size();
      const ChildRun resumed = Run(manifest, root, file.name, 0, archive);
      ASSERT_TRUE(resumed.Succeeded()) << resumed.out;
      EXPECT_EQ(resumed.Value("sha1"), sha1);
      CheckResume(file.data, saved, partial, from, file.name);
    }
  }
};

TEST_F(StreamingKillTest, AStreamedFileKilledAtTwentyPointsResumes) {
  // The extra 123 bytes make the file end in a partly filled chunk.
  const std::string data = Network::Test::GenerateBody(3 * (1 << 20) + 123, 11);
  KillAndResume({"k.vrk", data}, 20, false, Network::Test::Sha1Hex(data.data(), data.size()));
}

TEST_F(StreamingKillTest, AStreamedArchiveKilledAtItsReadsResumes) {
  const std::string path = temp.Join("source.vrk");
  std::string error;
  ASSERT_TRUE(Network::Test::WriteTestArchive(path, Network::Test::MakeMembers(1500000, 5), &error)) << error;
  // The expected hash comes from HashArchive on the source, not from Sha1Hex over its bytes as in
  // the plain file test.
  const std::string sha1 = Network::Test::HashArchive(path);
  ASSERT_FALSE(sha1.empty());
  KillAndResume({"a.vrk", ::Corvanta::Test::TempDir::ReadFile(path)}, 8, true, sha1);
}

}  // namespace
}  // namespace Corvanta::Streaming
