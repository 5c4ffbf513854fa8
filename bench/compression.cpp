// The compression front end on 16 KiB blocks against calling zlib, bzip2 and the LZMA SDK
// directly, and the throughput of applying a BSDIFF40 difference. Prints ours/theirs per codec.
// Extra arguments go to Google Benchmark (for example --benchmark_filter=zlib).
#include <benchmark/benchmark.h>

#include "BestRate.h"
#include <bzlib.h>
#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Corvanta/Archive/Patch.h"
#include "Corvanta/Archive/SComp.h"

namespace {

constexpr size_t kBlock = 16384;
// Every codec benchmark walks all 32 blocks per iteration and reports kBlock * kBlocks = 524,288
// uncompressed bytes, for decompression as well, so the rates of both sides of a pair compare
// directly.
constexpr size_t kBlocks = 32;  // 512 KiB per iteration

using Bytes = std::vector<uint8_t>;

// Text-like data with some binary stretches, as installer sectors hold.
const Bytes& Corpus() {
  // Built once, on the first call, and from a fixed seed, so both sides of a pair and every run
  // work on the same bytes.
  static const Bytes corpus = [] {
    Bytes bytes(kBlock * kBlocks);
    static const char* words[] = {"installer ", "archive ", "sector ", "the ", "of ", "patch ", "file ", "data ",
                                  "version\n", "and ", "block ", "<key>", "</key>", "0x1F ", "Contents/"};
    uint32_t x = 0x12345678u;
    size_t at = 0;
    while (at < bytes.size()) {
      x = x * 1664525u + 1013904223u;
      // The top four bits are zero for about one step in 16; that step emits 40 bytes taken from
      // the generator's high byte instead of a word. The bounds checks here and in the word loop
      // cut the last piece off at the buffer's end.
      if ((x >> 28) == 0) {
        for (int i = 0; i < 40 && at < bytes.size(); ++i) {
          x = x * 1664525u + 1013904223u;
          bytes[at++] = static_cast<uint8_t>(x >> 24);
        }
        continue;
      }
      const char* word = words[(x >> 16) % 15];
      for (size_t i = 0; word[i] && at < bytes.size(); ++i) bytes[at++] = static_cast<uint8_t>(word[i]);
    }
    return bytes;
  }();
  return corpus;
}

// The index must stay below kBlocks; the pointer refers into the static corpus and stays valid for
// the whole run.
const uint8_t* BlockAt(size_t i) { return Corpus().data() + i * kBlock; }

struct Blocks {
  std::vector<Bytes> data;  // compressed blocks
};

// --- the front end ---

Blocks OursCompressed(uint8_t mask) {
  // Compresses each corpus block on its own with the single step `mask`, as input for the
  // decompression benchmarks. They call it before their timed loop, so its cost is not measured.
  Blocks blocks;
  System_SComp::Step step{mask, 0};
  for (size_t i = 0; i < kBlocks; ++i) {
    Bytes out(kBlock);
    // The size goes in as the capacity of the output and comes back as the bytes stored, so it is
    // set again for each block.
    size_t size = kBlock;
    uint8_t checksum;
    if (!System_SComp::Compress(out.data(), &size, &checksum, BlockAt(i), kBlock, 1, &step)) std::abort();
    // Trimmed to the stored bytes because the decoders take block.size() as the length of their
    // input.
    out.resize(size);
    blocks.data.push_back(out);
  }
  return blocks;
}

void OursCompress(benchmark::State& state, uint8_t mask) {
  Bytes out(kBlock);
  System_SComp::Step step{mask, 0};
  for (auto _ : state) {
    for (size_t i = 0; i < kBlocks; ++i) {
      size_t size = kBlock;
      uint8_t checksum;
      if (!System_SComp::Compress(out.data(), &size, &checksum, BlockAt(i), kBlock, 1, &step)) std::abort();
      // Keeps the result observable, so that the optimizer cannot drop the work being timed.
      benchmark::DoNotOptimize(size);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlock * kBlocks));
}

void OursDecompress(benchmark::State& state, uint8_t mask) {
  Blocks blocks = OursCompressed(mask);
  Bytes out(kBlock);
  for (auto _ : state) {
    for (const Bytes& block : blocks.data) {
      size_t size = kBlock;
      // A block counts as decoded only when it yields exactly kBlock bytes; a short result aborts
      // the run rather than reporting a rate for less work.
      if (!System_SComp::Decompress(out.data(), &size, block.data(), block.size()) || size != kBlock) std::abort();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlock * kBlocks));
}

// --- zlib directly ---

void ZlibCompress2(benchmark::State& state) {
  // compressBound gives zlib's worst case for one block, so even a block that does not shrink
  // fits.
  Bytes out(compressBound(kBlock));
  for (auto _ : state) {
    for (size_t i = 0; i < kBlocks; ++i) {
      uLongf size = out.size();
      compress2(out.data(), &size, BlockAt(i), kBlock, Z_DEFAULT_COMPRESSION);
      benchmark::DoNotOptimize(size);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlock * kBlocks));
}

void ZlibUncompress(benchmark::State& state) {
  // These streams come from compress2 itself, with no mask byte in front, so uncompress reads them
  // from their first byte. They are prepared outside the timed loop.
  std::vector<Bytes> blocks;
  for (size_t i = 0; i < kBlocks; ++i) {
    Bytes out(compressBound(kBlock));
    uLongf size = out.size();
    compress2(out.data(), &size, BlockAt(i), kBlock, Z_DEFAULT_COMPRESSION);
    out.resize(size);
    blocks.push_back(out);
  }
  Bytes out(kBlock);
  for (auto _ : state) {
    for (const Bytes& block : blocks) {
      uLongf size = kBlock;
      if (uncompress(out.data(), &size, block.data(), block.size()) != Z_OK) std::abort();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlock * kBlocks));
}

// --- bzip2 directly ---

void Bzip2Compress(benchmark::State& state) {
  // bzip2 asks for the input size plus 1% plus 600 bytes to guarantee that the output fits: 16384
  // + 163 + 600 = 17147 here.
  Bytes out(kBlock + kBlock / 100 + 600);
  for (auto _ : state) {
    for (size_t i = 0; i < kBlocks; ++i) {
      unsigned int size = static_cast<unsigned int>(out.size());
      // The 9 selects bzip2's largest block size, 900k; the zeros mean no verbosity and the
      // default work factor. The cast is needed because the C interface takes a non-const source,
      // which it only reads.
      BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                               const_cast<char*>(reinterpret_cast<const char*>(BlockAt(i))), kBlock, 9, 0, 0);
      benchmark::DoNotOptimize(size);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlock * kBlocks));
}

