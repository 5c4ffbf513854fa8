// The installer's wrappers of the archive library: VRKArchive holds an open archive, VRKEnumerator
// lists the names of one, VRKFile reads an archived (or loose) file. Every failure is an
// InstallerStatus with a localised message naming the file and the archive.
//
// Each wrapper owns what it holds and gives it back when it ends; it can be moved, not copied.
// A wrapper is used by one thread at a time; the library beneath is thread-safe.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

class VRKArchive {
 public:
  VRKArchive() = default;
  ~VRKArchive();
  VRKArchive(VRKArchive&& other) noexcept;
  VRKArchive& operator=(VRKArchive&& other) noexcept;

  // Opens the archive file (either path form) with the flags and kArchiveDiskRefresh.
  [[nodiscard]] InstallerStatus Open(const char* path, uint32_t priority, uint32_t flags);
  // Opens an archive file enciphered as a whole with the key (keyLength below 1: not enciphered).
  [[nodiscard]] InstallerStatus Open(const char* path, const uint8_t* key, int32_t keyLength, uint32_t priority,
                                     uint32_t flags);
  // Closes the archive; the wrapper is empty afterwards also when the close failed (a written
  // archive whose changes did not reach the disk).
  [[nodiscard]] InstallerStatus Close();
  bool IsOpen() const { return handle_ != 0; }
  ArchiveHandle GetHandle() const { return handle_; }

 private:
  InstallerStatus CheckNotOpen(const std::string& path) const;
  ArchiveHandle handle_ = 0;
};

class VRKEnumerator {
 public:
  VRKEnumerator() = default;
  ~VRKEnumerator();
  VRKEnumerator(const VRKEnumerator&) = delete;
  VRKEnumerator& operator=(const VRKEnumerator&) = delete;

  // The names below the mask (null: all) of the archive; flags as SFileOpenArchiveEnumerator's.
  [[nodiscard]] InstallerStatus Open(ArchiveHandle archive, const char* mask, uint32_t flags);
  // The next name as stored ('\' separators; outside input), or "" when the enumeration is done.
  // *deleteMarker (optional) tells a delete marker from a file.
  [[nodiscard]] InstallerStatus Enumerate(std::string& name, bool* deleteMarker = nullptr);
  bool IsOpen() const { return enumerator_ != nullptr; }

 private:
  Varko::Enumerator* enumerator_ = nullptr;
  ArchiveHandle archive_ = 0;
};

class VRKFile {
 public:
  using Md5 = std::array<uint8_t, 16>;
  static constexpr int64_t kAnySize = -1;

  VRKFile() = default;
  ~VRKFile();
  VRKFile(VRKFile&& other) noexcept;
  VRKFile& operator=(VRKFile&& other) noexcept;

  // Opens the name in the archive (0: every open archive by priority, a loose file at the base
  // path first), with an MD5 filter (null or all zero: none) and a required stored size.
  [[nodiscard]] InstallerStatus Open(const char* name, const uint8_t* md5, ArchiveHandle archive, int64_t requiredSize);
  [[nodiscard]] InstallerStatus Open(const char* name, Md5 md5);
  [[nodiscard]] InstallerStatus Open(const char* name, ArchiveHandle archive);

  // The open calls beneath: *out is the caller's to close with SFileCloseFile.
  [[nodiscard]] static InstallerStatus OpenFromArchive(const char* name, const uint8_t* md5, ArchiveHandle archive,
                                                       uint32_t flags, ArchiveFileHandle** out,
                                                       int64_t requiredSize = kAnySize);
  [[nodiscard]] static InstallerStatus OpenFromArchive(const char* name, const uint8_t* md5, ArchiveHandle archive,
                                                       uint32_t flags, ArchiveFileHandle** out, int64_t requiredSize,
                                                       uint32_t blockIndexHint);
  // The same, and the file no longer keeps its archives open.
  [[nodiscard]] static InstallerStatus OpenDetached(const char* name, const uint8_t* md5, ArchiveHandle archive,
                                                    uint32_t flags, ArchiveFileHandle** out);
  // Whether the archive (0: any) holds the name; *found is the archive given when it does.
  [[nodiscard]] static InstallerStatus FindInArchive(ArchiveHandle* found, const char* name, const uint8_t* md5,
                                                     ArchiveHandle archive);

  [[nodiscard]] static InstallerStatus GetFileSize(uint32_t* size, ArchiveFileHandle* cell);
  [[nodiscard]] InstallerStatus GetSize(uint32_t* size) const { return GetFileSize(size, cell_); }
  // Exactly length bytes at the file's position; a read that would cross the end fails.
  [[nodiscard]] InstallerStatus Read(uint32_t length, void* buffer);
  // The whole file into the buffer (the caller's). A file that cannot be opened leaves the buffer
  // alone; any later failure leaves it empty. An empty file gives an empty buffer.
  [[nodiscard]] static InstallerStatus ReadEntireFile(const char* name, ArchiveHandle archive, Util::ByteBuffer& out);
  [[nodiscard]] static InstallerStatus ReadEntireFile(const char* name, Util::ByteBuffer& out) {
    return ReadEntireFile(name, 0, out);
  }

  void Close();
  bool IsOpen() const { return cell_ != nullptr; }
  ArchiveFileHandle* GetHandle() const { return cell_; }
  // The name the file was opened with; "" when closed.
  std::string GetName() const;
  // The path of the archive the file was asked from; "<unknown>" for all archives (0) or one
  // that cannot be named.
  std::string GetArchiveName() const;
  uint32_t GetCRC32() const { return SFileGetFileCRC32(cell_); }

 private:
  ArchiveHandle archive_ = 0;
  ArchiveFileHandle* cell_ = nullptr;
};

}  // namespace Corvanta::Installer
