// Performance of the prediction engine and the review loop, each measured
// against a baseline in the same run: a training step against FANN's, and
// choosing and grading an element on a 1,000,000-element database against
// one walk over its due part. The binary ends with a table of the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/generated_database.h"
#include "bench/ratio_report.h"
#include "calendar/calendar.h"
#include "core/binary_file.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/scheduling.h"
#include "core/today.h"
#include "platform/clock.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "predict/prediction.h"

#ifdef MNEMARA_HAVE_FANN
#include "bench/fann_network.h"
#endif

namespace mnemara::bench {
namespace {

constexpr int repetitions = 7;

// "Now" is 2022-02-23 12:06 local time in a zone with daylight-saving rules:
// day 4,000 of a database started on 2011-03-13.
constexpr std::uint32_t time_of_start = 1'300'000'000;
constexpr std::uint16_t today = 4'000;

constexpr std::uint32_t due_elements = 100'000;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "engine_bench: %s\n", what);
  std::exit(2);
}

const generated_database& due_database() {
  static const generated_database database{due_shape(time_of_start, today, due_elements)};
  return database;
}

// The network as a fresh start has it.
void reset_network() {
  ann_weights = default_weights;
  learning_rate = 0.1f;
  TestError = 0.0f;
}

// An iteration trains once on each built-in case, in their order.
constexpr double steps_per_iteration = builtin_case_count;

void ann_run_training_step(benchmark::State& state) {
  reset_network();
  for (auto _ : state) {
    for (const ann_case& c : builtin_cases) benchmark::DoNotOptimize(ann_run(c, 2));
  }
  reset_network();
}
BENCHMARK(ann_run_training_step)->Repetitions(repetitions)->Unit(benchmark::kMicrosecond);

#ifdef MNEMARA_HAVE_FANN
// ann_run raises values below 1/512 to it; FANN is given the raised values,
// so that both networks train on the same numbers.
std::vector<ann_case> floored_builtin_cases() {
  std::vector<ann_case> cases(builtin_cases.begin(), builtin_cases.end());
  for (ann_case& c : cases) {
    for (float& v : c) v = std::clamp(v, 1.0f / 512.0f, 1.0f);
  }
  return cases;
}

void fann_training_step(benchmark::State& state) {
  std::vector<ann_case> cases = floored_builtin_cases();
  fann_network network(default_weights);
  for (auto _ : state) {
    for (ann_case& c : cases) network.train(c);
  }
}
BENCHMARK(fann_training_step)->Repetitions(repetitions)->Unit(benchmark::kMicrosecond);
#endif

void ann_train_pass_builtin(benchmark::State& state) {
  reset_network();
  for (auto _ : state) benchmark::DoNotOptimize(ann_train_pass());
  reset_network();
}
BENCHMARK(ann_train_pass_builtin)->Repetitions(repetitions)->Unit(benchmark::kMicrosecond);

// Loaded once and shared by the two benchmarks below, which leave it as
// they found it.
void open_due_database() {
  static bool loaded = false;
  if (loaded) return;
  load_or_die(due_database().bin_path());
  if (get_today() != today) die("today is not the day the database was generated for");
  if (count_due(0, nullptr) != due_elements) die("unexpected number of due elements");
  loaded = true;
}

// The fields restore_schedule puts back; the texts are not needed.
element schedule_of(const element& e) {
  element s{};
  s.tm_t_rpt = e.tm_t_rpt;
  s.stm_t_rpt = e.stm_t_rpt;
  s.l_ivl = e.l_ivl;
  s.rl_l_ivl = e.rl_l_ivl;
  s.ivl = e.ivl;
  s.rp = e.rp;
  s.gr = e.gr;
  return s;
}

// The graded element goes back to its day and the network forgets the
// grade, so every iteration starts from the same 100,000 due elements.
void undo_grade(element* e, const element& saved, const weight_block& weights) {
  restore_schedule(e, saved);
  withdraw_last_ucase();
  ann_weights = weights;
}

void next_and_grade(benchmark::State& state) {
  open_due_database();
  reset_network();
  const weight_block weights = ann_weights;
  for (auto _ : state) {
    element* e = next_element(nullptr, false);
    if (!e) {
      state.SkipWithError("nothing due");
      break;
    }
    const element saved = schedule_of(*e);
    grade_element(e, 4);
    state.PauseTiming();
    undo_grade(e, saved, weights);
    state.ResumeTiming();
  }
}
BENCHMARK(next_and_grade)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);

// The floor of choosing: every due element must be looked at.
void walk_due_part(benchmark::State& state) {
  open_due_database();
  for (auto _ : state) {
    for (element* e = db.element_list; e && e->tm_t_rpt <= today; e = e->next) {
      benchmark::DoNotOptimize(e);
    }
  }
}
BENCHMARK(walk_due_part)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);

ratio_line training_step_ratio(const fastest_run_reporter& reporter) {
  const time_unit per_step{1e9 / steps_per_iteration, "ns/step"};
#ifdef MNEMARA_HAVE_FANN
  return time_ratio(reporter, "ann_run training step / fann_train", "ann_run_training_step",
                    "fann_training_step", 1.0, per_step);
#else
  (void)reporter;
  (void)per_step;
  return {"ann_run training step / fann_train", "no libfann-dev: not compared", std::nullopt, 1.0};
#endif
}

// Both networks must compute the same function and learn by the same rule,
// or the comparison is void. Training drifts them apart a little: FANN holds
// an output to 0.01-0.99 when it takes the sigmoid's derivative.
void check_fann_agrees() {
#ifdef MNEMARA_HAVE_FANN
  const std::vector<ann_case> cases = floored_builtin_cases();
  fann_network network(default_weights);
  reset_network();
  for (ann_case c : cases) {
    if (std::fabs(ann_run(c, 0) - network.run(c)) > 1e-5f) die("FANN computes another function");
  }
  for (ann_case c : cases) {
    if (std::fabs(ann_run(c, 0) - network.run(c)) > 0.01f) die("FANN learns by another rule");
    ann_run(c, 2);
    network.train(c);
  }
  reset_network();
#endif
}

void print_pass_figure(const fastest_run_reporter& reporter) {
  const auto pass = reporter.fastest("ann_train_pass_builtin");
  if (!pass || *pass <= 0) {
    std::printf("\nann_train_pass: not run\n");
    return;
  }
  std::printf("\nann_train_pass (%d steps): %.1f us per pass, %.0f passes per 100 ms\n",
              std::max(builtin_count() >> 3, 1), *pass * 1e6, 0.1 / *pass);
}

}  // namespace
}  // namespace mnemara::bench

int main(int argc, char** argv) {
  using namespace mnemara::bench;
  if (!initialize_benchmarks(argc, argv)) return 1;
  fix_clock(time_of_start, today);
  const auto& database = due_database();  // also the data directory
  mnemara::lu_nn_init();
  check_fann_agrees();
  std::printf("database: %u elements, %u due on day %u; elements.bin %llu bytes\n",
              database_shape{}.elements, due_elements, today,
              static_cast<unsigned long long>(database.bin_size()));
  fastest_run_reporter reporter;
  run_benchmarks(reporter);
  print_ratio_table({
      training_step_ratio(reporter),
      time_ratio(reporter, "next_element + grade_element / due walk", "next_and_grade",
                 "walk_due_part", 2.0),
  });
  print_pass_figure(reporter);
  empty_database();
  return 0;
}
