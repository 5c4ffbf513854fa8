// The ranged downloads against curl (and wget), on loopback: the tests' server runs as a process of
// its own (corvanta-test-server) and serves a generated body from memory, plain and as part files
// (blocks of 64 KiB, parts of 4 MiB). Three runs, each the best of three, as MiB/s and ours/theirs
// (above 1: ours is faster):
//   - one ranged request (bytes 1 to the end) through DownloadURL into the caller's buffer, against
//     `curl -r 1-N -o /dev/null` (goal >= 0.95), and wget's figure (`--start-pos=1`);
//   - the chunked layout, checked and stripped, against curl fetching the same part files plus
//     `openssl md5` over them (goal >= 0.95);
//   - 64 MiB in 16 KiB ranges one after another, as the storage asks for its chunks, against one
//     curl process fetching the same ranges over one connection (goal >= 0.95).
// --quick: a 128 MiB body and 16 MiB of small ranges. No name is looked up, no proxy is used.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Corvanta/Network/Transport.h"
#include "TestServerProcess.h"
#include "Workloads.h"


namespace {
using Corvanta::Streaming::Transport::ChunkLayout;
using Corvanta::Streaming::Transport::TransportRequest;
using BenchWorkloads::Die;

constexpr int32_t kBlock = 64 << 10;
constexpr int32_t kPart = 4 << 20;
constexpr int64_t kSmallRange = 16 << 10;
constexpr int kRounds = 3;

// Starts the server on a generated body of size bytes, plain and as part files (at most 60 s: it
// makes the body and its part files first).
BenchServer::Server StartServer(int64_t size) {
  return BenchServer::Start({"--generate=blob:" + std::to_string(size),
                             "--parts=" + std::to_string(kBlock) + ":" + std::to_string(kPart)},
                            60);
}

double MiBs(int64_t bytes, double seconds) { return seconds > 0 ? double(bytes) / 1048576 / seconds : 0; }

void PrintRatio(const char* what, double ours, double theirs, double goal) {
  if (theirs <= 0 || ours <= 0) {
    std::printf("  %-44s no figure\n", what);
    return;
  }
  double ratio = ours / theirs;
  std::printf("  %-44s ours %8.0f MiB/s  theirs %8.0f MiB/s  ours/theirs %.2f (goal >= %.2f%s)\n", what, ours, theirs,
              ratio, goal, ratio >= goal ? "" : ": MISSED");
}

// The best of the rounds of a shell command, in seconds; negative when it failed.
double BestTimed(const std::string& command) {
  double best = -1;
  for (int i = 0; i < kRounds; ++i) {
    const double start = BenchClock::Now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "download: failed: %s\n", command.c_str());
      return -1;
    }
    const double took = BenchClock::Now() - start;
    if (best < 0 || took < best) best = took;
  }
  return best;
}

TransportRequest Request(const std::string& base, const ChunkLayout* layout) {
  TransportRequest request;
  request.layout = layout;
  request.location = (base + "/blob").c_str();
  request.requestPath = "blob";
  request.attempts = 1;
  request.servers = Corvanta::Lock::RefPtr<Corvanta::URL::ServerList>(new Corvanta::URL::ServerList);
  request.servers->AddServer(base.c_str(), "");
  return request;
}

