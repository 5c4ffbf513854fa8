// The clocks and the machine's load that every benchmark program reports beside its ratios.
#pragma once
#include <time.h>

#include <cstdio>
#include <string>

namespace BenchClock {

inline double Seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
inline double Now() { return Seconds(CLOCK_MONOTONIC); }
inline double ThreadCpu() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }

// /proc/loadavg as one line: ratios measured on a busy machine say so.
inline std::string LoadAverage() {
  char text[128] = "?";
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(text, sizeof text, f)) text[0] = '?', text[1] = '\0';
    std::fclose(f);
  }
  std::string load(text);
  while (!load.empty() && load.back() == '\n') load.pop_back();
  return load;
}

}  // namespace BenchClock
