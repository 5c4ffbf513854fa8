// Packing a 1 GiB folder of mixed files (text-like, random, runs of zeros; 1 KiB to 16 MiB; fixed
// seed) into a VRK archive with zlib sectors through the archive library, and reading every file
// back through SFileReadFile, against `zip -r` / `unzip -p` and `bsdtar -czf` / `bsdtar -xOf` on the
// same files. Every side computes a CRC-32 of what it packs and reads. Then reads of one
// zlib-sectored file through SFileReadFile against zlib's uncompress of the same sector bytes.
// Ratios are theirs / ours: 1 or more means the library is faster. A missing tool is skipped.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Corvanta/Archive/SComp.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Workloads.h"

namespace {

namespace Pack = Corvanta::ArchiveTools::VrkPack;
using BenchWorkloads::HasTool;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kFolderBytes = uint64_t(1) << 30;
constexpr uint32_t kSectorSize = 16384;  // the creation parameters' default

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "archive_pack: %s\n", why.c_str());
  std::exit(1);
}

// Text-like or random bytes as the install workloads have them (kinds 0 and 1), or runs of zeros
// with short literal stretches (kind 2), which compress far better than either.
void Fill(std::vector<uint8_t>* bytes, int kind, std::mt19937_64* random) {
  if (kind < 2) {
    BenchWorkloads::Fill(bytes, kind == 1, random);
    return;
  }
  uint8_t* p = bytes->data();
  const size_t size = bytes->size();
  std::memset(p, 0, size);
  for (size_t at = 0; at < size;) {
    const uint64_t r = (*random)();
    at += r % 4096;
    for (size_t k = 0; k < 1 + (r >> 32) % 200 && at < size; ++k) p[at++] = uint8_t(1 + ((r >> k % 56) & 15));
  }
}

// The folder of mixed files; their relative paths.
std::vector<std::string> Generate(const std::string& folder) {
  std::mt19937_64 random(20261227);
  std::vector<std::string> files;
  std::vector<uint8_t> bytes;
  uint64_t total = 0;
  for (int k = 0; k < 8; ++k) ::mkdir((folder + "/dir" + std::to_string(k)).c_str(), 0755);
  while (total < kFolderBytes) {
    // Sizes spread evenly over the powers of two from 1 KiB to 16 MiB.
    const double exponent = 10.0 + double(random() % 14001) / 1000.0;
    size_t size = size_t(std::pow(2.0, exponent));
    size = size_t(std::min<uint64_t>(size, kFolderBytes - total));
    bytes.resize(std::max<size_t>(size, 1));
    bytes.resize(size);
    Fill(&bytes, int(random() % 3), &random);
    const std::string relative = "dir" + std::to_string(files.size() % 8) + "/file" + std::to_string(files.size()) + ".dat";
    FILE* out = std::fopen((folder + "/" + relative).c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, size, out) != size || std::fclose(out) != 0) Die("cannot write " + relative);
    files.push_back(relative);
    total += size;
  }
  return files;
}

// Runs a shell command (paths are our own temporary folders); its time, or a negative one on failure.
double Timed(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "archive_pack: failed: %s\n", command.c_str());
    return -1;
  }
  return Seconds(start);
}

// Every file of the archive read through SFileReadFile with its CRC-32; the bytes read.
uint64_t ReadAll(ArchiveHandle archive, const std::vector<std::string>& files) {
  std::vector<uint8_t> buffer(1 << 20);
  uint64_t total = 0;
  for (const std::string& relative : files) {
    ArchiveFileHandle* cell = nullptr;
    if (SFileOpenFile(archive, Pack::ArchiveName(relative).c_str(), 0, &cell) != kFileResultArchived)
      Die("cannot open " + relative + ": " + Pack::LibraryError());
    uLong crc = crc32(0, nullptr, 0);
    uint32_t count = 0;
    while (SFileReadFile(cell, buffer.data(), uint32_t(buffer.size()), &count) && count) {
      crc = crc32(crc, buffer.data(), count);
      total += count;
    }
    if (uint32_t(crc) != SFileGetFileCRC32(cell)) Die("CRC-32 mismatch in " + relative);
    (void)SFileCloseFile(cell);  // read only
  }
  return total;
}

void PrintRatio(const char* what, const char* tool, double theirs, double ours) {
  if (theirs < 0) return;
  std::printf("  %-9s %-28s %7.2f s   ours %7.2f s   ratio %.2f\n", what, tool, theirs, ours, theirs / ours);
}

