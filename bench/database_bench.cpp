// Performance of the database spine on a 1,000,000-element database, each
// operation measured against a plain baseline in the same run. The binary
// ends with a table of the ratios and their limits.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/generated_database.h"
#include "bench/ratio_report.h"
#include "bench/resident_memory.h"
#include "core/binary_file.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/element_list.h"

namespace mnemara::bench {
namespace {

// Each operation takes a large fraction of a second: a few runs of one
// iteration, and the fastest counts.
constexpr int repetitions = 7;

void load_bin_whole_file(benchmark::State& state) {
  const std::string path = shared_database().bin_path();
  for (auto _ : state) {
    state.PauseTiming();
    empty_database();
    state.ResumeTiming();
    if (load_bin(path) != 0) state.SkipWithError("load_bin failed");
  }
  empty_database();
}
BENCHMARK(load_bin_whole_file)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->Unit(benchmark::kMillisecond);

// The floor for loading: the bytes alone, into warm memory as the heap that
// load_bin reuses is. The first read into fresh memory is several times
// slower on some virtual machines, even after the memory was written, so one
// buffer serves every repetition and an untimed read warms it.
std::size_t read_whole_file(const std::string& path, std::vector<char>& buffer) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  const std::size_t got = file ? std::fread(buffer.data(), 1, buffer.size(), file) : 0;
  if (file) std::fclose(file);
  return got;
}

void fread_whole_file(benchmark::State& state) {
  const auto& database = shared_database();
  static std::vector<char> buffer(database.bin_size());
  read_whole_file(database.bin_path(), buffer);
  for (auto _ : state) {
    const std::size_t got = read_whole_file(database.bin_path(), buffer);
    benchmark::DoNotOptimize(buffer.data());
    if (got != buffer.size()) state.SkipWithError("short read");
  }
}
BENCHMARK(fread_whole_file)->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);

void save_elements_whole_database(benchmark::State& state) {
  const auto& database = shared_database();
  load_or_die(database.bin_path());
  set_data_dir(database.dir().c_str());
  for (auto _ : state) {
    if (save_elements() != 0) state.SkipWithError("save_elements failed");
  }
  empty_database();
}
BENCHMARK(save_elements_whole_database)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->Unit(benchmark::kMillisecond);

// The floor for saving: as many bytes, written and forced to storage in the
// same directory, over a file of that size, since the save replaces one too.
void fwrite_fsync_same_bytes(benchmark::State& state) {
  const auto& database = shared_database();
  const std::string path = database.dir() + "baseline.bin";
  const std::vector<char> bytes(database.bin_size(), 'x');
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    if (file) std::fclose(file);
    if (!written) state.SkipWithError("write failed");
  }
  std::remove(path.c_str());
}
BENCHMARK(fwrite_fsync_same_bytes)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->Unit(benchmark::kMillisecond);

// Elements come from a load, so they are built outside the timed region and
// lie in memory as a real database's do.
void insert_element_ascending(benchmark::State& state) {
  const std::string path = shared_database().bin_path();
  for (auto _ : state) {
    state.PauseTiming();
    load_or_die(path);
    const std::vector<element*> ascending = detach_elements();
    state.ResumeTiming();
    for (element* e : ascending) {
      insert_element(e);
      ++db.element_count;
    }
  }
  empty_database();
}
BENCHMARK(insert_element_ascending)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->Unit(benchmark::kMillisecond);

void walk_finished_list(benchmark::State& state) {
  load_or_die(shared_database().bin_path());
  for (element* e : detach_elements()) {
    insert_element(e);
    ++db.element_count;
  }
  for (auto _ : state) {
    for (element* e = db.element_list; e; e = e->next) benchmark::DoNotOptimize(e);
  }
  empty_database();
}
BENCHMARK(walk_finished_list)
    ->Iterations(10)
    ->Repetitions(repetitions)
    ->Unit(benchmark::kMillisecond);

ratio_line memory_ratio(const std::optional<fresh_load>& load) {
  const auto& database = shared_database();
  constexpr double mib = 1024.0 * 1024.0;
  const double allowance = 2.0 * static_cast<double>(database.bin_size()) + 32 * mib;
  ratio_line line{"RSS after load_bin / (2 x file + 32 MiB)", "child failed", std::nullopt, 1.0};
  if (!load) return line;
  char figures[64];
  std::snprintf(figures, sizeof figures, "%.1f MiB, file %.1f MiB",
                static_cast<double>(load->resident_bytes) / mib,
                static_cast<double>(database.bin_size()) / mib);
  line.measured = figures;
  line.ratio = static_cast<double>(load->resident_bytes) / allowance;
  return line;
}

}  // namespace
}  // namespace mnemara::bench

int main(int argc, char** argv) {
  using namespace mnemara::bench;
  if (argc == 3 && std::string_view(argv[1]) == load_memory_flag) {
    return print_fresh_load(argv[2]);
  }
  if (!initialize_benchmarks(argc, argv)) return 1;
  std::printf("database: %u elements, elements.bin %llu bytes\n", database_shape{}.elements,
              static_cast<unsigned long long>(shared_database().bin_size()));
  fastest_run_reporter reporter;
  run_benchmarks(reporter);
  const auto load = fresh_load_in_child(shared_database().bin_path());
  print_ratio_table({
      time_ratio(reporter, "load_bin / one fread (warm cache)", "load_bin_whole_file",
                 "fread_whole_file", 4.0),
      time_ratio(reporter, "save_elements / fwrite + fsync", "save_elements_whole_database",
                 "fwrite_fsync_same_bytes", 2.0),
      memory_ratio(load),
      time_ratio(reporter, "insert 1M ascending / one list walk", "insert_element_ascending",
                 "walk_finished_list", 10.0),
  });
  if (load) {
    std::printf("\nfor reference: load_bin in a fresh process, page faults included: %.1f ms\n",
                load->seconds * 1e3);
  }
  return 0;
}
