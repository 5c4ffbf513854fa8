/*
 * Moves files between a disk folder and an archive through the SFile calls. Packing walks the
 * folder, sorts the names, streams each file into an archive under a temporary name and renames it
 * once it has been closed. Extraction splits the entry name into checked components, steps down
 * through folder descriptors, and lets the read-back feed a temporary file that gets its name only
 * after size and checksums match. Functions report failure by returning false with a text in the
 * caller's error string, which must not be null. Library error texts are taken right after the
 * failing call, since they come from the thread's last error.
 */
#include "Corvanta/Archive/Tools/VrkPack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Error.h"

namespace Corvanta::ArchiveTools::VrkPack {
namespace {

// It also bounds the memory used per file, since the streaming loops reuse one buffer of this
// size.
constexpr size_t kPiece = 1 << 20;  // bytes moved per read or write call

struct NamedStep {
  const char* name;
  System_SComp::Step step;
};
// The second number is the step's level, which CreateArchive puts into the high byte of the list
// entry. A new name must be added to the message in ParseCompression too.
constexpr NamedStep kSteps[] = {
    {"zlib", {System_SComp::kMaskZlib, 0}},
    {"zlib-best", {System_SComp::kMaskZlib, 1}},
    {"zlib-fast", {System_SComp::kMaskZlib, 2}},
    {"bzip2", {System_SComp::kMaskBzip2, 0}},
    {"lzma", {System_SComp::kMaskLzma, 0}},
    {"sparse", {System_SComp::kMaskSparse, 0}},
    {"sparse-zlib", {System_SComp::kMaskSparseZlib, 0}},
    {"sparse-bzip2", {System_SComp::kMaskSparseBzip2, 0}},
};

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one. SafeComponents
// relies on both, to find empty components and to take the first part without a check.
std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find_first_of(separators, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Reads errno as it stands, so nothing that can change it may run between the failing call and
// this one. Returns false so that callers can return it directly.
bool Errno(std::string* error, const std::string& what, const std::string& path) {
  *error = what + " \"" + path + "\": " + std::strerror(errno);
  return false;
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  // A negative value means that nothing is open. Copying is deleted because two owners would close
  // the same number twice, and the second close could hit a descriptor opened in between.
  int fd = -1;
  explicit Descriptor(int value) : fd(value) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

// Reads exactly length bytes, or fewer only at the end of the file.
ssize_t ReadFull(int fd, uint8_t* buffer, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::read(fd, buffer + done, length - done);
    // A signal can interrupt the call before it moves a byte; that is not a failure, and the same
    // range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += size_t(n);
  }
  return ssize_t(done);
}

bool WriteFull(int fd, const uint8_t* data, size_t length) {
  while (length) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as a failure too, since trying again without progress could loop for
    // ever.
    if (n <= 0) return false;
    data += n;
    length -= size_t(n);
  }
  return true;
}

// An entry without a recorded MD5 has all 16 bytes zero.
bool HasMd5(const uint8_t md5[16]) {
  return std::any_of(md5, md5 + 16, [](uint8_t b) { return b != 0; });
}

bool Walk(const std::string& root, const std::string& prefix, std::vector<std::string>* out, std::string* error) {
  const std::string path = prefix.empty() ? root : root + "/" + prefix;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return Errno(error, "cannot list", path);
  // Subfolders are gathered first and entered only after closedir, so one directory stream is open
  // at a time however deep the tree goes.
  std::vector<std::string> folders;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // has to be zero before the loop.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // The link itself is examined, not its target. A link to a folder is therefore not entered,
    // and a link back to a parent cannot make the walk endless.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ::closedir(dir);
      return Errno(error, "cannot look at", path + "/" + name);
    }
    const std::string relative = prefix.empty() ? name : prefix + "/" + name;
    if (S_ISDIR(st.st_mode)) folders.push_back(relative);
    else if (S_ISREG(st.st_mode)) out->push_back(relative);
  }
  // Kept before closedir, which may change errno.
  const int failure = errno;
  ::closedir(dir);
  if (failure) return errno = failure, Errno(error, "cannot list", path);
  for (const std::string& folder : folders)
    if (!Walk(root, folder, out, error)) return false;
  return true;
}

