// The packer: packs a folder into a VRK archive, lists an archive, verifies every file of it against
// its recorded checksums, and extracts files into a folder. It parses options and calls VrkPack.
// Exit codes: 0 success, 1 failure, 2 usage.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Crypto.h"

namespace {

using namespace Corvanta::ArchiveTools::VrkPack;

// main passes the words after the command to one function per command, and what that function
// returns becomes the exit code. The reading commands start with Load, which opens the archive and
// lists its files; when it succeeds the caller owns the handle and closes it after its last use.
// Verify and Extract go on past a file that fails, count it and return 1 at the end. Usage and
// Failed print the problem on stderr and return 2 and 1, so a caller can report and leave in one
// statement.
int Usage(const char* problem = nullptr) {
  if (problem) std::fprintf(stderr, "vrkpack: %s\n", problem);
  std::fprintf(stderr,
               "usage: vrkpack pack [options] <folder> <archive>\n"
               "       vrkpack list <archive>\n"
               "       vrkpack verify <archive>\n"
               "       vrkpack extract <archive> <folder> [<name>...]   (no name: every file)\n"
               "options of pack:\n"
               "  --version 1|3          format version (default 1)\n"
               "  --sector-size N        512 times a power of two (default 4096)\n"
               "  --compress LIST        comma-separated, each tried on every sector: zlib, zlib-best, zlib-fast,\n"
               "                         bzip2, lzma, sparse, sparse-zlib, sparse-bzip2; or none (default zlib)\n"
               "  --checksums LIST       crc32,md5 | crc32 | md5 | none, recorded per file (default crc32,md5)\n"
               "  --raw-chunk N          MD5 of every N stored bytes (needs --version 3)\n"
               "  --compress-tables      store the hash and block tables compressed\n"
               "  --force                replace an existing archive\n"
               "Names inside the archive use '\\' between folders.\n");
  return 2;
}

int Failed(const std::string& error) {
  std::fprintf(stderr, "vrkpack: %s\n", error.c_str());
  return 1;
}

// Takes a decimal number that fills the whole text and fits in 32 bits; on failure *out keeps its
// value. "4096" gives 4096, "4k" fails because parsing stops at the k, and "4294967296" fails as
// one more than UINT32_MAX.
bool ParseNumber(const char* text, uint32_t* out) {
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an older error would make
  // a good number fail.
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // Empty text needs its own test: nothing is converted and end stays on the terminator, which
  // looks like a complete parse. The sign needs one too, because strtoull negates instead of
  // failing: "-18446744073709551615" would come out as 1.
  if (errno || !*text || *end || text[0] == '-' || value > UINT32_MAX) return false;
  *out = uint32_t(value);
  return true;
}

// Options may stand before, between or after the two operands. When an option that takes a number
// is repeated, the last value wins.
int Pack(int argc, char** argv) {
  Settings settings;
  bool replace = false;
  std::vector<const char*> operands;
  for (int i = 0; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    std::string error;
    if (option == "--force") {
      replace = true;
    } else if (option == "--compress-tables") {
      settings.compressTables = true;
    } else if (option == "--version" || option == "--sector-size" || option == "--raw-chunk") {
      uint32_t* field = option == "--version" ? &settings.formatVersion
                        : option == "--sector-size" ? &settings.sectorSize : &settings.rawChunkSize;
      // hasValue is tested first, so ++i cannot step past the last word. The next word is taken as
      // the value whatever it looks like: "--version --force" is refused as a bad number.
      if (!hasValue || !ParseNumber(argv[++i], field)) return Usage((option + " wants a number").c_str());
    } else if (option == "--compress") {
      if (!hasValue) return Usage("--compress wants a list");
      if (!ParseCompression(argv[++i], &settings.compression, &error)) return Usage(error.c_str());
    } else if (option == "--checksums") {
      if (!hasValue) return Usage("--checksums wants a list");
      if (!ParseChecksums(argv[++i], &settings.checksumFlags, &error)) return Usage(error.c_str());
    } else if (option.size() > 1 && option[0] == '-') {
      return Usage(("unknown option " + option).c_str());
    } else {
      // A lone "-" counts as an operand too. A folder whose name begins with a dash must be given
      // with a path before it, as in ./-data.
      operands.push_back(argv[i]);
    }
  }
  if (operands.size() != 2) return Usage("pack wants a folder and an archive");
  std::string error;
  // The settings are checked together after the loop, since one option can depend on another that
  // comes later, as --raw-chunk does on --version 3. A bad combination is still a usage error, 2,
  // while a failure of the packing itself returns 1.
  if (!CheckSettings(settings, &error)) return Usage(error.c_str());
  PackSummary summary;
  if (!PackFolder(operands[0], operands[1], settings, replace, &summary, &error)) return Failed(error);
  std::printf("packed %zu files, %" PRIu64 " bytes, into %s (%" PRIu64 " bytes)\n", summary.files, summary.bytes,
              operands[1], summary.archiveSize);
  return 0;
}

// Opens the archive and lists it; false has printed why.
bool Load(const char* path, ArchiveHandle* archive, std::vector<ListedFile>* files) {
  std::string error;
  bool complete = true;
  // Failed returns 1, which would convert to true, so the comma drops it and returns false.
  if (!OpenArchive(path, archive, &error)) return Failed(error), false;
  if (!ListFiles(*archive, files, &complete, &error)) {
    (void)SFileCloseArchive(*archive);  // opened for reading: nothing to write back
    return Failed(error), false;
  }
  // An incomplete listfile is only a warning: the command goes on with the files that were listed,
  // and the exit code does not change.
  if (!complete) std::fprintf(stderr, "vrkpack: the archive's listfile does not name every file\n");
  return true;
}

int List(const char* path) {
  ArchiveHandle archive = 0;
  std::vector<ListedFile> files;
  if (!Load(path, &archive, &files)) return 1;
  std::printf("%12s %12s %8s %-32s %s\n", "size", "stored", "crc32", "md5", "name");
  for (const ListedFile& file : files) {
    // 16 bytes make 32 hex digits, plus the terminator.
    char md5[33];
    Corvanta::Crypto::DigestToHex(file.entry.md5, 16, md5);
    std::printf("%12" PRIu64 " %12" PRIu64 " %08x %s %s\n", file.entry.fileSize, file.entry.storedSize,
                file.entry.crc32, md5, file.name.c_str());
  }
  std::printf("%zu files\n", files.size());
  (void)SFileCloseArchive(archive);
  return 0;
}

int Verify(const char* path) {
  ArchiveHandle archive = 0;
  std::vector<ListedFile> files;
  if (!Load(path, &archive, &files)) return 1;
  size_t bad = 0, unchecked = 0;
  for (const ListedFile& file : files) {
    FileCheck check;
    std::string error;
    if (!ReadBack(archive, file.name, nullptr, &check, &error)) {
      ++bad;
      std::printf("FAILED %s: %s\n", file.name.c_str(), error.c_str());
    } else if (!check.crcRecorded && !check.md5Recorded) {
      // Reading such a file to its end proves only that it can be read, so it is counted apart
      // from the verified ones.
      ++unchecked;
      std::printf("read   %s (no checksum recorded)\n", file.name.c_str());
    } else {
      std::printf("ok     %s\n", file.name.c_str());
    }
  }
  // Verified is what remains: of 10 files with 1 failed and 2 without checksums, 7 are verified.
  std::printf("%zu files: %zu verified, %zu without checksums, %zu failed\n", files.size(),
              files.size() - bad - unchecked, unchecked, bad);
  (void)SFileCloseArchive(archive);
  // Files without checksums do not make the command fail.
  return bad ? 1 : 0;
}

int Extract(const char* path, const char* folder, int count, char** names) {
  ArchiveHandle archive = 0;
  std::vector<ListedFile> files;
  if (!Load(path, &archive, &files)) return 1;
  // With no names given, count is 0 and the range is empty, which the next step takes as a request
  // for every listed file. Names that are given go to ExtractFile as typed, without a look at the
  // list.
  std::vector<std::string> wanted(names, names + count);
  if (wanted.empty())
    for (const ListedFile& file : files) wanted.push_back(file.name);
  size_t bad = 0;
  for (const std::string& name : wanted) {
    std::string error;
    if (ExtractFile(archive, name, folder, &error)) {
      std::printf("extracted %s\n", name.c_str());
    } else {
      ++bad;
      std::fprintf(stderr, "vrkpack: %s: %s\n", name.c_str(), error.c_str());
    }
  }
  (void)SFileCloseArchive(archive);
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  // Pack counts its own operands, so it is called whatever argc is; the other commands are matched
  // together with their number of words.
  if (command == "pack") return Pack(argc - 2, argv + 2);
  if (command == "list" && argc == 3) return List(argv[2]);
  if (command == "verify" && argc == 3) return Verify(argv[2]);
  if (command == "extract" && argc >= 4) return Extract(argv[2], argv[3], argc - 4, argv + 4);
  // Help that was asked for is a success: the 2 from Usage is dropped and 0 returned.
  if (command == "--help" || command == "-h" || command == "help") return Usage(), 0;
  return Usage(("unknown command or wrong operands: " + command).c_str());
}
