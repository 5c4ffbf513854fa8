/*
 * Does the work on one payload file at a time: reading its bytes, writing them into the archive,
 * and later comparing the archived copy with the payload. The read job hands its bytes to the
 * write job as its output, while the check job depends on no other job's output and reads both
 * copies itself. Writes and checks that succeed end in Finish, which counts the file in Shared and
 * advances the progress; a failure ends in Report and leaves the file uncounted. The totals in
 * Shared are atomic, so jobs on several threads can add to them without a lock.
 */
#include "PackJobs.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Corvanta/Crypto.h"
#include "Corvanta/Debug.h"
#include "Corvanta/Installer/InstallProgress.h"
#include "Corvanta/Installer/Progress.h"
#include "Corvanta/Log.h"
#include "WholeFile.h"

namespace Demo {
namespace {
constexpr const char* kLog = "Logs/Demo.log";

// Stops the installation: the engine cancels the other jobs once it sees the status.
bool Report(Corvanta::Installer::InstallerJob* job, const std::string& path, const std::string& message) {
  Corvanta::Log::Printf(0, kLog, "%s: %s\n", path.c_str(), message.c_str());
  job->ReportError(Corvanta::Installer::InstallerStatus::MakeError(path + ": " + message));
  return false;
}

// A file of the step is through: its line and its part of the step's progress.
void Finish(Shared* shared, const std::string& path, const char* md5, uint64_t originalSize, uint64_t packedSize) {
  // fetch_add returns the old count, so each file gets its own number, in order of completion and
  // not of the list: the first of 3 to finish shows 1/3.
  size_t done = shared->done.fetch_add(1) + 1;
  shared->in += originalSize;
  shared->out += packedSize;
  // The check job passes 0 here and so gets the line without a packed size.
  if (packedSize)
    PrintLine("%-8s [%zu/%zu] %-24s %8llu -> %8llu bytes  md5 %s", shared->verb, done, shared->count, path.c_str(),
              (unsigned long long)originalSize, (unsigned long long)packedSize, md5);
  else
    PrintLine("%-8s [%zu/%zu] %-24s %8llu bytes  md5 %s ok", shared->verb, done, shared->count, path.c_str(),
              (unsigned long long)originalSize, md5);
  Corvanta::Installer::GetProgressStack().CompleteStep(shared->stepWeight);
}
}  // namespace

void EnterStep(const DemoStep& step, const char* text) {
  Corvanta::Installer::ProgressStack& progress = Corvanta::Installer::GetProgressStack();
  // The range comes first, so that position 0 means its start: for the read-back step, 0.5 of the
  // whole. RunStep pops the range when the step ends.
  progress.PushRange(step.offset, step.size);
  progress.SetPosition(0.0f);
  Corvanta::Installer::InstallProgress::PostStatus(text, "", true);
}

void PrintLine(const char* format, ...) {
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  // Text beyond 1023 characters is cut off, and the line still ends with a zero.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  // One write, so that the progress line drawn by the main thread never lands inside it.
  std::printf("%s%s\n", terminal ? "\r\x1b[K" : "", line);
  std::fflush(stdout);
}

bool ReadJob::Execute() {
  auto* data = new FileData;
  // Attached before the read, so the failing return below has nothing to delete.
  SetOutput(data);
  if (!ReadWhole(source + "/" + relative, &data->bytes)) return Report(this, relative, "cannot read: " + LastErrorText());
  return true;
}

bool WriteJob::Execute() {
  auto* input = static_cast<FileData*>(GetInput(0));
  // A skipped job never runs, so a write job always has the bytes of its read job.
  CORVANTA_ASSERT_MESSAGE(input != nullptr, "write job without input");
  const std::string name = DemoTools::VrkPack::ArchiveName(relative);
  std::string error;
  if (!DemoTools::VrkPack::AddBytes(shared->archive, name, input->bytes.bytes, input->bytes.size, shared->settings, &error))
    return Report(this, relative, error);
  // The sizes and MD5 reported below come from the archive's own entry, looked up after the write;
  // a file whose entry is not found fails uncounted.
  FileEntry entry{};
  if (!SFileGetFileEntry(shared->archive, name.c_str(), nullptr, 0, nullptr, nullptr, &entry))
    return Report(this, relative, "written but not found: " + DemoTools::VrkPack::LibraryError());
  // 16 bytes give 32 hex digits, plus the ending zero.
  char hex[33];
  Corvanta::Crypto::DigestToHex(entry.md5, 16, hex);
  Corvanta::Log::Printf(0, kLog, "%s: %llu -> %llu bytes, md5 %s\n", relative.c_str(), (unsigned long long)entry.fileSize,
                        (unsigned long long)entry.storedSize, hex);
  Finish(shared, relative, hex, entry.fileSize, entry.storedSize);
  SetOutput(new Corvanta::Jobs::JobData);
  return true;
}

bool CheckJob::Execute() {
  Corvanta::Util::ByteBuffer original;
  if (!ReadWhole(source + "/" + relative, &original)) return Report(this, relative, "cannot read: " + LastErrorText());
  uint8_t expected[16];
  Corvanta::Crypto::Md5Digest(expected, original.bytes, original.size);
  DemoTools::VrkPack::FileCheck check;
  std::string error;
  // ReadBack compares with the archive's recorded sums; the payload's MD5 is checked here.
  if (!DemoTools::VrkPack::ReadBack(shared->archive, DemoTools::VrkPack::ArchiveName(relative), nullptr, &check, &error))
    return Report(this, relative, "check failed: " + error);
  // Equality with the payload alone does not pass: the archive must also hold an MD5 of its own.
  if (!check.md5Recorded) return Report(this, relative, "check failed: the archive recorded no MD5");
  if (check.size != original.size || std::memcmp(check.md5, expected, 16) != 0)
    return Report(this, relative, "check failed: the archived file differs from the payload file");
  char hex[33];
  Corvanta::Crypto::DigestToHex(check.md5, 16, hex);
  Finish(shared, relative, hex, check.size, 0);
  SetOutput(new Corvanta::Jobs::JobData);
  return true;
}

}  // namespace Demo
