// The summary a run ends with: each target as a ratio of two measurements
// taken in the same run, so the figure does not depend on the machine.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mnemara::bench {

// Prints as the console reporter does and keeps, per benchmark, the real
// time per iteration of its fastest repetition: the one least disturbed by
// anything else running on the machine.
class fastest_run_reporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal (a custom reporter does not get the library's choice).
  fastest_run_reporter();

  void ReportRuns(const std::vector<Run>& runs) override;

  // Seconds; none when the benchmark did not run or failed.
  std::optional<double> fastest(const std::string& name) const;

 private:
  std::map<std::string, double> fastest_;
};

struct ratio_line {
  std::string target;
  std::string measured;  // the two figures the ratio is made of
  std::optional<double> ratio;
  double limit = 0;  // 0: a figure for reference, with no limit
};

// How the measured column shows a time per iteration: multiplied by scale,
// followed by name (an iteration of many steps can show the time per step).
struct time_unit {
  double scale = 1e3;
  const char* name = "ms";
};

// Compares the fastest runs of two benchmarks.
ratio_line time_ratio(const fastest_run_reporter& reporter, const std::string& target,
                      const std::string& measured, const std::string& baseline, double limit,
                      time_unit unit = {});

void print_ratio_table(const std::vector<ratio_line>& lines);

// The middle and the 99th percentile of a set of timings.
struct spread {
  double median = 0;
  double p99 = 0;
};
spread spread_of(std::vector<double> seconds);

// Hands the command line to the library, after the flags every ratio run
// wants by default (so flags given later win); false when it holds a flag
// the library does not know.
bool initialize_benchmarks(int argc, char** argv);

// Runs the benchmarks the command line selects, reporting to `reporter`.
void run_benchmarks(fastest_run_reporter& reporter);

}  // namespace mnemara::bench