void Bzip2Decompress(benchmark::State& state) {
  Blocks ours = OursCompressed(0x10);  // the same bzip2 stream behind the mask byte
  Bytes out(kBlock);
  for (auto _ : state) {
    for (const Bytes& block : ours.data) {
      unsigned int size = kBlock;
      // Decoding starts at byte 1 and the length drops by one to step over the mask byte, which is
      // not part of the bzip2 stream.
      if (BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                     const_cast<char*>(reinterpret_cast<const char*>(block.data() + 1)),
                                     static_cast<unsigned int>(block.size() - 1), 0, 0) != BZ_OK)
        std::abort();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlock * kBlocks));
}

// --- the LZMA SDK directly, with the same properties and the C heap ---

void* HeapAlloc(void*, size_t size) { return std::malloc(size); }
void HeapFree(void*, void* block) { std::free(block); }
ISzAlloc gHeap = {HeapAlloc, HeapFree};

CLzmaEncProps SameProps() {
  CLzmaEncProps props;
  // Init must come first: it fills every field with the SDK's defaults, and the assignments below
  // then replace three of them.
  LzmaEncProps_Init(&props);
  props.algo = 2;
  props.dictSize = kBlock * 2;  // smallest power of two above the block size
  props.fb = 64;
  return props;
}

