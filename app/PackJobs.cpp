#include "PackJobs.h"

#include <unistd.h>

#include "Corvanta/Crypto.h"
#include "Corvanta/Debug.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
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
  if (!WriteWhole(staged, packed->bytes.bytes, packed->bytes.size)) {
    std::string problem = "cannot write: " + LastErrorText();
    return Report(shared, relative, problem + DiscardStaged(staged));
  }
  Corvanta::Util::ByteBuffer back, unpacked;
  std::string problem;
  if (!ReadWhole(staged, &back)) problem = "cannot read back: " + LastErrorText();
  else if (!UnpackBytes(back.bytes, back.size, &unpacked, &problem)) problem = "check failed: " + problem;
  else if (unpacked.size != packed->originalSize) problem = "check failed: size differs";
  if (problem.empty() && !Corvanta::File::Move(staged.c_str(), final.c_str())) problem = "cannot commit: " + LastErrorText();
  if (!problem.empty()) return Report(shared, relative, problem + DiscardStaged(staged));
  char hex[33];
  Corvanta::Crypto::DigestToHex(packed->md5, 16, hex);
  Corvanta::Log::Printf(0, kLog, "%s: %llu -> %llu bytes, md5 %s\n", relative.c_str(), (unsigned long long)packed->originalSize,
                        (unsigned long long)packed->bytes.size, hex);
  shared->outcomes.Push(Outcome{relative, true, hex, packed->originalSize, packed->bytes.size});
  SetOutput(new Corvanta::Jobs::JobData);
  return true;
}

}  // namespace Demo
