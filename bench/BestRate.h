// A console reporter that also keeps the best throughput of each benchmark, for the ratios that
// the benchmark programs print at the end.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class BestRate : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> best;  // benchmark function name -> bytes per second

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto found = run.counters.find("bytes_per_second");
      if (found == run.counters.end()) continue;
      double& rate = best[run.run_name.function_name];
      rate = std::max(rate, double(found->second));
    }
  }
};
