/*
 * Reads or writes a file in one call, reporting failure as false and leaving the reason to the
 * error text built here.
 */
#include "WholeFile.h"

#include "Corvanta/Error.h"
#include "Corvanta/File.h"

namespace Demo {

bool ReadWhole(const std::string& path, Corvanta::Util::ByteBuffer* out) {
  Corvanta::File::Handle* handle = nullptr;
  if (!Corvanta::File::Open(path.c_str(), Corvanta::File::kModeReadExisting, &handle)) return false;
  Corvanta::File::Info info{};
  // The size must stay below 4 GiB because the read takes a 32-bit count: 4294967296 would turn
  // into 0. An empty file skips the read.
  bool ok = Corvanta::File::GetInfo(handle, &info) && info.size < (uint64_t(1) << 32) && out->Resize(size_t(info.size)) &&
            (info.size == 0 || Corvanta::File::ReadExact(handle, out->bytes, uint32_t(info.size)));
  // Close stands first so that the handle is closed even after a failed read.
  return Corvanta::File::Close(handle) && ok;
}

bool WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  Corvanta::File::Handle* handle = nullptr;
  if (!Corvanta::File::Open(path.c_str(), Corvanta::File::kModeCreateNewWrite, &handle)) return false;
  uint32_t count = uint32_t(size);
  // Write updates count, so a short write is caught by comparing it with size.
  bool ok = size <= UINT32_MAX && (size == 0 || (Corvanta::File::Write(handle, data, &count) && count == size)) &&
            Corvanta::File::Flush(handle);
  return Corvanta::File::Close(handle) && ok;
}

std::string LastErrorText() {
  Corvanta::Error::Record* r = Corvanta::Error::GetRecords();
  // Without a record or its text, only the code remains, as in "error 2".
  return "error " + std::to_string(Corvanta::Error::GetLastError()) + (r && r->text ? std::string(": ") + r->text : "");
}

std::string DiscardStaged(const std::string& path) {
  if (Corvanta::File::Delete(path.c_str())) return "";
  return "; the partial file " + path + " stays (" + LastErrorText() + ")";
}

}  // namespace Demo
