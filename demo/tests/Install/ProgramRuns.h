// What the tests that run the installer program share: its end awaited within a limit, and the
// text it wrote.
#pragma once
#include <gtest/gtest.h>
#include <regex.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace DemoTests {

// A started program's end: its exit status, or 128 + the signal that ended it. One that has not
// ended within limitSeconds is killed, and the test fails.
inline int WaitForExit(pid_t pid, int limitSeconds) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      (void)::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the installer did not end within " << limitSeconds << " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file's whole text; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first match of an extended regular expression in text (POSIX's: std::regex makes GCC warn
// in the sanitizer builds); empty when there is none. A pattern that does not compile fails the test.
inline std::string FindMatch(const std::string& text, const std::string& pattern) {
  regex_t compiled;
  if (::regcomp(&compiled, pattern.c_str(), REG_EXTENDED) != 0) {
    ADD_FAILURE() << "the pattern " << pattern << " does not compile";
    return {};
  }
  regmatch_t match;
  std::string found;
  if (::regexec(&compiled, text.c_str(), 1, &match, 0) == 0)
    found = text.substr(size_t(match.rm_so), size_t(match.rm_eo - match.rm_so));
  ::regfree(&compiled);
  return found;
}

// Whether the whole of text matches the pattern.
inline bool MatchesWhole(const std::string& text, const std::string& pattern) {
  return !text.empty() && FindMatch(text, "^(" + pattern + ")$") == text;
}

}  // namespace DemoTests