// One zlib-sectored file read through SFileReadFile against uncompress of the same sectors.
void SectorReads(const std::string& folder) {
  constexpr size_t kSize = size_t(64) << 20;
  std::vector<uint8_t> content(kSize);
  std::mt19937_64 random(7);
  Fill(&content, 0, &random);
  // The sectors as the library stores them: the same compressor with the same single zlib step.
  const System_SComp::Step zlib{System_SComp::kMaskZlib, 0};
  std::vector<std::vector<uint8_t>> sectors;
  for (size_t at = 0; at < kSize; at += kSectorSize) {
    std::vector<uint8_t> sector(kSectorSize);
    size_t stored = sector.size();
    uint8_t checksumWanted = 0;
    if (!System_SComp::Compress(sector.data(), &stored, &checksumWanted, content.data() + at, kSectorSize, 1, &zlib))
      Die("compression failed");
    sector.resize(stored);
    sectors.push_back(std::move(sector));
  }
  Pack::Settings settings;
  settings.sectorSize = kSectorSize;
  settings.checksumFlags = 0;  // the baseline checks nothing either
  const std::string path = folder + "/sectors.vrk";
  ArchiveHandle archive = 0;
  std::string error;
  if (!Pack::CreateArchive(path, settings, &archive, &error) ||
      !Pack::AddBytes(archive, "sectors.bin", content.data(), content.size(), settings, &error) ||
      !Pack::CloseArchive(archive, path, &error) || !Pack::OpenArchive(path, &archive, &error))
    Die(error);

  std::vector<uint8_t> out(kSize);
  double ours = 1e9, theirs = 1e9;
  for (int round = 0; round < 5; ++round) {
    auto start = Clock::now();
    ArchiveFileHandle* cell = nullptr;
    if (SFileOpenFile(archive, "sectors.bin", 0, &cell) != kFileResultArchived) Die("cannot open sectors.bin");
    uint32_t count = 0;
    for (size_t at = 0; at < kSize; at += 1 << 20)
      if (!SFileReadFile(cell, out.data() + at, 1 << 20, &count) || count != 1 << 20) Die("read failed");
    (void)SFileCloseFile(cell);  // read only
    ours = std::min(ours, Seconds(start));
    if (std::memcmp(out.data(), content.data(), kSize) != 0) Die("sector read differs");

    start = Clock::now();
    for (size_t k = 0; k < sectors.size(); ++k) {
      const std::vector<uint8_t>& s = sectors[k];
      uint8_t* target = out.data() + k * kSectorSize;
      if (s.size() == kSectorSize) {
        std::memcpy(target, s.data(), kSectorSize);
        continue;
      }
      uLongf length = kSectorSize;
      if (uncompress(target, &length, s.data() + 1, uLong(s.size() - 1)) != Z_OK || length != kSectorSize)
        Die("uncompress failed");
    }
    theirs = std::min(theirs, Seconds(start));
  }
  if (!SFileCloseArchive(archive)) Die("close failed");
  std::printf("sector reads: 64 MiB, %u-byte zlib sectors, best of 5\n", kSectorSize);
  std::printf("  SFileReadFile %.3f s (%.0f MiB/s), uncompress %.3f s (%.0f MiB/s): ratio %.2f (goal >= 0.90)\n", ours,
              64 / ours, theirs, 64 / theirs, theirs / ours);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr(argv[i] + 19, "pack")) return 0;
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("archive_pack: load average %.2f %.2f %.2f on %ld cores\n", load[0], load[1],
                                           load[2], sysconf(_SC_NPROCESSORS_ONLN));
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta_bench_pack_XXXXXX";
  if (!::mkdtemp(root.data())) Die("cannot make a temporary folder");
  const std::string in = root + "/in";
  ::mkdir(in.c_str(), 0755);

  auto start = Clock::now();
  const std::vector<std::string> files = Generate(in);
  std::printf("generated %zu files, 1 GiB, in %.1f s under %s\n", files.size(), Seconds(start), root.c_str());

  // Ours: zlib sectors, a CRC-32 recorded per file as zip and tar-gzip do.
  Pack::Settings settings;
  settings.sectorSize = kSectorSize;
  settings.checksumFlags = kChecksumCrc32;
  const std::string archivePath = root + "/ours.vrk";
  Pack::PackSummary summary;
  std::string error;
  start = Clock::now();
  if (!Pack::PackFolder(in, archivePath, settings, false, &summary, &error)) Die(error);
  const double oursPack = Seconds(start);
  ArchiveHandle archive = 0;
  if (!Pack::OpenArchive(archivePath, &archive, &error)) Die(error);
  start = Clock::now();
  const uint64_t read = ReadAll(archive, files);
  const double oursRead = Seconds(start);
  if (!SFileCloseArchive(archive)) Die("close failed");
  if (read != summary.bytes) Die("read back fewer bytes than packed");
  std::printf("ours: pack %.2f s (archive %.0f MiB), read back %.2f s\n", oursPack, double(summary.archiveSize) / 1048576,
              oursRead);

  std::printf("ratios theirs / ours (>= 1: we are faster):\n");
  if (HasTool("zip") && HasTool("unzip")) {
    const double pack = Timed("cd '" + in + "' && zip -r -q '" + root + "/theirs.zip' .");
    const double back = pack < 0 ? -1 : Timed("unzip -p '" + root + "/theirs.zip' > /dev/null");
    PrintRatio("pack", "zip -r", pack, oursPack);
    PrintRatio("read back", "unzip -p", back, oursRead);
    ::unlink((root + "/theirs.zip").c_str());
  } else {
    std::printf("  zip/unzip not installed: skipped (apt-get install zip unzip)\n");
  }
  if (HasTool("bsdtar")) {
    const double pack = Timed("bsdtar -czf '" + root + "/theirs.tgz' -C '" + in + "' .");
    const double back = pack < 0 ? -1 : Timed("bsdtar -xOf '" + root + "/theirs.tgz' > /dev/null");
    PrintRatio("pack", "bsdtar -czf", pack, oursPack);
    PrintRatio("read back", "bsdtar -xOf", back, oursRead);
    ::unlink((root + "/theirs.tgz").c_str());
  } else {
    std::printf("  bsdtar not installed: skipped (apt-get install libarchive-tools)\n");
  }
  ::unlink(archivePath.c_str());

  SectorReads(root);
  std::system(("rm -rf '" + root + "'").c_str());
  return 0;
}