// With an empty compression list CreateArchive sets no list either, so the two agree that the
// files are stored unchanged.
uint32_t EntryFlags(const Settings& settings) { return settings.compression.empty() ? 0 : kFileCompress; }

// Creates the entry. The library refuses a name already there or one with a line end without a
// code, so the reason is told here.
bool CreateEntry(ArchiveHandle archive, const std::string& name, uint32_t size, const Settings& settings,
                 ArchiveFileHandle** cell, std::string* error) {
  // On success the caller owns the cell and must close it, which is also what finishes the entry.
  if (SFileCreateFile(archive, name.c_str(), size, EntryFlags(settings), cell)) return true;
  if (name.find_first_of("\r\n") != std::string::npos)
    *error = "cannot add \"" + name + "\": the listfile cannot hold a name with a line end";
  else if (SFileHasFile(archive, name.c_str(), 0, nullptr) == kLookupArchived)
    *error = "cannot add \"" + name + "\": the archive holds that name already";
  else
    *error = "cannot add \"" + name + "\": " + LibraryError();
  return false;
}

// The archive's file of that name, opened for reading.
bool OpenEntry(ArchiveHandle archive, const std::string& name, ArchiveFileHandle** cell, std::string* error) {
  if (SFileOpenFile(archive, name.c_str(), 0, cell) != kFileResultArchived) {
    *error = "cannot open \"" + name + "\" in the archive: " + LibraryError();
    return false;
  }
  return true;
}

}  // namespace

std::string LibraryError() {
  // The code belongs to the latest failure, so this must run before another library call can
  // replace it.
  const uint32_t code = SFileGetLastError();
  if (code == SFILE_ERROR_SUCCESS) return "refused by the archive library";
  std::string text = "error " + std::to_string(code);
  // The newest record explains the code only when it carries that code.
  if (const Corvanta::Error::Record* r = Corvanta::Error::GetRecords(); r && r->text && r->code == code)
    text += std::string(" (") + r->text + ")";
  return text;
}

bool ParseCompression(const std::string& text, std::vector<System_SComp::Step>* steps, std::string* error) {
  // "none" counts only as the whole text; "zlib,none" is refused as an unknown name. After a
  // refusal the steps before the unknown name are still in the list.
  steps->clear();
  if (text == "none") return true;
  for (const std::string& part : Split(text, ",")) {
    const auto* found = std::find_if(std::begin(kSteps), std::end(kSteps),
                                     [&](const NamedStep& s) { return part == s.name; });
    if (found == std::end(kSteps)) {
      *error = "unknown compression \"" + part + "\" (zlib, zlib-best, zlib-fast, bzip2, lzma, sparse, sparse-zlib, "
               "sparse-bzip2, or none)";
      return false;
    }
    steps->push_back(found->step);
  }
  return true;
}

bool ParseChecksums(const std::string& text, uint32_t* flags, std::string* error) {
  *flags = 0;
  if (text == "none") return true;
  for (const std::string& part : Split(text, ",")) {
    // Flags are combined with OR, so a repeated name changes nothing.
    if (part == "crc32") *flags |= kChecksumCrc32;
    else if (part == "md5") *flags |= kChecksumMd5;
    else return *error = "unknown checksum \"" + part + "\" (crc32, md5, or none)", false;
  }
  return true;
}

bool CheckSettings(const Settings& settings, std::string* error) {
  // A power of two has a single bit set: 4096 gives 8 units and 8 & 7 is 0, while 1536 gives 3 and
  // 3 & 2 is not 0. The test for less than 512 is needed because a size of 0 would pass the other
  // two.
  const uint32_t units = settings.sectorSize / 512;
  if (settings.sectorSize < 512 || settings.sectorSize % 512 || (units & (units - 1)))
    return *error = "the sector size must be 512 times a power of two", false;
  if (settings.formatVersion != 1 && settings.formatVersion != 3)
    return *error = "the format version must be 1 or 3", false;
  if (settings.rawChunkSize && settings.formatVersion != 3)
    return *error = "raw chunk MD5s need format version 3", false;
  return true;
}

