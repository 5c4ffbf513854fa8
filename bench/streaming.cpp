// The streaming storage on loopback: a 1 GiB archive with raw-chunk MD5s (128 MiB with --quick),
// every file read through SFile, with the tests' server as a process of its own. Printed as times,
// MiB/s and ratios with their goals:
//   - the local read, the baseline;
//   - streamed cold, every chunk fetched, against curl fetching the archive to a file plus the local
//     read (goal: at most 1.1 times that);
//   - streamed warm, every chunk present, against the local read (goal: at most 1.05 times it);
//   - the stack with the layer pushed, for files that are not streamed: opens, 4 KiB and 1 MiB
//     reads against the same loops without the layer (goal: at least 0.95 of their speed);
// and the MiB/s fetched, the requests made and the bitfield writes per minute of the cold read.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Corvanta/Network/Streaming.h"
#include "Corvanta/Network/Test/TestArchive.h"
#include "Corvanta/Network/Transport.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Test/FaultInjection.h"
#include "TestServerProcess.h"
#include "Workloads.h"


namespace {
using BenchWorkloads::Die;
namespace File = Corvanta::File;
namespace Test = Corvanta::Network::Test;

BenchServer::Server StartServer(const std::string& folder, const std::string& log) {
  return BenchServer::Start({"--folder=" + folder, "--log=" + log}, 30);
}

size_t LineCount(const std::string& path) {
  std::ifstream in(path);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// Set while the members are read (between the archive's open and its close).
bool readingMembers = false;

// Every member of the archive at the path read through SFile; dies when one is not as written.
void ReadArchive(const std::string& path, const std::vector<Test::ArchiveMember>& members) {
  ArchiveHandle archive = 0;
  if (!SFileOpenArchive(path.c_str(), 0, 0, &archive)) Die("cannot open the archive " + path);
  readingMembers = true;
  std::string buffer;
  for (const Test::ArchiveMember& member : members) {
    ArchiveFileHandle* cell = nullptr;
    if (SFileOpenFile(archive, member.name.c_str(), 0, &cell) == kFileResultFailed) Die("cannot open " + member.name);
    buffer.resize(member.data.size());
    uint32_t count = 0;
    const bool read = SFileReadFile(cell, buffer.data(), uint32_t(buffer.size()), &count) && count == buffer.size();
    if (!SFileCloseFile(cell) || !read || buffer != member.data) Die("a wrong read of " + member.name);
  }
  readingMembers = false;
  if (!SFileCloseArchive(archive)) Die("cannot close the archive " + path);
}

template <class F>
double Timed(F f) {
  const double start = BenchClock::Now();
  f();
  return BenchClock::Now() - start;
}

void Start(const std::string& manifest, const std::string& root) {
  std::string error;
  if (!Corvanta::Streaming::StartStreaming({manifest, root}, &error)) Die("streaming: " + error);
}

void PrintRatio(const char* what, double ratio, double goal, bool atMost) {
  const bool met = atMost ? ratio <= goal : ratio >= goal;
  std::printf("  %-58s %.3f (goal %s %.2f%s)\n", what, ratio, atMost ? "<=" : ">=", goal, met ? "" : ": MISSED");
}

// The bitfield writes of the partial file (writes past its data) while the members are read: the
// new file's header before and the saves of the close after do not count.
uint64_t dataSize = 0;
uint32_t bitfieldWrites = 0;
void CountBitfieldWrites(Corvanta::Test::FileFault fault, const File::Request* request, void*) {
  if (readingMembers && fault == Corvanta::Test::FileFault::kWrite && request->op == File::kOpWriteAt &&
      uint64_t(request->offset) >= dataSize)
    ++bitfieldWrites;
}

// The file-stack loops of bench/filestack: opens, 4 KiB and 1 MiB reads of a file not streamed.
double StackLoops(const std::string& folder, int rounds) {
  const std::string small = folder + "/plain.bin";
  double best = 1e30;
  std::vector<char> buffer(1 << 20);
  for (int round = 0; round < rounds; ++round) {
    const double took = Timed([&] {
      for (int i = 0; i < 20000; ++i) {
        File::Handle* h = nullptr;
        if (!File::Open(small.c_str(), File::kModeReadExisting, &h) || !File::Close(h)) Die("open loop");
      }
      File::Handle* h = nullptr;
      if (!File::Open(small.c_str(), File::kModeReadExisting, &h)) Die("read loop");
      for (int i = 0; i < 50000; ++i) {
        uint32_t count = 4096;
        if (!File::ReadAt(h, buffer.data(), int64_t(i % 256) * 4096, &count)) Die("4 KiB read");
      }
      for (int i = 0; i < 2000; ++i) {
        uint32_t count = 1 << 20;
        if (!File::ReadAt(h, buffer.data(), 0, &count)) Die("1 MiB read");
      }
      if (!File::Close(h)) Die("close");
    });
    best = std::min(best, took);
  }
  return best;
}
}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr(argv[i] + 19, "streaming")) return 0;
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!BenchWorkloads::HasTool("curl")) Die("curl is not installed (apt-get install curl)");
  setenv("no_proxy", "*", 1);
  setenv("NO_PROXY", "*", 1);
  const uint64_t size = uint64_t(quick ? 128 : 1024) << 20;
  const char* tmp = std::getenv("TMPDIR");
  std::string temp = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta_bench_streaming_XXXXXX";
  if (!::mkdtemp(temp.data())) Die("cannot make a temporary folder");
  const std::string source = temp + "/source", root = temp + "/root";
  if (::mkdir(source.c_str(), 0700) != 0 || ::mkdir(root.c_str(), 0700) != 0) Die("cannot make folders");

  // A third of the members is text, which compresses to almost nothing: the archive takes the size.
  const std::vector<Test::ArchiveMember> members = Test::MakeMembers(size / 2 * 3, 17);
  const std::string archivePath = source + "/data.vrk";
  std::string error;
  if (!Test::WriteTestArchive(archivePath, members, &error)) Die(error);
  struct stat info {};
  if (::stat(archivePath.c_str(), &info) != 0) Die("no archive");
  dataSize = uint64_t(info.st_size);
  std::printf("streaming: load average %s on %ld cores, an archive of %llu MiB in %zu files%s\n",
              BenchClock::LoadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN), (unsigned long long)(dataSize >> 20),
              members.size(), quick ? " (quick run)" : "");

  const std::string log = temp + "/requests.log";
  const BenchServer::Server server = StartServer(source, log);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port);
  const std::string manifest = temp + "/manifest.txt";
  {
    std::ofstream out(manifest);
    out << "server=loopback\r\n\tlocation=" << base << "/\r\n\tmaxretry=3\r\n"
        << "file=data\r\n\tname=data.vrk\r\n\tsize=" << dataSize << "\r\n\tfileversion=1\r\n";
  }
  const std::string streamed = root + "/data.vrk";

  // The local read, the baseline (from the page cache, as the warm read).
  ReadArchive(archivePath, members);
  double local = 1e30;
  for (int i = 0; i < 3; ++i) local = std::min(local, Timed([&] { ReadArchive(archivePath, members); }));

  // curl fetching the archive to a file.
  const std::string curlOut = temp + "/curl.vrk";
  double curl = 1e30;
  for (int i = 0; i < 3; ++i)
    curl = std::min(curl, BenchWorkloads::Timed("curl -sf -o " + curlOut + " " + base + "/data.vrk"));
  // -f: an error status fails the command; and the whole archive came, not a part of it.
  struct stat fetchedFile {};
  if (::stat(curlOut.c_str(), &fetchedFile) != 0 || uint64_t(fetchedFile.st_size) != dataSize)
    Die("curl did not fetch the whole archive");
  ::unlink(curlOut.c_str());

  // Streamed cold, twice; the first run counts the requests, the bytes and the bitfield writes.
  double cold = 1e30;
  size_t requests = 0;
  uint64_t fetched = 0;
  double countedSeconds = 0;
  for (int i = 0; i < 2; ++i) {
    ::unlink(streamed.c_str());
    const size_t before = LineCount(log);
    const uint64_t total = Corvanta::Streaming::Transport::DownloadRateStats::Total();
    if (i == 0) {
      Corvanta::Test::FaultInjection counter;
      counter.SetHook(CountBitfieldWrites, nullptr);
      Start(manifest, root);
      countedSeconds = Timed([&] { ReadArchive(streamed, members); });
      Corvanta::Streaming::StreamingShutdown();
      counter.SetHook(nullptr, nullptr);
      requests = LineCount(log) - before;
      fetched = Corvanta::Streaming::Transport::DownloadRateStats::Total() - total;
      continue;
    }
    Start(manifest, root);
    cold = std::min(cold, Timed([&] { ReadArchive(streamed, members); }));
    Corvanta::Streaming::StreamingShutdown();
  }
  cold = std::min(cold, countedSeconds);

  // Streamed warm: every chunk is in the partial file.
  double warm = 1e30;
  Start(manifest, root);
  ReadArchive(streamed, members);
  for (int i = 0; i < 3; ++i) warm = std::min(warm, Timed([&] { ReadArchive(streamed, members); }));
  Corvanta::Streaming::StreamingShutdown();

  // The stack with and without the layer, for a file that is not streamed.
  {
    std::ofstream plain(temp + "/plain.bin", std::ios::binary);
    std::string bytes(1 << 20, 'p');
    plain.write(bytes.data(), std::streamsize(bytes.size()));
  }
  double without = 1e30, with = 1e30;
  for (int round = 0; round < 3; ++round) {
    without = std::min(without, StackLoops(temp, 1));
    Start(manifest, root);
    with = std::min(with, StackLoops(temp, 1));
    Corvanta::Streaming::StreamingShutdown();
  }

  std::printf("local read %.2f s (%.0f MiB/s); curl to a file %.2f s; cold %.2f s; warm %.2f s\n", local,
              double(dataSize) / 1048576 / local, curl, cold, warm);
  std::printf("cold read: %.0f MiB/s fetched, %llu MiB in %zu requests; %u bitfield writes while chunks were "
              "written for %.1f s (%.1f per minute, goal about 2 at most)\n",
              double(fetched) / 1048576 / countedSeconds, (unsigned long long)(fetched >> 20), requests, bitfieldWrites,
              countedSeconds, bitfieldWrites / (countedSeconds / 60));
  std::printf("file stack loops: without the layer %.3f s, with it %.3f s\n", without, with);
  PrintRatio("streamed cold / (curl to a file + local read)", cold / (curl + local), 1.1, true);
  PrintRatio("streamed warm / local read", warm / local, 1.05, true);
  PrintRatio("stack loops with the layer, speed / without", without / with, 0.95, false);

  BenchServer::Stop(server);
  BenchWorkloads::RemoveTree(temp);
  return 0;
}