void LzmaSdkEncode(benchmark::State& state) {
  Bytes out(kBlock + 1024);
  CLzmaEncProps props = SameProps();
  for (auto _ : state) {
    for (size_t i = 0; i < kBlocks; ++i) {
      // The stream starts at byte 14 and the five property bytes at byte 1, leaving byte 0 and
      // bytes 6 to 13 unwritten. The capacity is therefore 17408 - 14 = 17394 bytes. Both sizes
      // are in and out values, so they are set again for each block.
      SizeT size = out.size() - 14, propsSize = 5;
      LzmaEncode(out.data() + 14, &size, BlockAt(i), kBlock, &props, out.data() + 1, &propsSize, 0, nullptr, &gHeap,
                 &gHeap);
      benchmark::DoNotOptimize(size);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlock * kBlocks));
}

void LzmaSdkDecode(benchmark::State& state) {
  Blocks ours = OursCompressed(0x12);
  Bytes out(kBlock);
  for (auto _ : state) {
    for (const Bytes& block : ours.data) {
      // The front end's block has one more leading byte than the layout in LzmaSdkEncode:
      // properties at bytes 2 to 6, the stream from byte 15. The input length leaves out those 15
      // bytes.
      SizeT size = kBlock, consumed = block.size() - 15;
      ELzmaStatus status;
      // LZMA_FINISH_ANY lets decoding stop once the output holds kBlock bytes, without asking for
      // an end mark in the stream.
      if (LzmaDecode(out.data(), &size, block.data() + 15, &consumed, block.data() + 2, 5, LZMA_FINISH_ANY, &status,
                     &gHeap) != SZ_OK)
        std::abort();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlock * kBlocks));
}

// --- BSDIFF40 application ---

