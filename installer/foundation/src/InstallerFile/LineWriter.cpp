// LineWriter: text lines collected into writes of at least 4096 bytes.
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "InstallerFile/InstallerFileInternal.h"

namespace Corvanta::Installer {

LineWriter::LineWriter() { buffer_.reserve(kBufferSize); }

LineWriter::~LineWriter() { (void)Close(); }

InstallerStatus LineWriter::OpenForAppend(const char* path) {
  InstallerStatus status = Open(path);
  if (status.level > InstallerStatus::kWarning) return status;
  // Without the file's size the position would be all ones and the lines would land nowhere;
  // the file is given back rather than written at a wrong place.
  const uint64_t size = SFileGetFileSize(GetHandle());
  if (size == ~uint64_t(0) || SFileSetFilePointer(GetHandle(), 0, kSeekEnd) != uint32_t(size)) {
    status = FileStatus::Error(
        InstallerStatus::kActionOpen,
        FormatLocalizedString("{Error%dGettingSizeOf%s} {ContactTechSupport} (LineWriter::OpenForAppend)",
                              int(Error::GetLastError()), Path().c_str()));
    (void)InstallerFile::Close();  // nothing was written through it
  }
  return status;
}

InstallerStatus LineWriter::WriteLine(const std::string& text) {
  buffer_ += text;
  buffer_ += "\r\n";
  return buffer_.size() < kBufferSize ? InstallerStatus::OK : Flush();
}

InstallerStatus LineWriter::Write(const std::string& text) {
  buffer_ += text;
  return buffer_.size() < kBufferSize ? InstallerStatus::OK : Flush();
}

InstallerStatus LineWriter::Flush() {
  if (!IsOpen() || buffer_.empty()) return InstallerStatus::OK;
  InstallerStatus status = Overwrite(uint32_t(buffer_.size()), buffer_.data());
  buffer_.clear();  // keeps the reserved capacity
  return status;
}

InstallerStatus LineWriter::Close() {
  InstallerStatus status = Flush();
  status.Merge(InstallerFile::Close());
  return status;
}

}  // namespace Corvanta::Installer
