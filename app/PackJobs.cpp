#include "PackJobs.h"

#include <unistd.h>

#include "Corvanta/Crypto.h"
#include "Corvanta/Debug.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Log.h"

namespace Demo {
namespace {
constexpr const char* kLog = "Logs/Demo.log";

bool Report(Shared* shared, const std::string& path, const std::string& message) {
  Corvanta::Log::Printf(0, kLog, "%s: %s\n", path.c_str(), message.c_str());
  shared->outcomes.Push(Outcome{path, false, message, 0, 0});
  return false;
}

std::string LastErrorText() {
  Corvanta::Error::Record* r = Corvanta::Error::GetRecords();
  return "error " + std::to_string(Corvanta::Error::GetLastError()) + (r && r->text ? std::string(": ") + r->text : "");
}

// Reads a whole file through the file-system request stack.
bool ReadWhole(const std::string& path, Corvanta::Util::ByteBuffer* out) {
  Corvanta::File::Handle* handle = nullptr;
  if (!Corvanta::File::Open(path.c_str(), Corvanta::File::kModeReadExisting, &handle)) return false;
  Corvanta::File::Info info{};
  bool ok = Corvanta::File::GetInfo(handle, &info) && info.size < (uint64_t(1) << 32) &&
            out->Resize(size_t(info.size)) && (info.size == 0 || Corvanta::File::ReadExact(handle, out->bytes, uint32_t(info.size)));
  return Corvanta::File::Close(handle) && ok;
}

bool WriteWhole(const std::string& path, const Corvanta::Util::ByteBuffer& data) {
  Corvanta::File::Handle* handle = nullptr;
  if (!Corvanta::File::Open(path.c_str(), Corvanta::File::kModeCreateNewWrite, &handle)) return false;
  uint32_t count = uint32_t(data.size);
  bool ok = Corvanta::File::Write(handle, data.bytes, &count) && count == data.size && Corvanta::File::Flush(handle);
  return Corvanta::File::Close(handle) && ok;
}
}  // namespace

bool ReadJob::Run() {
  if (shared->cancel) return Report(shared, relative, "cancelled");
  auto* data = new FileData;
  SetOutput(data);
  if (!ReadWhole(source + "/" + relative, &data->bytes)) return Report(shared, relative, "cannot read: " + LastErrorText());
  return true;
}

bool PackJob::Run() {
  auto* input = static_cast<FileData*>(GetInput(0));
  // A skipped job never runs, so a pack job always has the bytes of its read job.
  CORVANTA_ASSERT_MESSAGE(input != nullptr, "pack job without input");
  auto* packed = new FileData;
  SetOutput(packed);
  packed->originalSize = input->bytes.size;
  Corvanta::Crypto::Md5Digest(packed->md5, input->bytes.bytes, input->bytes.size);
  if (!PackBytes(input->bytes.bytes, input->bytes.size, &packed->bytes)) return Report(shared, relative, "cannot pack");
  return true;
}

bool WriteJob::Run() {
  auto* packed = static_cast<FileData*>(GetInput(0));
  CORVANTA_ASSERT_MESSAGE(packed != nullptr, "write job without input");
  std::string final = target + "/" + relative + ".pack";
  // Staged under a temporary name; only a checked copy gets the final name.
  std::string staged = final + ".temp-" + std::to_string(getpid());
  if (!Corvanta::File::EnsureParentDirectory(final.c_str())) return Report(shared, relative, "cannot create its folder: " + LastErrorText());
  if (!WriteWhole(staged, packed->bytes)) {
    Corvanta::File::Delete(staged.c_str());
    return Report(shared, relative, "cannot write: " + LastErrorText());
  }
  Corvanta::Util::ByteBuffer back, unpacked;
  std::string problem;
  if (!ReadWhole(staged, &back)) problem = "cannot read back: " + LastErrorText();
  else if (!UnpackBytes(back.bytes, back.size, &unpacked, &problem)) problem = "check failed: " + problem;
  else if (unpacked.size != packed->originalSize) problem = "check failed: size differs";
  if (problem.empty() && !Corvanta::File::Move(staged.c_str(), final.c_str())) problem = "cannot commit: " + LastErrorText();
  if (!problem.empty()) {
    Corvanta::File::Delete(staged.c_str());
    return Report(shared, relative, problem);
  }
  char hex[33];
  Corvanta::Crypto::DigestToHex(packed->md5, 16, hex);
  Corvanta::Log::Printf(0, kLog, "%s: %llu -> %llu bytes, md5 %s\n", relative.c_str(), (unsigned long long)packed->originalSize,
                        (unsigned long long)packed->bytes.size, hex);
  shared->outcomes.Push(Outcome{relative, true, hex, packed->originalSize, packed->bytes.size});
  SetOutput(new Corvanta::Jobs::JobData);
  return true;
}

}  // namespace Demo