bool CreateArchive(const std::string& path, const Settings& settings, ArchiveHandle* out, std::string* error) {
  *out = 0;
  // Checked before the disk file is opened, so bad settings create nothing.
  if (!CheckSettings(settings, error)) return false;
  ArchiveFileHandle* file = nullptr;
  if (!System_Varko::OpenDiskFileIO(path.c_str(), 0, &file))
    return *error = "cannot create \"" + path + "\": " + LibraryError(), false;
  SFileCreateParams params;
  SFileInitCreateParams(&params);
  params.sectorSize = settings.sectorSize;
  params.compressTables = settings.compressTables;
  params.forceExtendedHeader = settings.formatVersion == 3;
  params.rawChunkSize = settings.rawChunkSize;
  const bool created = SFileCreateArchive(file, path.c_str(), 0, 0, out, &params);
  // The text is built before the release below, which is another library call and could replace
  // the error code.
  if (!created) *error = "cannot create an archive in \"" + path + "\": " + LibraryError();
  // The archive holds its own reference to the file.
  if (!System_Varko::ReleaseIOHandle(&file) && created) {
    *error = "cannot close \"" + path + "\": " + LibraryError();
    SFileAbortArchive(*out);
    *out = 0;
    return false;
  }
  // Comes after the release on purpose: the reference to the file has to be dropped whether or not
  // the archive was created.
  if (!created) return false;
  std::vector<uint16_t> steps;
  // The mask goes into the low byte and the level into the high byte, so level 1 adds 0x100 to the
  // mask.
  for (const System_SComp::Step& step : settings.compression) steps.push_back(uint16_t(step.mask | step.level << 8));
  if (!steps.empty()) SFileSetCompressionList(*out, uint32_t(steps.size()), steps.data());
  (void)SFileSetChecksumFlags(*out, settings.checksumFlags);  // a handle just made is valid
  return true;
}

bool OpenArchive(const std::string& path, ArchiveHandle* out, std::string* error) {
  if (!SFileOpenArchive(path.c_str(), 0, kArchiveLoadTables, out))
    return *error = "cannot open the archive \"" + path + "\": " + LibraryError(), false;
  return true;
}

bool CloseArchive(ArchiveHandle archive, const std::string& path, std::string* error) {
  if (!SFileCloseArchive(archive))
    return *error = "cannot finish the archive \"" + path + "\": " + LibraryError(), false;
  return true;
}

