// The tests' server (corvanta-test-server) as a process of its own, for the benchmarks that fetch
// over loopback: started with its options, its port read from its first line, stopped by its id.
#pragma once
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Workloads.h"

extern char** environ;

namespace BenchServer {

struct Server {
  pid_t pid = -1;
  int port = 0;
};

// Starts the server with options (besides a long keep-alive) and waits at most startSeconds for
// its port: it may make its bodies and part files first.
inline Server Start(std::vector<std::string> options, double startSeconds) {
  int out[2];
  if (pipe(out) != 0) BenchWorkloads::Die("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  options.insert(options.begin(), CORVANTA_TEST_SERVER);
  options.push_back("--keep-alive=1000000");
  std::vector<char*> args;
  for (std::string& option : options) args.push_back(option.data());
  args.push_back(nullptr);
  Server server;
  if (posix_spawn(&server.pid, CORVANTA_TEST_SERVER, &actions, nullptr, args.data(), environ) != 0)
    BenchWorkloads::Die("cannot start " CORVANTA_TEST_SERVER);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string line;
  for (double end = BenchClock::Now() + startSeconds; line.find('\n') == std::string::npos && BenchClock::Now() < end;) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    char c[64];
    ssize_t n = read(out[0], c, sizeof c);
    if (n <= 0) break;
    line.append(c, size_t(n));
  }
  close(out[0]);
  if (std::sscanf(line.c_str(), "port %d", &server.port) != 1) BenchWorkloads::Die("the test server gave no port");
  return server;
}

inline void Stop(const Server& server) {
  kill(server.pid, SIGTERM);
  int status;
  waitpid(server.pid, &status, 0);
}

}  // namespace BenchServer