// The best time of `ours` over the rounds; dies when a download fails.
template <class F>
double BestOurs(F ours) {
  double best = -1;
  for (int i = 0; i < kRounds; ++i) {
    const double start = BenchClock::Now();
    if (!ours()) Die("a download failed");
    const double took = BenchClock::Now() - start;
    if (best < 0 || took < best) best = took;
  }
  return best;
}
}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr(argv[i] + 19, "download")) return 0;
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // in order with the tools' own messages
  if (!BenchWorkloads::HasTool("curl")) Die("curl is not installed (apt-get install curl)");
  setenv("no_proxy", "*", 1);
  setenv("NO_PROXY", "*", 1);
  const int64_t size = int64_t(quick ? 128 : 1024) << 20;
  const int64_t smallBytes = int64_t(quick ? 16 : 64) << 20;
  std::printf("download: load average %s on %ld cores, a %lld MiB body%s\n", BenchClock::LoadAverage().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), (long long)(size >> 20), quick ? " (quick run)" : "");

  const BenchServer::Server server = StartServer(size);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port);
  std::vector<char> buffer(static_cast<size_t>(size));
  std::memset(buffer.data(), 1, buffer.size());  // the caller's buffer, already in memory

  // One ranged request, bytes 1 to the end.
  TransportRequest plain = Request(base, nullptr);
  const double ours1 = BestOurs([&] {
    return Corvanta::Streaming::Transport::DownloadURL(&plain, buffer.data(), size, 1, size - 1);
  });
  const std::string range = std::to_string(1) + "-" + std::to_string(size - 1);
  const double curl1 = BestTimed("curl -s -r " + range + " -o /dev/null " + base + "/blob");
  double wget1 = -1;
  if (BenchWorkloads::HasTool("wget"))
    wget1 = BestTimed("wget -q -O /dev/null --start-pos=1 " + base + "/blob");
  std::printf("one ranged request of %lld MiB: ours %.0f MiB/s, curl %.0f MiB/s, wget %.0f MiB/s (ours/wget %.2f)\n",
              (long long)(size >> 20), MiBs(size - 1, ours1), MiBs(size - 1, curl1), MiBs(size - 1, wget1),
              wget1 > 0 ? wget1 / ours1 : 0.0);
  PrintRatio("DownloadURL / curl -r 1-N", MiBs(size - 1, ours1), MiBs(size - 1, curl1), 0.95);

  // The chunked layout, every block checked and stripped.
  const ChunkLayout layout{kBlock, kPart};
  TransportRequest chunked = Request(base, &layout);
  const double ours2 = BestOurs([&] {
    return Corvanta::Streaming::Transport::DownloadURL(&chunked, buffer.data(), size, 0, size);
  });
  const int64_t partCount = (size + kPart - 1) / kPart;
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta_bench_download_XXXXXX";
  if (!::mkdtemp(root.data())) Die("cannot make a temporary folder");
  {
    std::ofstream config(root + "/parts.curl");
    for (int64_t n = 0; n < partCount; ++n)
      config << "url = \"" << base << "/blob." << n << "\"\noutput = \"/dev/null\"\n";
    std::ofstream all(root + "/all.curl");  // every part to standard output, one after another
    for (int64_t n = 0; n < partCount; ++n) all << "url = \"" << base << "/blob." << n << "\"\n";
  }
  const double curl2 = BestTimed("curl -s -K " + root + "/parts.curl");
  // openssl over the same bytes, read from the page cache.
  double md5 = -1;
  if (BenchWorkloads::HasTool("openssl") &&
      std::system(("curl -s -K " + root + "/all.curl > " + root + "/all && cat " + root + "/all > /dev/null").c_str()) ==
          0)
    md5 = BestTimed("openssl md5 " + root + "/all > /dev/null");
  std::printf("chunked layout (%lld parts): ours %.0f MiB/s, curl %.0f MiB/s, openssl md5 %.0f MiB/s\n",
              (long long)partCount, MiBs(size, ours2), MiBs(size, curl2), MiBs(size, md5));
  PrintRatio("DownloadURL chunked / curl + openssl md5", MiBs(size, ours2), md5 > 0 ? MiBs(size, curl2 + md5) : 0,
             0.95);

  // Small ranges one after another, over one connection.
  const int64_t count = smallBytes / kSmallRange;
  const double ours3 = BestOurs([&] {
    for (int64_t i = 0; i < count; ++i)
      if (!Corvanta::Streaming::Transport::DownloadURL(&plain, buffer.data() + i * kSmallRange, size, i * kSmallRange,
                                                       kSmallRange))
        return false;
    return true;
  });
  {
    std::ofstream config(root + "/ranges.curl");
    for (int64_t i = 0; i < count; ++i)
      config << "url = \"" << base << "/blob\"\nrange = " << i * kSmallRange << "-" << (i + 1) * kSmallRange - 1
             << "\noutput = \"/dev/null\"\n";
  }
  const double curl3 = BestTimed("curl -s -K " + root + "/ranges.curl");
  std::printf("%lld ranges of 16 KiB: ours %.2f s (%.0f us each), curl %.2f s (%.0f us each)\n", (long long)count, ours3,
              ours3 / double(count) * 1e6, curl3, curl3 / double(count) * 1e6);
  PrintRatio("DownloadURL 16 KiB ranges / curl -K", MiBs(smallBytes, ours3), MiBs(smallBytes, curl3), 0.95);

  BenchWorkloads::RemoveTree(root);
  BenchServer::Stop(server);
  return 0;
}
