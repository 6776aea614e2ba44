// A search of 1,000,000 items in 2,000 categories, as each keystroke in the
// browser and each `mnemara find` runs it, against one plain scan of the
// same question and answer bytes (memchr over every text, in list order).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/generated_database.h"
#include "bench/ratio_report.h"
#include "core/database.h"
#include "session/item_listing.h"
#include "session/item_query.h"

namespace mnemara::bench {
namespace {

constexpr int repetitions = 7;
constexpr int iterations = 5;

// The floor: every byte of every question and answer looked at once.
void plain_scan(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t found = 0;
    for (const element* e = db.element_list; e; e = e->next) {
      found += std::memchr(e->q.c_str(), '#', e->q.size()) != nullptr;
      found += std::memchr(e->a.c_str(), '#', e->a.size()) != nullptr;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(plain_scan)
    ->Iterations(iterations)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The query is read anew each time, as a keystroke does.
void search(benchmark::State& state, const char* typed) {
  std::size_t matches = 0;
  for (auto _ : state) {
    item_query query(typed);
    if (!query.valid()) state.SkipWithError("query not valid");
    const std::vector<item_ref> found = find_items(query);
    matches = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["matches"] = static_cast<double>(matches);
}

// Name and query of each search measured.
constexpr std::pair<const char*, const char*> searches[] = {
    {"search/word", "Qzx"},        {"search/two_words_and_negation", "ab cd -ef"},
    {"search/diacritics", "żółw"}, {"search/filters", "due:7 ivl>30 -grade<3"},
    {"search/empty", ""},
};

}  // namespace
}  // namespace mnemara::bench

int main(int argc, char** argv) {
  using namespace mnemara::bench;
  if (!initialize_benchmarks(argc, argv)) return 1;
  load_or_die(many_categories_database().bin_path());
  fix_clock(mnemara::db.time_of_start, 15'000);
  std::printf("database: %u elements in %zu categories\n", mnemara::db.element_count,
              mnemara::db.category_table.size());
  for (const auto& [name, typed] : searches) {
    benchmark::RegisterBenchmark(name, search, typed)
        ->Iterations(iterations)
        ->Repetitions(repetitions)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  fastest_run_reporter reporter;
  run_benchmarks(reporter);
  print_ratio_table({
      time_ratio(reporter, "a word / plain scan", "search/word", "plain_scan", 3),
      time_ratio(reporter, "two words, one negated / plain scan", "search/two_words_and_negation",
                 "plain_scan", 3),
      time_ratio(reporter, "diacritics / plain scan", "search/diacritics", "plain_scan", 3),
      time_ratio(reporter, "filters only / plain scan", "search/filters", "plain_scan", 3),
      time_ratio(reporter, "every item (empty query) / plain scan", "search/empty", "plain_scan",
                 0),
  });
  empty_database();
  return 0;
}