std::string ArchiveName(const std::string& relative) {
  std::string name = relative;
  // CollectFiles gives '/' separators, and SafeComponents splits at both kinds, so a packed name
  // leads back to the same folders.
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

bool CollectFiles(const std::string& folder, std::vector<std::string>* relative, std::string* error) {
  relative->clear();
  if (!Walk(folder, "", relative, error)) return false;
  // readdir has no fixed order; sorting makes the order of the files in the archive depend on
  // their names alone.
  std::sort(relative->begin(), relative->end());
  return true;
}

bool AddBytes(ArchiveHandle archive, const std::string& name, const uint8_t* data, size_t size,
              const Settings& settings, std::string* error) {
  if (size > UINT32_MAX) return *error = "\"" + name + "\" is too large for an archived file (4 GiB or more)", false;
  ArchiveFileHandle* cell = nullptr;
  if (!CreateEntry(archive, name, uint32_t(size), settings, &cell, error)) return false;
  bool written = true;
  // An empty file skips the loop and still gets its entry. A file of 2.5 MiB goes in as two pieces
  // of 1 MiB and one of 512 KiB.
  for (size_t at = 0; written && at < size; at += kPiece)
    written = SFileWriteFile(cell, data + at, uint32_t(std::min(kPiece, size - at)));
  if (!written) *error = "cannot write \"" + name + "\" into the archive: " + LibraryError();
  // The close finishes the entry; a failed one means the file did not reach the archive.
  if (!SFileCloseFile(cell) && written) {
    *error = "cannot finish \"" + name + "\" in the archive: " + LibraryError();
    written = false;
  }
  return written;
}

bool AddDiskFile(ArchiveHandle archive, const std::string& name, const std::string& path, const Settings& settings,
                 uint64_t* size, std::string* error) {
  // O_NOFOLLOW refuses a link that took the file's place after the folder was walked.
  Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat st {};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0) return Errno(error, "cannot open", path);
  if (uint64_t(st.st_size) > UINT32_MAX) return *error = "\"" + path + "\" is too large for an archived file (4 GiB or more)", false;
  *size = uint64_t(st.st_size);
  ArchiveFileHandle* cell = nullptr;
  // The entry is created with the size seen by fstat, so exactly that many bytes must follow.
  // Bytes appended to the file later are not read.
  if (!CreateEntry(archive, name, uint32_t(st.st_size), settings, &cell, error)) return false;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPiece]);
  uint64_t left = *size;
  bool ok = true;
  while (ok && left) {
    // A short piece is still written and counted. If the file ended early, the next read returns 0
    // while bytes are left, and that is reported as a file that became shorter.
    const ssize_t n = ReadFull(in.fd, buffer.get(), size_t(std::min<uint64_t>(kPiece, left)));
    if (n <= 0) {
      ok = n < 0 ? Errno(error, "cannot read", path) : (*error = "\"" + path + "\" became shorter while packed", false);
    } else if (!SFileWriteFile(cell, buffer.get(), uint32_t(n))) {
      *error = "cannot write \"" + name + "\" into the archive: " + LibraryError();
      ok = false;
    } else {
      left -= uint64_t(n);
    }
  }
  // The cell is closed after a failure as well, before the entry is removed. The first error text
  // is kept, since it names the cause.
  if (!SFileCloseFile(cell) && ok) {
    *error = "cannot finish \"" + name + "\" in the archive: " + LibraryError();
    ok = false;
  }
  // A file that could not be written completely is taken out again, so the archive never names it.
  if (!ok) (void)SFileRemoveFile(archive, name.c_str(), 0);
  return ok;
}

bool PackFolder(const std::string& folder, const std::string& archivePath, const Settings& settings, bool replace,
                PackSummary* summary, std::string* error) {
  PackSummary unused;
  if (!summary) summary = &unused;
  *summary = {};
  if (!CheckSettings(settings, error)) return false;
  struct stat st {};
  // lstat sees a link itself, so even a link that leads nowhere counts as an existing archive.
  if (!replace && ::lstat(archivePath.c_str(), &st) == 0)
    return *error = "\"" + archivePath + "\" exists (--force replaces it)", false;
  std::vector<std::string> files;
  // The files are listed before the staged archive is created, so an archive written inside the
  // packed folder does not pack its own temporary file.
  if (!CollectFiles(folder, &files, error)) return false;
  // A name beside the final one keeps the rename within one file system, and the process number
  // keeps two packers apart.
  const std::string staged = archivePath + ".partial-" + std::to_string(::getpid());
  ArchiveHandle archive = 0;
  if (!CreateArchive(staged, settings, &archive, error)) return false;
  bool ok = true;
  for (const std::string& relative : files) {
    uint64_t size = 0;
    // The summary is raised only after a file is complete, so after a failure it holds the files
    // packed before it.
    if (!AddDiskFile(archive, ArchiveName(relative), folder + "/" + relative, settings, &size, error)) {
      ok = false;
      break;
    }
    ++summary->files;
    summary->bytes += size;
  }
  if (!ok) {
    SFileAbortArchive(archive);
    ::unlink(staged.c_str());
    return false;
  }
  // Closing writes the tables and the header, so the rename must wait for it. The error names the
  // final path, the one the caller knows.
  if (!CloseArchive(archive, archivePath, error)) {
    ::unlink(staged.c_str());
    return false;
  }
  if (::rename(staged.c_str(), archivePath.c_str()) != 0) {
    Errno(error, "cannot give the archive its name", archivePath);
    ::unlink(staged.c_str());
    return false;
  }
  // The archive is already in place here; if its size cannot be read, the summary keeps 0 and the
  // call still succeeds.
  if (::stat(archivePath.c_str(), &st) == 0) summary->archiveSize = uint64_t(st.st_size);
  return true;
}

