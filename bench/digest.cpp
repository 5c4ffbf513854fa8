// MD5 and SHA-1 throughput on 64 MiB, ours against Crypto++, then the ratio ours/theirs for each.
// Extra arguments go to Google Benchmark (for example --benchmark_filter=md5).
#include <benchmark/benchmark.h>

#include "BestRate.h"

// Has to stand before the md5.h include: Crypto++ declares the name Weak::MD5, used below, only
// when this macro is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>
#include <cryptopp/sha.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Corvanta/Crypto.h"

namespace {

constexpr size_t kSize = size_t(64) << 20;

// The input is built on the first call and kept for the whole run, so both libraries hash the same
// bytes and no benchmark pays for generating them after that.
const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> bytes(kSize);
    uint32_t x = 0x12345678u;
    for (auto& b : bytes) {
      x = x * 1664525u + 1013904223u;
      // The top byte is taken because the low bits of a generator modulo 2^32 repeat quickly: the
      // lowest byte of x would cycle after 256 steps.
      b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
  }();
  return data;
}

void Ours_md5(benchmark::State& state) {
  const auto& data = Data();
  uint8_t digest[16];
  for (auto _ : state) {
    Corvanta::Crypto::Md5Digest(digest, data.data(), data.size());
    // Makes the digest count as used, so the compiler cannot drop its computation as dead.
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void Theirs_md5(benchmark::State& state) {
  const auto& data = Data();
  uint8_t digest[16];
  for (auto _ : state) {
    // The hash object is made inside the loop, so its setup is part of the measured time.
    CryptoPP::Weak::MD5 md5;
    md5.CalculateDigest(digest, data.data(), data.size());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void Ours_sha1(benchmark::State& state) {
  const auto& data = Data();
  uint8_t digest[20];
  for (auto _ : state) {
    Corvanta::Crypto::Sha1Digest(digest, data.data(), data.size());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void Theirs_sha1(benchmark::State& state) {
  const auto& data = Data();
  uint8_t digest[20];
  for (auto _ : state) {
    CryptoPP::SHA1 sha1;
    sha1.CalculateDigest(digest, data.data(), data.size());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// Alternating the two sides over several repetitions evens out clock changes; the best run counts.
BENCHMARK(Ours_md5)->Name("md5/ours")->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(3);
// main builds its lookup keys from "md5" or "sha1" plus "/ours" or "/cryptopp", so a renamed
// benchmark loses its ratio line.
BENCHMARK(Theirs_md5)->Name("md5/cryptopp")->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(3);
BENCHMARK(Ours_sha1)->Name("sha1/ours")->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(3);
BENCHMARK(Theirs_sha1)->Name("sha1/cryptopp")->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(3);


}  // namespace

int main(int argc, char** argv) {
  // Initialize takes the flags it knows out of argv; whatever is left is refused on the next line.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Data();  // build the input before the first timing
  BestRate reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const char* digest : {"md5", "sha1"}) {
    const double ours = reporter.best[std::string(digest) + "/ours"];
    const double theirs = reporter.best[std::string(digest) + "/cryptopp"];
    // Without a positive rate for both sides the digest gets no line, which also avoids dividing
    // by zero. Rates of 600e6 and 500e6 bytes per second give a ratio of 1.20, ours being faster.
    if (ours > 0 && theirs > 0)
      std::printf("%s ratio %.2f (ours %.0f MB/s, Crypto++ %.0f MB/s)\n", digest, ours / theirs, ours / 1e6,
                  theirs / 1e6);
  }
  return 0;
}
