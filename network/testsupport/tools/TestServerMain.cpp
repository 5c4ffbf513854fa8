// corvanta-test-server: the tests' loopback HTTP server as a process of its own, for the
// benchmarks and the demo. It prints "port N" on its first line and serves until SIGTERM or SIGINT.
//
//   --host=127.0.0.1|::1     the address (default 127.0.0.1)
//   --folder=DIR             serves DIR/NAME as /NAME
//   --generate=NAME:BYTES    serves reproducible bytes from memory as /NAME
//   --parts=B:P              serves every generated body as parts /NAME.0 ... too (blocks of B, parts of P)
//   --log=FILE               appends "METHOD target range" for every request (the target as it came)
//   --keep-alive=N           keeps each connection for N requests (default 1)
//   --fault=PATH:KIND[:N]    status:N, redirect:URL, ignore-range, range-off-by-one, extra-length:N,
//                            drop-after:N, flip-at:N, stall, delay:N (ms per 64 KiB block)
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Network/Test/TestServer.h"

namespace {
using Corvanta::Network::Test::Fault;

bool Value(const char* arg, const char* name, std::string* out) {
  size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  *out = arg + n + 1;
  return true;
}

int Usage(const char* why) {
  std::fprintf(stderr, "corvanta-test-server: %s\n", why);
  return 2;
}

// "PATH:KIND[:VALUE]" into the path and its fault; false for an unknown kind.
bool ParseFault(const std::string& text, std::string* path, Fault* fault) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  *path = text.substr(0, colon);
  std::string kind = text.substr(colon + 1), value;
  if (size_t second = kind.find(':'); second != std::string::npos) {
    value = kind.substr(second + 1);
    kind.resize(second);
  }
  long long number = value.empty() ? 0 : std::atoll(value.c_str());
  if (kind == "status") {
    fault->status = int32_t(number);
  } else if (kind == "redirect") {
    fault->redirectTo = value;
  } else if (kind == "ignore-range") {
    fault->ignoreRange = true;
  } else if (kind == "range-off-by-one") {
    fault->contentRangeOffByOne = true;
  } else if (kind == "extra-length") {
    fault->declareExtraBytes = number;
  } else if (kind == "drop-after") {
    fault->dropAfterBytes = number;
  } else if (kind == "flip-at") {
    fault->flipByteAt = number;
  } else if (kind == "stall") {
    fault->stallBeforeAnswer = true;
  } else if (kind == "delay") {
    fault->blockBytes = 65536;
    fault->delayPerBlockMs = int32_t(number);
  } else {
    return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  using namespace Corvanta::Network::Test;
  std::string host = "127.0.0.1", log;
  std::vector<std::string> folders;
  std::vector<std::pair<std::string, size_t>> generated;
  std::vector<std::pair<std::string, Fault>> faults;
  int32_t blockSize = 0, partSize = 0;
  size_t keepAlive = 0;
  for (int i = 1; i < argc; ++i) {
    std::string v;
    if (Value(argv[i], "--host", &v)) {
      host = v;
    } else if (Value(argv[i], "--folder", &v)) {
      folders.push_back(v);
    } else if (Value(argv[i], "--generate", &v)) {
      size_t colon = v.rfind(':');
      if (colon == std::string::npos || colon == 0) return Usage("--generate wants NAME:BYTES");
      generated.emplace_back("/" + v.substr(0, colon), size_t(std::strtoull(v.c_str() + colon + 1, nullptr, 10)));
    } else if (Value(argv[i], "--parts", &v)) {
      if (std::sscanf(v.c_str(), "%d:%d", &blockSize, &partSize) != 2 || blockSize <= 0 || partSize <= 0 ||
          partSize % blockSize != 0)
        return Usage("--parts wants B:P, P a whole number of blocks");
    } else if (Value(argv[i], "--log", &v)) {
      log = v;
    } else if (Value(argv[i], "--keep-alive", &v)) {
      keepAlive = size_t(std::strtoull(v.c_str(), nullptr, 10));
    } else if (Value(argv[i], "--fault", &v)) {
      std::string path;
      Fault fault;
      if (!ParseFault(v, &path, &fault)) return Usage(("unknown fault: " + v).c_str());
      faults.emplace_back(path, fault);
    } else {
      return Usage((std::string("unknown option: ") + argv[i]).c_str());
    }
  }

  // The server's threads inherit the mask, so the signals wait for sigwait below.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  TestServer server(host);
  for (const std::string& folder : folders) server.ServeFolder("", folder);
  for (size_t n = 0; n < generated.size(); ++n) {
    std::string body = GenerateBody(generated[n].second, n + 1);
    if (blockSize > 0) server.ServeParts(generated[n].first, body, blockSize, partSize);
    server.ServeBlob(generated[n].first, std::move(body));
  }
  for (const auto& [path, fault] : faults) server.SetFault(path, fault);
  if (!log.empty()) server.SetLogFile(log);
  if (keepAlive) server.SetKeepAliveRequests(keepAlive);
  if (!server.Start()) {
    std::fprintf(stderr, "corvanta-test-server: cannot listen on %s\n", host.c_str());
    return 1;
  }
  std::printf("port %d\n", server.Port());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  server.Stop();
  return 0;
}
