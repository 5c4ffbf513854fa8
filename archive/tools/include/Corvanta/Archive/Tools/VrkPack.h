// The packer's calls: a folder packed into a VRK archive, its names listed, its files read back and
// checked, and files extracted into a folder. Everything about the archive goes through the SFile
// API; this layer only walks folders, moves bytes between the disk and the archive, and keeps
// archive entry names (outside input) from reaching outside the folder they are extracted into.
//
// Every call that fails says why in *error. Archive handles are the caller's to close.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/Archive/SComp.h"
#include "Corvanta/Archive/SFile.h"

namespace Corvanta::ArchiveTools::VrkPack {

struct Settings {
  uint32_t formatVersion = 1;  // 1 or 3
  uint32_t sectorSize = 4096;
  // Tried in turn on every sector, the smallest result kept; empty: files are stored unchanged.
  std::vector<System_SComp::Step> compression{{System_SComp::kMaskZlib, 0}};
  uint32_t checksumFlags = kChecksumCrc32 | kChecksumMd5;
  uint32_t rawChunkSize = 0;  // above 0: MD5s of raw chunks (format version 3)
  bool compressTables = false;
};

// "zlib,bzip2,lzma,sparse" (also zlib-best, zlib-fast, sparse-zlib, sparse-bzip2) or "none".
[[nodiscard]] bool ParseCompression(const std::string& text, std::vector<System_SComp::Step>* steps,
                                    std::string* error);
// "crc32,md5", "crc32", "md5" or "none".
[[nodiscard]] bool ParseChecksums(const std::string& text, uint32_t* flags, std::string* error);
// The settings must describe an archive the library can create (sector size, version, raw chunks).
[[nodiscard]] bool CheckSettings(const Settings& settings, std::string* error);

// Creates a new archive file (an existing file is refused) and opens it for writing with the
// settings' compression list and checksums.
[[nodiscard]] bool CreateArchive(const std::string& path, const Settings& settings, ArchiveHandle* out,
                                 std::string* error);
// Opens an archive for reading, its tables loaded.
[[nodiscard]] bool OpenArchive(const std::string& path, ArchiveHandle* out, std::string* error);
// Closes it; for a written archive this writes its tables and header, and a failure means the
// archive on disk is not complete.
[[nodiscard]] bool CloseArchive(ArchiveHandle archive, const std::string& path, std::string* error);

// The archive's name for a path relative to the packed folder: '\' separators.
std::string ArchiveName(const std::string& relative);
// Every regular file below the folder, relative to it with '/' separators, sorted. Links are
// neither followed nor packed.
[[nodiscard]] bool CollectFiles(const std::string& folder, std::vector<std::string>* relative, std::string* error);

// One new file of the archive from memory, or streamed from a disk file.
[[nodiscard]] bool AddBytes(ArchiveHandle archive, const std::string& name, const uint8_t* data, size_t size,
                            const Settings& settings, std::string* error);
[[nodiscard]] bool AddDiskFile(ArchiveHandle archive, const std::string& name, const std::string& path,
                               const Settings& settings, uint64_t* size, std::string* error);

struct PackSummary {
  size_t files = 0;
  uint64_t bytes = 0;        // of the packed files
  uint64_t archiveSize = 0;  // of the archive file
};
// Packs every file below the folder into a new archive. It is written under a temporary name
// beside the archive path and renamed when complete, so a failure leaves no archive behind; an
// existing archive is refused unless replace is set. The summary may be null.
[[nodiscard]] bool PackFolder(const std::string& folder, const std::string& archivePath, const Settings& settings,
                              bool replace, PackSummary* summary, std::string* error);

struct ListedFile {
  std::string name;  // as stored, '\' separators
  FileEntry entry{};
};
// The archive's files in listfile order. *complete is false when the listfile does not name every
// entry: the files found are then listed in block order.
[[nodiscard]] bool ListFiles(ArchiveHandle archive, std::vector<ListedFile>* files, bool* complete,
                             std::string* error);

struct FileCheck {
  uint64_t size = 0;
  uint32_t crc32 = 0;
  uint8_t md5[16] = {};
  bool crcRecorded = false, md5Recorded = false;  // the archive holds a value to compare with
};
// Reads the whole file through SFileReadFile, handing each piece to the sink (optional; false
// stops the read), and fails when the bytes read differ from the recorded CRC-32 or MD5 or from
// the file's size.
[[nodiscard]] bool ReadBack(ArchiveHandle archive, const std::string& name,
                            const std::function<bool(const uint8_t*, size_t)>& sink, FileCheck* check,
                            std::string* error);

// The components of an entry name ('\' or '/' separated), refused when it is absolute, has a drive
// prefix, an empty, "." or ".." component: such a name would not stay inside its folder.
[[nodiscard]] bool SafeComponents(const std::string& name, std::vector<std::string>* components, std::string* error);
// Writes the file below the folder (created when missing). Folders on the way are created and
// entered without following links; the file is written under a temporary name and renamed over
// whatever had its name, so a planted link is replaced, never written through.
[[nodiscard]] bool ExtractFile(ArchiveHandle archive, const std::string& name, const std::string& folder,
                               std::string* error);

// SFileGetLastError and the newest error record of the calling thread, as text.
std::string LibraryError();

}  // namespace Corvanta::ArchiveTools::VrkPack