void Put32(Bytes& out, uint32_t value) {
  // Lowest byte first, whatever the host's byte order: 0x80000064 becomes 64 00 00 80.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void BsdiffApply(benchmark::State& state) {
  // 4 MiB target from a 4 MiB source: 256 entries of 16 KiB add runs with small edits, short extra
  // runs and seeks back and forth.
  const size_t n = 4u << 20;
  Bytes source(n), target(n);
  for (size_t i = 0; i < n; ++i) source[i] = Corpus()[i % Corpus().size()];
  Bytes control, diff, extra;
  size_t newPos = 0;
  while (newPos < n) {
    // Each entry makes 16000 + 384 = 16384 target bytes, so 4 MiB takes exactly 256 entries and
    // the two minimums never have to shorten one.
    uint32_t add = std::min<size_t>(16000, n - newPos);
    uint32_t copy = std::min<size_t>(384, n - newPos - add);
    Put32(control, add);
    Put32(control, copy);
    // The top bit is the sign and the rest the magnitude. Each entry thus moves the source
    // position on by 16000 - 100 = 15900; the last one starts at 255 * 15900 = 4,054,500 and ends
    // at 4,070,500, inside the 4,194,304-byte source.
    Put32(control, 0x80000000u | 100);  // seek back 100
    // Difference bytes are added to source bytes: 0 keeps the source byte, and every 97th is
    // raised by 3.
    for (uint32_t i = 0; i < add; ++i) diff.push_back(i % 97 == 0 ? 3 : 0);
    for (uint32_t i = 0; i < copy; ++i) extra.push_back(static_cast<uint8_t>('A' + i % 26));
    newPos += add + copy;
  }
  Bytes data;
  // Going through std::string leaves out the literal's terminating zero, so exactly eight magic
  // bytes are written.
  for (char c : std::string("BSDIFF40")) data.push_back(static_cast<uint8_t>(c));
  // The header holds three 64-bit little-endian numbers: control length, difference length and
  // target size. Each is written as a low half and a zero high half, which makes the header 8 + 24
  // = 32 bytes.
  Put32(data, uint32_t(control.size()));
  Put32(data, 0);
  Put32(data, uint32_t(diff.size()));
  Put32(data, 0);
  Put32(data, uint32_t(n));
  Put32(data, 0);
  // The blocks follow in this fixed order, uncompressed. The extra block has no length in the
  // header; it is whatever remains after the other two.
  data.insert(data.end(), control.begin(), control.end());
  data.insert(data.end(), diff.begin(), diff.end());
  data.insert(data.end(), extra.begin(), extra.end());
  for (auto _ : state) {
    if (!Corvanta::Patch::ApplyBsdiff40(data.data(), data.size(), target.data(), n, source.data(), n)) std::abort();
    benchmark::DoNotOptimize(target.data());
  }
  // The rate counts target bytes produced, not the size of the patch.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// Name() replaces the generated name. main looks results up by these exact strings, so a renamed
// entry must be changed there too.
#define COMPARE(fn, name) BENCHMARK(fn)->Name(name)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(3)
#define COMPARE_MASK(fn, mask, name) \
  BENCHMARK_CAPTURE(fn, mask, mask)->Name(name)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(3)
COMPARE_MASK(OursCompress, 0x02, "zlib-compress/ours");
COMPARE(ZlibCompress2, "zlib-compress/theirs");
COMPARE_MASK(OursDecompress, 0x02, "zlib-decompress/ours");
COMPARE(ZlibUncompress, "zlib-decompress/theirs");
COMPARE_MASK(OursCompress, 0x10, "bzip2-compress/ours");
COMPARE(Bzip2Compress, "bzip2-compress/theirs");
COMPARE_MASK(OursDecompress, 0x10, "bzip2-decompress/ours");
COMPARE(Bzip2Decompress, "bzip2-decompress/theirs");
COMPARE_MASK(OursCompress, 0x12, "lzma-compress/ours");
COMPARE(LzmaSdkEncode, "lzma-compress/theirs");
COMPARE_MASK(OursDecompress, 0x12, "lzma-decompress/ours");
COMPARE(LzmaSdkDecode, "lzma-decompress/theirs");
COMPARE(BsdiffApply, "bsdiff40-apply/ours");

}  // namespace

int main(int argc, char** argv) {
  // Removes the flags Google Benchmark knows from argv, so whatever is left afterwards is a
  // mistake and ends the run.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Builds the corpus now, so that its generation does not fall into the first benchmark's timing.
  Corpus();
  BestRate reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const char* pairs[][3] = {{"zlib-compress", "theirs", "goal >= 0.90"},
                            {"zlib-decompress", "theirs", "goal >= 0.95"},
                            {"bzip2-compress", "theirs", "goal ~1.0"},
                            {"bzip2-decompress", "theirs", "goal ~1.0"},
                            {"lzma-compress", "theirs", "goal ~1.0"},
                            {"lzma-decompress", "theirs", "goal ~1.0"}};
  for (const auto& pair : pairs) {
    const double ours = reporter.best[std::string(pair[0]) + "/ours"];
    const double theirs = reporter.best[std::string(pair[0]) + "/" + pair[1]];
    // A benchmark excluded by --benchmark_filter has no rate, so its pair is skipped, which also
    // avoids dividing by zero. These are rates, so a ratio above 1 means the front end is faster.
    if (ours > 0 && theirs > 0)
      std::printf("%-17s ratio %.2f (ours %.0f MB/s, %s %.0f MB/s; %s)\n", pair[0], ours / theirs, ours / 1e6,
                  pair[1], theirs / 1e6, pair[2]);
  }
  if (double apply = reporter.best["bsdiff40-apply/ours"]; apply > 0)
    std::printf("bsdiff40-apply    %.0f MB/s of target\n", apply / 1e6);
  return 0;
}