bool ListFiles(ArchiveHandle archive, std::vector<ListedFile>* files, bool* complete, std::string* error) {
  files->clear();
  *complete = true;
  Corvanta::Varko::Enumerator* enumerator = nullptr;
  if (!SFileOpenArchiveEnumerator(archive, nullptr, kEnumFiles | kEnumRecurse, &enumerator)) {
    // An archive whose listfile does not name every entry lists what it names, in block order.
    *complete = false;
    if (!SFileOpenArchiveEnumerator(archive, nullptr, kEnumFiles | kEnumRecurse | kEnumBlockOrder, &enumerator))
      return *error = "cannot list the archive: " + LibraryError(), false;
  }
  // Holds a name of up to 1023 characters and its terminator.
  std::vector<char> buffer(1024);
  for (;;) {
    const uint32_t result = SFileEnumeratorNext(enumerator, buffer.data(), buffer.size());
    if (result == kEnumFile) {
      ListedFile file;
      file.name = buffer.data();
      if (SFileGetFileEntry(archive, file.name.c_str(), nullptr, 0, nullptr, nullptr, &file.entry))
        files->push_back(std::move(file));
      continue;
    }
    if (result == kEnumDoneIncomplete) *complete = false;
    // The enumerator has to be closed on this path too, since the return skips the close below.
    if (result == kEnumNameTooLong) {
      (void)SFileCloseEnumerator(enumerator);
      return *error = "the archive holds a name longer than 1023 characters", false;
    }
    break;
  }
  (void)SFileCloseEnumerator(enumerator);  // always true
  return true;
}

bool ReadBack(ArchiveHandle archive, const std::string& name, const std::function<bool(const uint8_t*, size_t)>& sink,
              FileCheck* check, std::string* error) {
  *check = {};
  FileEntry entry{};
  if (!SFileGetFileEntry(archive, name.c_str(), nullptr, 0, nullptr, nullptr, &entry))
    return *error = "\"" + name + "\" is not in the archive: " + LibraryError(), false;
  ArchiveFileHandle* cell = nullptr;
  if (!OpenEntry(archive, name, &cell, error)) return false;
  // The loop follows the size that the open file reports; it is compared with the size in the
  // entry after the read.
  const uint64_t size = SFileGetFileSize(cell);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPiece]);
  Corvanta::Crypto::Md5Context md5;
  Corvanta::Crypto::Md5Init(&md5);
  uLong crc = crc32(0, nullptr, 0);
  bool ok = true;
  while (ok && check->size < size) {
    uint32_t count = 0;
    const uint32_t want = uint32_t(std::min<uint64_t>(kPiece, size - check->size));
    // A read of 0 bytes before the expected end counts as an error, because the loop would
    // otherwise never advance. A shorter read than asked for is fine: the next pass asks for what
    // is left.
    if (!SFileReadFile(cell, buffer.get(), want, &count) || count == 0) {
      *error = "cannot read \"" + name + "\" at " + std::to_string(check->size) + ": " + LibraryError();
      ok = false;
      break;
    }
    crc = crc32(crc, buffer.get(), uInt(count));
    Corvanta::Crypto::Md5Update(&md5, buffer.get(), count);
    check->size += count;
    // The sink gets each piece before the checksums are known, so its data must be treated as
    // unproven until this call returns true. When the sink stops the read, no error text is set
    // here; the sink's owner must supply it.
    if (sink && !sink(buffer.get(), count)) ok = false;
  }
  (void)SFileCloseFile(cell);  // a file opened for reading has nothing to finish
  if (!ok) return false;
  check->crc32 = uint32_t(crc);
  Corvanta::Crypto::Md5Final(&md5, check->md5);
  // A zero CRC-32 or an all-zero MD5 in the entry means that none was recorded, and its comparison
  // below is skipped.
  check->crcRecorded = entry.crc32 != 0;
  check->md5Recorded = HasMd5(entry.md5);
  if (size != entry.fileSize)
    return *error = "\"" + name + "\" reads as " + std::to_string(size) + " bytes, its entry says " +
                    std::to_string(entry.fileSize), false;
  if (check->crcRecorded && entry.crc32 != check->crc32) return *error = "\"" + name + "\": CRC-32 mismatch", false;
  if (check->md5Recorded && std::memcmp(entry.md5, check->md5, 16) != 0)
    return *error = "\"" + name + "\": MD5 mismatch", false;
  return true;
}

