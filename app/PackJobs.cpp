#include "PackJobs.h"

#include <cstring>

#include "Corvanta/Crypto.h"
#include "Corvanta/Debug.h"
#include "Corvanta/Log.h"
#include "WholeFile.h"

namespace Demo {
namespace {
constexpr const char* kLog = "Logs/Demo.log";

bool Report(Shared* shared, const std::string& path, const std::string& message) {
  Corvanta::Log::Printf(0, kLog, "%s: %s\n", path.c_str(), message.c_str());
  shared->outcomes.Push(Outcome{path, false, message, 0, 0});
  return false;
}
}  // namespace

bool ReadJob::Run() {
  if (shared->cancel) return Report(shared, relative, "cancelled");
  auto* data = new FileData;
  SetOutput(data);
  if (!ReadWhole(source + "/" + relative, &data->bytes)) return Report(shared, relative, "cannot read: " + LastErrorText());
  return true;
}

bool WriteJob::Run() {
  auto* input = static_cast<FileData*>(GetInput(0));
  // A skipped job never runs, so a write job always has the bytes of its read job.
  CORVANTA_ASSERT_MESSAGE(input != nullptr, "write job without input");
  const std::string name = DemoTools::VrkPack::ArchiveName(relative);
  std::string error;
  if (!DemoTools::VrkPack::AddBytes(shared->archive, name, input->bytes.bytes, input->bytes.size, shared->settings, &error))
    return Report(shared, relative, error);
  FileEntry entry{};
  if (!SFileGetFileEntry(shared->archive, name.c_str(), nullptr, 0, nullptr, nullptr, &entry))
    return Report(shared, relative, "written but not found: " + DemoTools::VrkPack::LibraryError());
  char hex[33];
  Corvanta::Crypto::DigestToHex(entry.md5, 16, hex);
  Corvanta::Log::Printf(0, kLog, "%s: %llu -> %llu bytes, md5 %s\n", relative.c_str(), (unsigned long long)entry.fileSize,
                        (unsigned long long)entry.storedSize, hex);
  shared->outcomes.Push(Outcome{relative, true, hex, entry.fileSize, entry.storedSize});
  SetOutput(new Corvanta::Jobs::JobData);
  return true;
}

bool CheckJob::Run() {
  if (shared->cancel) return Report(shared, relative, "cancelled");
  Corvanta::Util::ByteBuffer original;
  if (!ReadWhole(source + "/" + relative, &original)) return Report(shared, relative, "cannot read: " + LastErrorText());
  uint8_t expected[16];
  Corvanta::Crypto::Md5Digest(expected, original.bytes, original.size);
  DemoTools::VrkPack::FileCheck check;
  std::string error;
  // ReadBack compares with the archive's recorded sums; the payload's MD5 is checked here.
  if (!DemoTools::VrkPack::ReadBack(shared->archive, DemoTools::VrkPack::ArchiveName(relative), nullptr, &check, &error))
    return Report(shared, relative, "check failed: " + error);
  if (!check.md5Recorded) return Report(shared, relative, "check failed: the archive recorded no MD5");
  if (check.size != original.size || std::memcmp(check.md5, expected, 16) != 0)
    return Report(shared, relative, "check failed: the archived file differs from the payload file");
  char hex[33];
  Corvanta::Crypto::DigestToHex(check.md5, 16, hex);
  shared->outcomes.Push(Outcome{relative, true, hex, check.size, 0});
  SetOutput(new Corvanta::Jobs::JobData);
  return true;
}

}  // namespace Demo
