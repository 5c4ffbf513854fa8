// InstallerFile: one plain disk file opened through the archive library's file calls, whose every
// failure is an InstallerStatus with a localised message and an action kind. LineWriter: an
// InstallerFile with a 4096-byte buffer for text files written line by line with "\r\n" ends.
//
// Paths may be given in either form; the object keeps the file-system ('/') form. The destructors
// close (a LineWriter flushes first) and drop the status. An object belongs to one thread at a
// time.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// The classic four-character file type and creator codes ('TEXT' is 0x54455854).
struct TypeAndCreator {
  uint32_t fileType;
  uint32_t creator;
};

class InstallerFile {
 public:
  InstallerFile() = default;
  ~InstallerFile();
  InstallerFile(const InstallerFile&) = delete;
  InstallerFile& operator=(const InstallerFile&) = delete;

  bool IsOpen() const { return !path_.empty(); }
  // The open file's path in '/' form; "<unknown>" when closed.
  std::string GetName() const;
  ArchiveFileHandle* GetHandle() const { return handle_; }

  // An existing regular file, read and write or else read only; never creates one. Relative
  // paths are taken from the archive library's base path.
  [[nodiscard]] InstallerStatus Open(const char* path);
  // The file's resource fork (on this platform the sidecar file ".<name>.rsrc" beside it).
  [[nodiscard]] InstallerStatus OpenRF(const char* path);
  // Creates the file or truncates an existing one.
  [[nodiscard]] InstallerStatus Create(const char* path);
  // Creates the file exclusively, read and write: whatever stands at the path fails it, so it is
  // never truncated or taken over.
  [[nodiscard]] InstallerStatus CreateNew(const char* path);
  // Closes and forgets the path; a failed close (data that did not reach the disk) is an ERROR.
  [[nodiscard]] InstallerStatus Close();
  // Drops data the archive library still buffers and gives back the handle; the path stays, so a
  // later Close only forgets it.
  void CloseHandle();

  // Files of 4 GiB or more give 4294967295 and a WARNING.
  [[nodiscard]] InstallerStatus GetFileSize(uint32_t* size);
  // Sets the length with the space reserved on the disk, so a full disk fails here with action
  // kActionLackOfSpace whose text is the number of missing bytes.
  [[nodiscard]] InstallerStatus Resize(uint32_t size);
  // Reads exactly count bytes at the current position.
  [[nodiscard]] InstallerStatus Read(uint32_t count, void* destination);
  [[nodiscard]] InstallerStatus Overwrite(uint32_t count, const void* source);
  // The write itself, also for handles opened elsewhere.
  [[nodiscard]] static InstallerStatus OverwriteHandle(ArchiveFileHandle* handle, uint32_t count, const void* source);

  [[nodiscard]] InstallerStatus SetTypeAndCreator(const TypeAndCreator& codes);
  [[nodiscard]] InstallerStatus SetFinderFlags(uint16_t flags);

  // ReadWholeFile without a limit of its own: only files of 4 GiB or more are refused.
  static constexpr uint64_t kNoLimit = UINT64_MAX;

  // The whole file into the buffer (the caller's). A file that cannot be opened leaves the buffer
  // alone; any later failure leaves it empty. A file of more than limitBytes bytes is an ERROR
  // that names the path and the size, and nothing of it is read.
  [[nodiscard]] static InstallerStatus ReadWholeFile(const char* path, Util::ByteBuffer& buffer,
                                                     uint64_t limitBytes = kNoLimit);

 protected:
  const std::string& Path() const { return path_; }

 private:
  InstallerStatus OpenPosix(const std::string& path, const char* operation);
  // System_Varko::OpenDiskFileIO's flags: exclusively (0) or created or truncated.
  InstallerStatus CreatePosix(const std::string& path, uint32_t flags, const char* operation);

  std::string path_;
  ArchiveFileHandle* handle_ = nullptr;
};

class LineWriter : public InstallerFile {
 public:
  static constexpr size_t kBufferSize = 4096;

  LineWriter();
  ~LineWriter();

  // Opens an existing file and moves to its end; a failed move is an ERROR and closes it again.
  [[nodiscard]] InstallerStatus OpenForAppend(const char* path);
  // Appends the text and "\r\n"; writes the buffer out once it holds kBufferSize bytes or more.
  [[nodiscard]] InstallerStatus WriteLine(const std::string& text);
  // The same without the line end.
  [[nodiscard]] InstallerStatus Write(const std::string& text);
  // Writes the buffer out. The buffer is emptied also when the write fails (the status says the
  // text is lost).
  [[nodiscard]] InstallerStatus Flush();
  // Flush, then close; the worse of the two statuses.
  [[nodiscard]] InstallerStatus Close();

 private:
  std::string buffer_;
};

}  // namespace Corvanta::Installer
