// corvanta-streaming-kill-child: the streaming tests' helper process. It switches streaming on
// with a manifest, reads one streamed file whole (or every file of a streamed archive through
// SFile), and prints "sha1 <hex>" and "writes <n>". With --kill-at=N it kills itself with SIGKILL
// in the middle of the Nth write request of the run: half of that write's bytes reach the file
// first, as in a power cut during a chunk, bitfield or header write. A fake monotonic clock moves
// 10 s with every write, so that the partial file saves its bits every few chunks.
//
//   --manifest=FILE --root=DIR --path=FILE [--archive] [--kill-at=N] [--piece=BYTES]
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Corvanta/FileStack.h"
#include "Corvanta/Network/Streaming.h"
#include "Corvanta/Network/Test/TestArchive.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/FaultInjection.h"

namespace {
using Corvanta::Test::FileFault;

uint32_t killAt = 0;
uint32_t writes = 0;
Corvanta::Test::FakeClock* fakeClock = nullptr;

void OnRequest(FileFault fault, const Corvanta::File::Request* request, void*) {
  if (fault != FileFault::kWrite) return;
  fakeClock->AdvanceMs(10000);
  if (++writes != killAt) return;
  const Corvanta::File::PosixHandle* posix = Corvanta::File::AsPosix(request->handle);
  if (posix && posix->fd >= 0 && request->buffer && request->count > 1)
    (void)!::pwrite(posix->fd, request->buffer, request->count / 2, off_t(request->offset));
  ::kill(::getpid(), SIGKILL);
}

bool Value(const char* arg, const char* name, std::string* out) {
  const size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  *out = arg + n + 1;
  return true;
}

std::string ReadStreamedFile(const std::string& path, uint32_t piece) {
  Corvanta::File::Handle* handle = nullptr;
  if (!Corvanta::File::Open(path.c_str(), Corvanta::File::kModeReadExisting, &handle)) return "";
  Corvanta::File::Info info{};
  std::string data;
  bool ok = Corvanta::File::GetInfo(handle, &info);
  if (ok) data.resize(size_t(info.size));
  for (uint64_t done = 0; ok && done < info.size;) {
    uint32_t count = uint32_t(std::min<uint64_t>(piece, info.size - done));
    ok = Corvanta::File::ReadAt(handle, data.data() + done, int64_t(done), &count) && count > 0;
    done += count;
  }
  ok = Corvanta::File::Close(handle) && ok;
  return ok ? Corvanta::Network::Test::Sha1Hex(data.data(), data.size()) : "";
}
}  // namespace

int main(int argc, char** argv) {
  std::string manifest, root, path, value;
  bool archive = false;
  uint32_t piece = 65536;
  for (int i = 1; i < argc; ++i) {
    if (Value(argv[i], "--manifest", &manifest) || Value(argv[i], "--root", &root) || Value(argv[i], "--path", &path))
      continue;
    if (Value(argv[i], "--kill-at", &value)) killAt = uint32_t(std::atoi(value.c_str()));
    else if (Value(argv[i], "--piece", &value)) piece = uint32_t(std::atoi(value.c_str()));
    else if (std::strcmp(argv[i], "--archive") == 0) archive = true;
    else {
      std::fprintf(stderr, "corvanta-streaming-kill-child: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  Corvanta::Network::Test::KeepToLoopback();
  Corvanta::Test::FakeClock fake;
  fakeClock = &fake;
  // Beneath the streaming layer: it sees every write of the partial file.
  Corvanta::Test::FaultInjection faults;
  faults.SetHook(OnRequest, nullptr);
  std::string error;
  if (!Corvanta::Streaming::StartStreaming({manifest, root}, &error)) {
    std::fprintf(stderr, "corvanta-streaming-kill-child: %s\n", error.c_str());
    return 1;
  }
  const std::string sha1 = archive ? Corvanta::Network::Test::HashArchive(path) : ReadStreamedFile(path, piece);
  Corvanta::Streaming::StreamingShutdown();
  faults.SetHook(nullptr, nullptr);
  std::printf("sha1 %s\nwrites %u\n", sha1.c_str(), writes);
  return sha1.empty() ? 1 : 0;
}
