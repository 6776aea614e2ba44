// mnemara-sim: how well each scheduler teaches simulated learners.
#include <QGuiApplication>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/charts.h"
#include "sim/parallel_runs.h"
#include "sim/report.h"
#include "sim/simulation.h"

namespace {

using namespace mnemara::sim;

// Printed whenever parse fails, which includes a missing value, an unknown option and an
// out-of-range number.
constexpr const char* usage =
    "usage: mnemara-sim [--days N] [--items N] [--per-day N] [--seed S] [--learners N]\n"
    "                   [--soft-limit N] [--passes N] [--relearn today|tomorrow]\n"
    "                   [--json] [--plot DIR]\n"
    "  simulates learners reviewing with Mnemara's engine, SM-2, FSRS-6 and a\n"
    "  fixed doubling schedule, without and with a soft limit of reviews a day\n"
    "  --days N        days simulated (1-3650, default 365)\n"
    "  --items N       items in all (1-100000, default 2000)\n"
    "  --per-day N     new items a day (1-1000, default 20)\n"
    "  --seed S        seed of every draw (default 1)\n"
    "  --learners N    learners per model (1-100, default 1)\n"
    "  --soft-limit N  the limited runs' reviews a day (2-10000, default 50)\n"
    "  --passes N      the engine's training passes after each answer (0-10000, default 10)\n"
    "  --relearn DAY   when the engine shows a failed item again: today (the default)\n"
    "                  or tomorrow\n"
    "  --json          one JSON array instead of the table\n"
    "  --plot DIR      also write PNG charts into DIR\n";

// Holds the run_options shared by every run, the limit used by the limited runs, the output form
// and the chart folder. An empty plot_dir means no charts are drawn.
struct command_line {
  run_options options;
  std::uint32_t soft_limit = 50;
  bool json = false;
  std::string plot_dir;
};

// Accepts only a string that parses whole and lies in [low, high]. Trailing text, overflow and an
// empty string all give nullopt, so "12x" or "0" for --days is rejected.
template <typename number>
std::optional<number> parse_number(const std::string& text, number low, number high) {
  number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

std::optional<command_line> parse(int argc, char** argv) {
  command_line line;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--json") {
      line.json = true;
      continue;
    }
    // Every option except --json takes a value, so such an option in last place fails the whole
    // parse.
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    bool ok = true;
    // take_int records its outcome in ok and leaves the target unchanged on failure. Any failed
    // option then stops the parse below.
    auto take_int = [&](int& target, int low, int high) {
      const auto n = parse_number<int>(value, low, high);
      ok = n.has_value();
      if (n) target = *n;
    };
    if (option == "--days") {
      take_int(line.options.days, 1, 3650);
    } else if (option == "--items") {
      take_int(line.options.items, 1, 100000);
    } else if (option == "--per-day") {
      take_int(line.options.per_day, 1, 1000);
    } else if (option == "--learners") {
      take_int(line.options.learners, 1, 100);
    } else if (option == "--passes") {
      take_int(line.options.passes_per_review, 0, 10000);
    } else if (option == "--soft-limit") {
      const auto n = parse_number<std::uint32_t>(value, 2, 10000);
      ok = n.has_value();
      if (n) line.soft_limit = *n;
    } else if (option == "--seed") {
      const auto n = parse_number<std::uint64_t>(value, 0, UINT64_MAX);
      ok = n.has_value();
      if (n) line.options.seed = *n;
    } else if (option == "--relearn" && (value == "today" || value == "tomorrow")) {
      line.options.relearn =
          value == "today" ? mnemara::relearn_day::today : mnemara::relearn_day::tomorrow;
    } else if (option == "--plot" && !value.empty()) {
      line.plot_dir = value;
    } else {
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  return line;
}

// Every scheduler, learner model and limit, in the table's order; each run
// in a process of its own, as many at a time as there are processors.
std::optional<std::vector<run_result>> run_all(const command_line& line) {
  // row keeps the job's place in the table order, because the plan is reordered before it runs.
  struct planned {
    std::size_t row;
    bool long_run;  // the engine trains: start those first
    simulation_job job;
  };
  std::vector<planned> plan;
  // Two models, two limits and four schedulers make 16 runs. Limit 0 is the run without a soft
  // limit.
  for (const learner_model model : {learner_model::dsr, learner_model::half_life}) {
    for (const std::uint32_t limit : {0u, line.soft_limit}) {
      run_options options = line.options;
      options.soft_limit = limit;
      for (const scheduler_kind kind : {scheduler_kind::mnemara, scheduler_kind::sm2,
                                        scheduler_kind::fsrs6, scheduler_kind::fixed}) {
        // The job captures kind, model and options by value, so it needs nothing from this loop
        // when it runs later in a child process.
        plan.push_back({plan.size(), kind == scheduler_kind::mnemara,
                        [kind, model, options] { return simulate(kind, model, options); }});
      }
    }
  }
  // The stable sort moves the four engine runs to the front and keeps everything else in table
  // order, so the longest runs start first instead of last.
  std::stable_sort(plan.begin(), plan.end(),
                   [](const planned& a, const planned& b) { return a.long_run > b.long_run; });
  std::vector<simulation_job> jobs;
  for (const planned& p : plan) jobs.push_back(p.job);
  // hardware_concurrency may return 0, hence the floor of one worker.
  const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::optional<std::vector<run_result>> done = run_in_parallel(jobs, workers);
  if (!done) return std::nullopt;
  std::vector<run_result> rows(plan.size());
  // Results come back in job order, and row puts each one back in its table place.
  for (std::size_t i = 0; i < plan.size(); ++i) rows[plan[i].row] = std::move((*done)[i]);
  return rows;
}

int write_plots(const std::string& dir, const std::vector<run_result>& runs, int argc,
                char** argv) {
  // Charts are drawn without a display.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt's notes about the desktop session say nothing about the charts.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << "\n";
  });
  // A QGuiApplication has to exist before drawing. It is made only when charts are asked for,
  // after the table has been printed.
  QGuiApplication app(argc, argv);
  const chart_files files = write_charts(dir, runs);
  if (!files.error.empty()) {
    std::cerr << "mnemara-sim: " << files.error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Exits with 2 on bad arguments, 1 when a run or the charts fail, and 0 otherwise.
int main(int argc, char** argv) {
  const std::optional<command_line> line = parse(argc, argv);
  if (!line) {
    std::cerr << usage;
    return 2;
  }
  const std::optional<std::vector<run_result>> runs = run_all(*line);
  if (!runs) {
    std::cerr << "mnemara-sim: a simulation run failed\n";
    return 1;
  }
  std::vector<run_summary> rows;
  for (const run_result& run : *runs) rows.push_back(summarise(run));
  std::cout << (line->json ? json_text(rows) : table_text(rows));
  // The table is flushed before any Qt setup begins.
  std::cout.flush();
  if (!line->plot_dir.empty()) return write_plots(line->plot_dir, *runs, argc, argv);
  return 0;
}
