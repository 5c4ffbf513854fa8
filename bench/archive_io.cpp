// Reading through the archive library's IO stack against the system and Crypto++ directly, on a
// 32 MiB file in the page cache, then the ratio ours/theirs for each:
//   read4k, read1m: IOHandleRead through the disk, offset and lock layers against pread;
//   salsa20: IOHandleRead of 1 MiB through the Salsa20 layer against pread plus Crypto++'s Salsa20.
// Extra arguments go to Google Benchmark (for example --benchmark_filter=salsa20).
#include <benchmark/benchmark.h>
#include <cryptopp/salsa.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BestRate.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/File.h"

namespace {

// Each pair of benchmarks reads the same temporary file at the same sequence of positions, ours
// through an IO handle and the other side through pread. Path creates the file on its first call,
// which main makes before any timing, and main removes it after the last run. BestRate keeps the
// best rate under each registered name, and main looks the two sides up by those names to print
// their ratio, so the registrations and the table in main must agree.
constexpr size_t kFileSize = size_t(32) << 20;
const uint8_t kKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const char kIV[] = "7b3e9c15";

// The lambda runs once, on the first call; later calls return the same path.
const std::string& Path() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta_bench_archive_io_XXXXXX";
    // mkstemp replaces the X's in place, so name holds the real path only after this call.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) std::abort();
    std::vector<uint8_t> bytes(kFileSize);
    uint32_t x = 0x12345678u;
    for (auto& b : bytes) {
      // A fixed seed gives the same bytes on every run. The top byte is used because the low bits
      // of such a generator repeat quickly: the lowest one just alternates.
      x = x * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(x >> 24);
    }
    if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
    ::close(fd);
    return name;
  }();
  return path;
}

// Positions walk the file in steps of the read size.
uint64_t Next(uint64_t* at, size_t size) {
  // The file size is a multiple of both read sizes (8192 reads of 4 KiB, 32 of 1 MiB), so the
  // position wraps to exactly 0 and no read crosses the end of the file.
  const uint64_t position = *at;
  *at = (*at + size) % kFileSize;
  return position;
}

void Ours_read(benchmark::State& state, size_t size) {
  ArchiveFileHandle* cell = nullptr;
  // Opening and releasing the handle stay outside the loop, so only the reads are timed.
  if (!System_Varko::OpenFileIO(Path().c_str(), System_Varko::kOpenFileLock, nullptr, &cell)) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<uint8_t> buffer(size);
  uint64_t at = 0;
  for (auto _ : state) {
    uint32_t count = 0;
    if (!System_Varko::IOHandleRead(cell, buffer.data(), Next(&at, size), uint32_t(size), &count) || count != size)
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
  if (!System_Varko::ReleaseIOHandle(&cell)) state.SkipWithError("close failed");
}

void Theirs_read(benchmark::State& state, size_t size) {
  const int fd = ::open(Path().c_str(), O_RDONLY);
  std::vector<uint8_t> buffer(size);
  uint64_t at = 0;
  for (auto _ : state) {
    if (::pread(fd, buffer.data(), size, off_t(Next(&at, size))) != ssize_t(size)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
  ::close(fd);
}

constexpr size_t kSalsaRead = size_t(1) << 20;

void Ours_salsa20(benchmark::State& state) {
  ArchiveFileHandle* cell = nullptr;
  if (!System_Varko::OpenKeyedFileIO(Path().c_str(), Corvanta::File::kModeReadExisting, kKey, sizeof kKey, &cell)) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<uint8_t> buffer(kSalsaRead);
  uint64_t at = 0;
  for (auto _ : state) {
    uint32_t count = 0;
    if (!System_Varko::IOHandleRead(cell, buffer.data(), Next(&at, kSalsaRead), uint32_t(kSalsaRead), &count))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSalsaRead));
  if (!System_Varko::ReleaseIOHandle(&cell)) state.SkipWithError("close failed");
}

void Theirs_salsa20(benchmark::State& state) {
  const int fd = ::open(Path().c_str(), O_RDONLY);
  // Salsa20 XORs a keystream into the data, so encrypting and decrypting are the same work, and
  // the file needs no real ciphertext.
  CryptoPP::Salsa20::Encryption cipher;
  // The nonce is 8 bytes; the string's terminator is left out.
  cipher.SetKeyWithIV(kKey, sizeof kKey, reinterpret_cast<const CryptoPP::byte*>(kIV), 8);
  std::vector<uint8_t> buffer(kSalsaRead);
  uint64_t at = 0;
  for (auto _ : state) {
    const uint64_t position = Next(&at, kSalsaRead);
    if (::pread(fd, buffer.data(), kSalsaRead, off_t(position)) != ssize_t(kSalsaRead))
      state.SkipWithError("read failed");
    // The keystream belongs to the file position, so it has to follow each read. At 1 MiB it
    // starts at block 16384 of 64 bytes, and after the wrap it must go back to block 0.
    cipher.Seek(position);
    cipher.ProcessData(buffer.data(), buffer.data(), kSalsaRead);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSalsaRead));
  ::close(fd);
}

// Alternating the two sides over several repetitions evens out clock changes; the best run counts.
BENCHMARK_CAPTURE(Ours_read, 4k, 4096)->Name("read4k/ours")->MinTime(0.3)->Repetitions(3);
// The size is passed as the extra argument of the function; Name replaces the generated name with
// the one main looks up.
BENCHMARK_CAPTURE(Theirs_read, 4k, 4096)->Name("read4k/pread")->MinTime(0.3)->Repetitions(3);
BENCHMARK_CAPTURE(Ours_read, 1m, size_t(1) << 20)->Name("read1m/ours")->MinTime(0.3)->Repetitions(3);
BENCHMARK_CAPTURE(Theirs_read, 1m, size_t(1) << 20)->Name("read1m/pread")->MinTime(0.3)->Repetitions(3);
BENCHMARK(Ours_salsa20)->Name("salsa20/ours")->MinTime(0.3)->Repetitions(3);
BENCHMARK(Theirs_salsa20)->Name("salsa20/cryptopp")->MinTime(0.3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so anything left is a mistake. Leaving here comes
  // before Path has made the file, and there is nothing to remove.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Path();  // write the file before the first timing
  BestRate reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ::unlink(Path().c_str());
  const struct {
    const char* name;
    const char* theirs;
  } pairs[] = {{"read4k", "pread"}, {"read1m", "pread"}, {"salsa20", "cryptopp"}};
  for (const auto& pair : pairs) {
    const double ours = reporter.best[std::string(pair.name) + "/ours"];
    const double theirs = reporter.best[std::string(pair.name) + "/" + pair.theirs];
    // A side that the filter left out, or whose runs all failed, has no entry and reads as 0, so
    // its pair is skipped and nothing is divided by zero. These are rates, so a ratio above 1
    // means ours is faster.
    if (ours > 0 && theirs > 0)
      std::printf("%s ratio %.2f (ours %.0f MB/s, %s %.0f MB/s)\n", pair.name, ours / theirs, ours / 1e6, pair.theirs,
                  theirs / 1e6);
  }
  return 0;
}
