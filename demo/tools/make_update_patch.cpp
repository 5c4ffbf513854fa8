// Build tool of the demo: writes the update patch ("PTCH" with a "BSDP" transform) that turns one
// file into another. With --harden-every N it first makes the new file from the old one (see
// HardenLevels) and writes it too. Outputs are written to a temporary name and renamed, so a
// failed run leaves no partial file for the build to take as done.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <Corvanta/Crypto.h>

#include "Corvanta/Archive/Tools/PatchWriter.h"
#include "LevelUpdate.h"

namespace {

// Works on whole files in memory: main parses the arguments, fills oldText and newText, has
// WriteBsdpPatch build the patch from the two, and writes it out last. The helpers return false
// with the reason in a string, which main hands to Fail. The exit status is 2 for a wrong command
// line, 1 for a failed step and 0 on success.
int Usage() {
  std::fprintf(stderr,
               "usage: make_update_patch [--harden-every N] <old file> <new file> <patch file>\n"
               "       with --harden-every the new file is written, made from the old one\n");
  return 2;
}

int Fail(const std::string& path, const char* what, const char* why) {
  std::fprintf(stderr, "make_update_patch: %s \"%s\": %s\n", what, path.c_str(), why);
  return 1;
}

bool ReadFile(const std::string& path, std::string* out, std::string* why) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return *why = std::strerror(errno), false;
  out->clear();
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->append(buffer, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart. An empty file is
  // thus a success with empty text.
  bool ok = !std::ferror(file);
  // Taken before fclose, which may change errno.
  if (!ok) *why = std::strerror(errno);
  std::fclose(file);
  return ok;
}

bool WriteFile(const std::string& path, const void* data, size_t size, std::string* why) {
  // Beside the target, so that the rename stays within one file system; the process id keeps
  // concurrent runs apart.
  std::string staged = path + ".temp-" + std::to_string(getpid());
  std::FILE* file = std::fopen(staged.c_str(), "wb");
  if (!file) return *why = std::strerror(errno), false;
  // Size 0 skips fwrite and still makes an empty file. fflush must come before fsync, which sees
  // only what has left stdio's buffer.
  bool ok = (size == 0 || std::fwrite(data, 1, size, file) == size) && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  if (!ok) *why = std::strerror(errno);
  // Closes after a failure too, but keeps the earlier reason.
  if (std::fclose(file) != 0 && ok) ok = false, *why = std::strerror(errno);
  if (ok && std::rename(staged.c_str(), path.c_str()) != 0) ok = false, *why = std::strerror(errno);
  if (!ok) std::remove(staged.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  size_t every = 0;
  int at = 1;
  if (at < argc && std::strcmp(argv[at], "--harden-every") == 0) {
    if (at + 1 >= argc) return Usage();
    char* end = nullptr;
    unsigned long value = std::strtoul(argv[at + 1], &end, 10);
    // Refuses an empty argument, trailing text ("12x" stops at the x) and 0, which stands for no
    // hardening below.
    if (!*argv[at + 1] || *end || value == 0) return Usage();
    every = value;
    at += 2;
  }
  // With the option at is 3, so argc must be 6; without it, 4.
  if (argc - at != 3) return Usage();
  std::string oldPath = argv[at], newPath = argv[at + 1], patchPath = argv[at + 2];

  std::string oldText, newText, why;
  if (!ReadFile(oldPath, &oldText, &why)) return Fail(oldPath, "cannot read", why.c_str());
  if (every) {
    newText = DemoTools::HardenLevels(oldText, every);
    // Written before the patch is made, so it stays if a later step fails.
    if (!WriteFile(newPath, newText.data(), newText.size(), &why)) return Fail(newPath, "cannot write", why.c_str());
  } else if (!ReadFile(newPath, &newText, &why)) {
    return Fail(newPath, "cannot read", why.c_str());
  }

  Corvanta::ArchiveTools::Bytes patch;
  auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
  if (!Corvanta::ArchiveTools::WriteBsdpPatch(bytes(oldText), oldText.size(), bytes(newText), newText.size(), &patch, &why))
    return Fail(patchPath, "cannot make", why.c_str());
  if (!WriteFile(patchPath, patch.data(), patch.size(), &why)) return Fail(patchPath, "cannot write", why.c_str());

  uint8_t digest[16];
  // Two digits for each of 16 bytes, and the terminator.
  char hex[33];
  Corvanta::Crypto::Md5Digest(digest, newText.data(), newText.size());
  Corvanta::Crypto::DigestToHex(digest, 16, hex);
  std::printf("make_update_patch: %s: %zu -> %zu bytes in a %zu-byte patch, target md5 %s\n", patchPath.c_str(),
              oldText.size(), newText.size(), patch.size(), hex);
  return 0;
}
