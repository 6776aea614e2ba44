/*
 * Collects, from the console reporter's stream of runs, the best real time per iteration of each
 * benchmark, then turns pairs of those figures into ratio lines printed as a table.
 * initialize_benchmarks comes first and puts the interleaving flag ahead of the user's flags.
 * run_benchmarks then feeds the reporter through ReportRuns, and only after it returns do fastest
 * and time_ratio have figures to give. spread_of stands apart from the reporter and works on any
 * list of timings.
 */
#include "bench/ratio_report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace mnemara::bench {

fastest_run_reporter::fastest_run_reporter()
    : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void fastest_run_reporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Rows other than single iterations, such as the aggregates over repetitions, are skipped, as
    // are failed runs; a zero iteration count would otherwise divide by zero below.
    if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
    const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
    // Keyed by function name, so every repetition of one benchmark lands in one slot: the first
    // inserts and later ones keep the minimum. Repetitions at 0.012, 0.010 and 0.011 s leave
    // 0.010.
    const auto [slot, fresh] = fastest_.try_emplace(run.run_name.function_name, seconds);
    if (!fresh) slot->second = std::min(slot->second, seconds);
  }
}

std::optional<double> fastest_run_reporter::fastest(const std::string& name) const {
  const auto found = fastest_.find(name);
  if (found == fastest_.end()) return std::nullopt;
  return found->second;
}

ratio_line time_ratio(const fastest_run_reporter& reporter, const std::string& target,
                      const std::string& measured, const std::string& baseline, double limit,
                      time_unit unit) {
  ratio_line line{target, "not run", std::nullopt, limit};
  const auto numerator = reporter.fastest(measured);
  const auto denominator = reporter.fastest(baseline);
  // A missing side leaves the line as "not run" with no ratio, and so does a zero or negative
  // baseline, which keeps the division defined.
  if (!numerator || !denominator || *denominator <= 0) return line;
  char figures[64];
  // Both figures are shown in the chosen unit, so with the default unit 0.0123 s over 0.0082 s
  // prints "12.30 / 8.20 ms". The ratio is unitless and is taken from the unscaled seconds.
  std::snprintf(figures, sizeof figures, "%.2f / %.2f %s", *numerator * unit.scale,
                *denominator * unit.scale, unit.name);
  line.measured = figures;
  line.ratio = *numerator / *denominator;
  return line;
}

void print_ratio_table(const std::vector<ratio_line>& lines) {
  std::printf("\n%-40s %-28s %8s %7s  %s\n", "target", "measured", "ratio", "limit", "holds");
  for (const ratio_line& line : lines) {
    std::printf("%-40s %-28s ", line.target.c_str(), line.measured.c_str());
    // A ratio with a limit of 0 or below shows only the figure. A ratio with a limit says whether
    // ratio <= limit. With no ratio the check cannot be made.
    if (line.ratio && line.limit <= 0) {
      std::printf("%8.2f %7s  %s\n", *line.ratio, "-", "-");
    } else if (line.ratio) {
      std::printf("%8.2f %7.2f  %s\n", *line.ratio, line.limit,
                  *line.ratio <= line.limit ? "yes" : "NO");
    } else {
      std::printf("%8s %7.2f  %s\n", "-", line.limit, "unknown");
    }
  }
}

spread spread_of(std::vector<double> seconds) {
  if (seconds.empty()) return {};
  std::sort(seconds.begin(), seconds.end());
  // Picks by truncating over the sorted values: with 10 timings the median is index 4 (0.5 * 9 =
  // 4.5) and p99 is index 8 (8.91), so p99 is the maximum only when there is one timing.
  const auto at = [&](double fraction) {
    return seconds[static_cast<std::size_t>(fraction * static_cast<double>(seconds.size() - 1))];
  };
  return {at(0.5), at(0.99)};
}

// Repetitions of different benchmarks alternate, so that a slow spell of
// the machine does not fall on one side of a ratio only.
bool initialize_benchmarks(int argc, char** argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  // The library keeps pointers into the list: it lives as long as the run.
  static std::vector<char*> args;
  args = {argv[0], interleave};
  args.insert(args.end(), argv + 1, argv + argc);
  // Null-terminated like argv; count leaves that null out.
  args.push_back(nullptr);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  // Initialize removes the flags it recognizes and lowers count, so anything left after the
  // program name is a flag it does not know.
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

void run_benchmarks(fastest_run_reporter& reporter) {
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

}  // namespace mnemara::bench
