// A console reporter that also keeps the best throughput of each benchmark, for the ratios that
// the benchmark programs print at the end.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

class BestRate : public benchmark::ConsoleReporter {
 public:
  // The rate kept: "bytes_per_second" (SetBytesProcessed) or "items_per_second" (SetItemsProcessed).
  explicit BestRate(std::string counterName = "bytes_per_second") : counter(std::move(counterName)) {}

  std::map<std::string, double> best;  // benchmark function name -> best rate
  std::string counter;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto found = run.counters.find(counter);
      if (found == run.counters.end()) continue;
      double& rate = best[run.run_name.function_name];
      rate = std::max(rate, double(found->second));
    }
  }
};
