// A console reporter that keeps each benchmark's real time per iteration, so a program
// can print ratios between benchmarks of the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tidemark::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration)
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // `numerator` / `denominator`, or 0 when either did not run.
  double Ratio(const std::string& numerator, const std::string& denominator) {
    const double n = times[numerator];
    const double d = times[denominator];
    return n > 0 && d > 0 ? n / d : 0;
  }

  std::map<std::string, double> times;
};

}  // namespace tidemark::bench
