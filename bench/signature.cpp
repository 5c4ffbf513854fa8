// The strong-signature check of a 1 GiB archive against sha1sum over the same file. The archive is
// written by the library (sixteen stored files of 64 MiB), signed with a key pair made for this run,
// and read from the page cache. Both sides alternate over a few rounds and the best of each
// counts; the ratio printed is sha1sum's time over ours (above 1 = we are faster), by processor
// time and by the clock on the wall, with the load average before and after.
// Usage: corvanta_bench_signature [folder for the archive (default $TMPDIR or /tmp)]
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/VarkoIO.h"

extern char** environ;

namespace {
using BenchClock::LoadAverage;

constexpr uint32_t kFiles = 16;
constexpr uint32_t kFileSize = uint32_t(64) << 20;
constexpr size_t kChunk = size_t(1) << 20;
constexpr int kRounds = 3;

[[noreturn]] void Die(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "corvanta_bench_signature: %s %s (%s, last error %u)\n", what, detail.c_str(),
               std::strerror(errno), SFileGetLastError());
  std::exit(1);
}

void BuildArchive(const std::string& path) {
  ArchiveFileHandle* file = nullptr;
  if (!System_Varko::OpenDiskFileIO(path.c_str(), System_Varko::kOpenFileRead, &file)) Die("create", path);
  ArchiveHandle archive = 0;
  if (!SFileCreateArchive(file, path.c_str(), 0, 0, &archive)) Die("SFileCreateArchive", path);
  if (!System_Varko::ReleaseIOHandle(&file)) Die("release", path);
  std::vector<uint8_t> chunk(kChunk);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (uint32_t k = 0; k < kFiles; ++k) {
    const std::string name = "Data\\part" + std::to_string(k) + ".bin";
    ArchiveFileHandle* cell = nullptr;
    if (!SFileCreateFile(archive, name.c_str(), kFileSize, 0, &cell)) Die("SFileCreateFile", name);
    for (uint32_t done = 0; done < kFileSize; done += uint32_t(kChunk)) {
      for (size_t i = 0; i < chunk.size(); i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::memcpy(chunk.data() + i, &x, 8);
      }
      if (!SFileWriteFile(cell, chunk.data(), uint32_t(chunk.size()))) Die("SFileWriteFile", name);
    }
    if (!SFileCloseFile(cell)) Die("SFileCloseFile", name);
  }
  if (!SFileCloseArchive(archive)) Die("SFileCloseArchive", path);
}

struct PublicKey {
  std::vector<uint8_t> modulus, exponent;  // little-endian
};

std::vector<uint8_t> LittleEndian(const CryptoPP::Integer& value, size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = value.GetByte(i);
  return bytes;
}

// Appends the signature block for a key pair made here; the private half dies with this call.
PublicKey Sign(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) Die("open", path);
  // No user data: the archive starts the file, and its 32-bit size field tells where it ends.
  uint8_t header[12];
  if (pread(fd, header, sizeof header, 0) != ssize_t(sizeof header)) Die("read header", path);
  uint32_t size = 0;
  std::memcpy(&size, header + 8, 4);
  CryptoPP::SHA1 sha;
  std::vector<uint8_t> chunk(kChunk);
  for (uint64_t at = 0; at < size;) {
    const size_t piece = std::min<uint64_t>(chunk.size(), size - at);
    if (pread(fd, chunk.data(), piece, off_t(at)) != ssize_t(piece)) Die("read", path);
    sha.Update(chunk.data(), piece);
    at += piece;
  }
  std::vector<uint8_t> block(256, kSignaturePadding);
  sha.Final(block.data());
  block.back() = kSignaturePaddingLast;

  CryptoPP::AutoSeededRandomPool random;
  CryptoPP::InvertibleRSAFunction key;
  key.Initialize(random, 2048, CryptoPP::Integer(65537L));
  const CryptoPP::Integer value(block.data(), block.size(), CryptoPP::Integer::UNSIGNED, CryptoPP::LITTLE_ENDIAN_ORDER);
  std::vector<uint8_t> signature(kSignatureBlockTag, kSignatureBlockTag + 4);
  const std::vector<uint8_t> s = LittleEndian(key.CalculateInverse(random, value), 256);
  signature.insert(signature.end(), s.begin(), s.end());
  if (pwrite(fd, signature.data(), signature.size(), off_t(size)) != ssize_t(signature.size())) Die("write", path);
  if (ftruncate(fd, off_t(size + signature.size())) != 0 || fsync(fd) != 0 || close(fd) != 0) Die("close", path);
  return {LittleEndian(key.GetModulus(), 256), LittleEndian(key.GetPublicExponent(), 4)};
}

// Processor seconds of one check; dies unless it authenticates.
double Ours(const std::string& path, const PublicKey& key) {
  const double cpu = BenchClock::ThreadCpu();
  ArchiveHandle archive = 0;
  if (!SFileOpenArchive(path.c_str(), 0, 0, &archive)) Die("SFileOpenArchive", path);
  uint32_t result = 0;
  if (!SFileAuthenticateArchiveEx(archive, &result, key.modulus.data(), 256, key.exponent.data(), 4, nullptr))
    Die("SFileAuthenticateArchiveEx", "result " + std::to_string(result));
  if (!SFileCloseArchive(archive)) Die("SFileCloseArchive", path);
  return BenchClock::ThreadCpu() - cpu;
}

// Processor seconds of sha1sum over the file, its output dropped.
double Theirs(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>("sha1sum"), const_cast<char*>("--"), const_cast<char*>(path.c_str()),
                             nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "sha1sum", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    Die("spawn", "sha1sum");
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) Die("wait4");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("sha1sum", "failed");
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments meant for the Google Benchmark programs (./dev bench passes them to all) are not a folder.
  const char* base = argc > 1 && argv[1][0] != '-' ? argv[1] : std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/corvanta-bench-signature-XXXXXX";
  if (!mkdtemp(folder.data())) Die("mkdtemp", folder);
  const std::string path = folder + "/signed.vrk";
  std::printf("strong-signature check of a 1 GiB archive against sha1sum; load average %s\n", LoadAverage().c_str());
  std::fflush(stdout);
  BuildArchive(path);
  const PublicKey key = Sign(path);
  (void)Ours(path, key);  // untimed: both start with the file in the page cache
  (void)Theirs(path);

  double oursCpu = 1e30, theirsCpu = 1e30, oursWall = 1e30, theirsWall = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    for (int side = 0; side < 2; ++side) {
      const bool ours = (round + side) % 2 == 0;  // who goes first alternates
      const double wall = BenchClock::Now();
      const double cpu = ours ? Ours(path, key) : Theirs(path);
      const double elapsed = BenchClock::Now() - wall;
      (ours ? oursCpu : theirsCpu) = std::min(ours ? oursCpu : theirsCpu, cpu);
      (ours ? oursWall : theirsWall) = std::min(ours ? oursWall : theirsWall, elapsed);
    }
  }
  const double gib = double(kFiles) * kFileSize / double(1u << 30);
  std::printf("signature ratio %.2f by processor time, wall ratio %.2f (ours %.2f GiB/s, sha1sum %.2f GiB/s)\n",
              theirsCpu / oursCpu, theirsWall / oursWall, gib / oursCpu, gib / theirsCpu);
  std::printf("load average afterwards %s\n", LoadAverage().c_str());
  if (unlink(path.c_str()) != 0 || rmdir(folder.c_str()) != 0) Die("remove", folder);
  return 0;
}
