// Reading archived files through their raw-chunk MD5 checks against reading the same content from
// an archive without raw chunks: two archives in $TMPDIR (or /tmp), each with 256 MiB of stored
// files (64 files of 4 MiB), one created with raw chunks of 4096 bytes; both in the page cache.
// SFileReadFile reads 1 MiB at a time, cycling over the files. Two ratios are printed: the checked
// speed over the plain one (1 = the checks cost nothing), and over plain reads followed by
// Crypto++'s MD5 of the same chunks (1 = the layer costs no more than the digests themselves).
// The load average is printed beside them: other work on the machine slows every side, but not
// always alike.
// Extra arguments go to Google Benchmark (for example --benchmark_filter=read1m).
#include <benchmark/benchmark.h>
#include <unistd.h>
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BestRate.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/VarkoIO.h"

namespace {
using BenchClock::LoadAverage;

constexpr uint32_t kFiles = 64;
constexpr uint32_t kFileSize = 4u << 20;
constexpr uint32_t kRead = 1u << 20;
constexpr uint32_t kChunk = 4096;

[[noreturn]] void Die(const char* what, const std::string& path) {
  std::fprintf(stderr, "corvanta_bench_raw_md5: %s %s (error %u)\n", what, path.c_str(), SFileGetLastError());
  std::exit(1);
}

std::string FileName(uint32_t i) { return "data\\file" + std::to_string(i) + ".bin"; }

std::string MakeArchive(const char* name, uint32_t rawChunkSize) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta_bench_raw_md5_" +
                           std::to_string(::getpid()) + "_" + name + ".vrk";
  ::unlink(path.c_str());
  ArchiveFileHandle* file = nullptr;
  if (!System_Varko::OpenDiskFileIO(path.c_str(), System_Varko::kOpenFileRead, &file)) Die("cannot create", path);
  SFileCreateParams params;
  SFileInitCreateParams(&params);
  params.rawChunkSize = rawChunkSize;
  ArchiveHandle archive = 0;
  if (!SFileCreateArchive(file, path.c_str(), 0, 0, &archive, &params)) Die("cannot make an archive in", path);
  if (!System_Varko::ReleaseIOHandle(&file)) Die("cannot close", path);
  std::vector<uint8_t> bytes(kFileSize);
  uint32_t x = 0x9E3779B9u;
  for (uint32_t i = 0; i < kFiles; ++i) {
    for (auto& b : bytes) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(x >> 24);
    }
    ArchiveFileHandle* cell = nullptr;
    // Stored as they are: the two sides read the same bytes and differ only by the checks.
    if (!SFileCreateFile(archive, FileName(i).c_str(), kFileSize, 0, &cell)) Die("cannot create a file in", path);
    for (uint32_t at = 0; at < kFileSize; at += kRead)
      if (!SFileWriteFile(cell, bytes.data() + at, kRead)) Die("cannot write a file of", path);
    if (!SFileCloseFile(cell)) Die("cannot finish a file of", path);
  }
  if (!SFileCloseArchive(archive)) Die("cannot write back", path);
  return path;
}

struct Archives {
  std::string plain, chunked;
};

const Archives& Paths() {
  static const Archives archives{MakeArchive("plain", 0), MakeArchive("chunked", kChunk)};
  return archives;
}

// Reads through SFileReadFile; with `digest`, each 4096-byte chunk read is digested by Crypto++.
void Read(benchmark::State& state, const std::string& path, bool digest) {
  ArchiveHandle archive = 0;
  if (!SFileOpenArchive(path.c_str(), 0, 0, &archive)) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<ArchiveFileHandle*> cells(kFiles, nullptr);
  for (uint32_t i = 0; i < kFiles; ++i)
    if (SFileOpenFile(archive, FileName(i).c_str(), 0, &cells[i]) != kFileResultArchived)
      state.SkipWithError("file open failed");
  std::vector<uint8_t> buffer(kRead);
  uint8_t digests[16 * 16];
  uint64_t next = 0;
  for (auto _ : state) {
    ArchiveFileHandle* cell = cells[(next / (kFileSize / kRead)) % kFiles];
    const uint64_t at = (next % (kFileSize / kRead)) * kRead;
    ++next;
    uint32_t count = 0;
    SFileSetFilePointer(cell, int64_t(at), kSeekBegin);
    if (!cell || !SFileReadFile(cell, buffer.data(), kRead, &count) || count != kRead)
      state.SkipWithError("read failed");
    if (digest) {
      CryptoPP::Weak::MD5 md5;
      for (uint32_t chunk = 0; chunk < kRead; chunk += kChunk)
        md5.CalculateDigest(digests + (chunk / kChunk % 16) * 16, buffer.data() + chunk, kChunk);
      benchmark::DoNotOptimize(digests);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRead));
  for (ArchiveFileHandle* cell : cells)
    if (!SFileCloseFile(cell)) state.SkipWithError("file close failed");
  if (!SFileCloseArchive(archive)) state.SkipWithError("close failed");
}

void Checked(benchmark::State& state) { Read(state, Paths().chunked, false); }
void Plain(benchmark::State& state) { Read(state, Paths().plain, false); }
void PlainThenDigests(benchmark::State& state) { Read(state, Paths().plain, true); }

// Alternating the two sides over several repetitions evens out clock changes; the best run counts.
BENCHMARK(Checked)->Name("read1m/raw_md5")->MinTime(0.5)->Repetitions(3);
BENCHMARK(Plain)->Name("read1m/plain")->MinTime(0.5)->Repetitions(3);
BENCHMARK(PlainThenDigests)->Name("read1m/plain_cryptopp_md5")->MinTime(0.5)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Paths();  // write both archives before the first timing
  BestRate reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ::unlink(Paths().plain.c_str());
  ::unlink(Paths().chunked.c_str());
  const double checked = reporter.best["read1m/raw_md5"];
  const double plain = reporter.best["read1m/plain"];
  const double digested = reporter.best["read1m/plain_cryptopp_md5"];
  const std::string load = LoadAverage();
  if (checked > 0 && plain > 0)
    std::printf("read1m ratio %.2f against plain reads (raw-MD5 checked %.0f MB/s, plain %.0f MB/s), load average %s\n",
                checked / plain, checked / 1e6, plain / 1e6, load.c_str());
  if (checked > 0 && digested > 0)
    std::printf("read1m ratio %.2f against plain reads and Crypto++ MD5 (%.0f MB/s)\n", checked / digested,
                digested / 1e6);
  return 0;
}