bool SafeComponents(const std::string& name, std::vector<std::string>* components, std::string* error) {
  components->clear();
  if (name.empty()) return *error = "an empty name", false;
  // The system calls take C strings and would cut the name at the NUL, so the name used would
  // differ from the name checked.
  if (name.find('\0') != std::string::npos) return *error = "a name with a NUL character", false;
  if (name[0] == '\\' || name[0] == '/') return *error = "\"" + name + "\" is an absolute name", false;
  *components = Split(name, "\\/");
  const std::string& first = components->front();
  if (first.size() == 2 && first[1] == ':') return *error = "\"" + name + "\" has a drive prefix", false;
  // The name "a\..\b" is refused for its middle part, and "a\" for the empty part after the
  // separator.
  for (const std::string& part : *components)
    if (part.empty() || part == "." || part == "..")
      return *error = "\"" + name + "\" has an empty, \".\" or \"..\" component", false;
  return true;
}

bool ExtractFile(ArchiveHandle archive, const std::string& name, const std::string& folder, std::string* error) {
  std::vector<std::string> parts;
  if (!SafeComponents(name, &parts, error)) return *error = "refused: " + *error, false;
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return Errno(error, "cannot create", folder);
  // Here a link is followed, since the caller chose this folder; only the components that come
  // from the entry name refuse links. Descriptor cannot be moved, so it is held by a pointer that
  // can be.
  auto dir = std::make_unique<Descriptor>(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir->fd < 0) return Errno(error, "cannot open the folder", folder);
  std::string shown = folder;
  // Stops before the last component, which is the file's own name. For "a\b\c.txt" the loop enters
  // a and then b.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    shown += "/" + parts[i];
    // EEXIST does not say what is there; the open below decides whether it is a real folder.
    if (::mkdirat(dir->fd, parts[i].c_str(), 0755) != 0 && errno != EEXIST) return Errno(error, "cannot create", shown);
    // O_NOFOLLOW: a link planted in place of a folder is refused, never entered.
    auto next = std::make_unique<Descriptor>(
        ::openat(dir->fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next->fd < 0) return Errno(error, "refused: not a plain folder", shown);
    // Closes the parent's descriptor, which was needed until the child had been opened relative to
    // it. From here on the path is not looked up again, so renaming a folder meanwhile cannot lead
    // the write elsewhere.
    dir = std::move(next);
  }
  static std::atomic<uint32_t> serial{0};
  // The process number separates processes and the counter separates threads and calls. O_EXCL
  // below refuses the name if something already has it.
  const std::string staged = ".vrkpack-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  const std::string target = shown + "/" + parts.back();
  Descriptor out(::openat(dir->fd, staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.fd < 0) return Errno(error, "cannot create a file in", shown);
  std::string writeError;
  FileCheck check;
  const bool read = ReadBack(
      archive, name,
      [&](const uint8_t* data, size_t size) {
        if (WriteFull(out.fd, data, size)) return true;
        // The reason is taken at once, because ReadBack closes the archive file before it returns
        // and errno may have changed by then.
        writeError = std::string("cannot write \"") + target + "\": " + std::strerror(errno);
        return false;
      },
      &check, error);
  // The data is flushed to disk before the rename, so the final name does not appear ahead of its
  // content. After a failed read the flush is skipped.
  bool ok = read && ::fsync(out.fd) == 0;
  if (read && !ok) Errno(error, "cannot write", target);
  // A failed write stops ReadBack without a text of its own, so the one kept by the sink is used.
  if (!writeError.empty()) *error = writeError;
  // rename replaces whatever has the name, a link included, without touching what it points to.
  if (ok && ::renameat(dir->fd, staged.c_str(), dir->fd, parts.back().c_str()) != 0) {
    Errno(error, "cannot give the file its name", target);
    ok = false;
  }
  // After any failure the temporary file is removed, and whatever had the final name before is
  // left as it was.
  if (!ok) ::unlinkat(dir->fd, staged.c_str(), 0);
  return ok;
}

}  // namespace Corvanta::ArchiveTools::VrkPack
