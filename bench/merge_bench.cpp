// The server's merge of two 100,000-element databases that differ from the
// version they share in 1,000 items (500 reviewed on each side, 10 new on
// each), against the server's plain upload of the same database: planning
// the requests against the stored version and assembling the new version
// from it and the answers. Storage and the network are left out of both.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "bench/ratio_report.h"
#include "server/database_merge.h"
#include "server/database_summary.h"
#include "server/fingerprints.h"
#include "server/upload_plan.h"

namespace mnemara::bench {
namespace {

using namespace mnemara::server;

constexpr int repetitions = 7;
constexpr std::uint32_t element_count = 100'000;
constexpr std::uint32_t changed_per_side = 500;
constexpr std::uint32_t new_per_side = 10;

// Every character is a lowercase letter; unlike the generated database's texts, these have no
// spaces.
std::string text(std::mt19937& random) {
  std::uniform_int_distribution<int> length(10, 60);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string t(static_cast<std::size_t>(length(random)), ' ');
  for (char& c : t) c = static_cast<char>(letter(random));
  return t;
}

// All elements share interval 20, 3 repetitions and grade 4; only id, texts, day and category (id
// modulo 20) vary.
stored_element generated_element(std::mt19937& random, std::uint32_t id, std::uint16_t day) {
  stored_element e;
  e.id = id;
  e.q = text(random);
  e.a = text(random);
  e.fields.tm_t_rpt = e.fields.stm_t_rpt = day;
  e.fields.ivl = 20;
  e.fields.rp = 3;
  e.fields.gr = 4;
  e.fields.ctgr = static_cast<std::uint16_t>(id % 20);
  return e;
}

learning_database generated_base() {
  std::mt19937 random(31);
  learning_database db;
  db.time_of_start = 1'300'000'000;
  db.last_modified = 1'400'000'000;
  for (int i = 0; i < 20; ++i) {
    stored_category c;
    c.name = "category " + std::to_string(i);
    // The first four categories name themselves as parent, and the rest spread over them by i % 4,
    // so category 9 goes under 1.
    c.parent = static_cast<std::uint16_t>(i < 4 ? i : i % 4);
    db.categories.push_back(c);
  }
  // Ids step by 2 from 1,300,000,000, and days rise from 4000 to just under 6000 along the list:
  // element 50,000 gets 4000 + 100,000,000 / 100,000 = 5000.
  for (std::uint32_t i = 0; i < element_count; ++i)
    db.elements.push_back(
        generated_element(random, 1'300'000'000 + 2 * i,
                          static_cast<std::uint16_t>(4000 + i * 2000 / element_count)));
  return db;
}

// Every 100th element from `offset` reviewed, and a few new ones.
learning_database changed(const learning_database& base, std::uint32_t offset, std::uint32_t seed) {
  std::mt19937 random(seed);
  learning_database db = base;
  for (std::uint32_t i = 0; i < changed_per_side; ++i) {
    // Touches offset, offset + 100, up to offset + 49,900; with offsets 0 and 50 the two sides
    // never review the same element.
    element_fields& f = db.elements[offset + 100 * i].fields;
    f.ivl = 40;
    f.tm_t_rpt = f.stm_t_rpt = static_cast<std::uint16_t>(f.tm_t_rpt + 40);
    ++f.rp;
  }
  for (std::uint32_t i = 0; i < new_per_side; ++i)
    db.elements.push_back(generated_element(random, 1'500'000'000 + seed * 100 + i, 6100));
  // Adding the seed makes last_modified differ between the two sides and from the base.
  db.last_modified += seed;
  return db;
}

// Members initialise in declaration order, so base is built before device and current are derived
// from it.
struct inputs {
  learning_database base = generated_base();
  learning_database device = changed(base, 0, 1);
  learning_database current = changed(base, 50, 2);
};

// main calls this before running, so building the inputs is charged to no benchmark.
const inputs& shared_inputs() {
  static const inputs all;
  return all;
}

void merge(benchmark::State& state) {
  const inputs& in = shared_inputs();
  for (auto _ : state) {
    merge_result result = merge_databases(in.base, in.device, in.current);
    benchmark::DoNotOptimize(result.merged.elements.data());
  }
}
BENCHMARK(merge)->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);

// The device's summary in its own order, and the answers it gives.
database_summary as_sent(const learning_database& db) {
  database_summary s;
  for (const stored_element& e : db.elements) s.elements.push_back(print_of(e));
  s.categories_crc = categories_crc(db.categories);
  return s;
}

upload_answers answers_to(const upload_plan& plan, const learning_database& device) {
  upload_answers answers;
  // A linear search per request, acceptable because it runs once, outside the timed loop.
  for (const element_request& r : plan.elements)
    for (const stored_element& e : device.elements)
      if (e.id == r.id) answers.elements.push_back(e);
  answers.weights = device.weights;
  return answers;
}

void plain_upload(benchmark::State& state) {
  const inputs& in = shared_inputs();
  const database_summary sent = as_sent(in.device);
  const upload_answers answers = answers_to(plan_upload(sent, &in.current), in.device);
  for (auto _ : state) {
    // Each iteration needs a fresh stored database and answers, since assemble_upload takes the
    // answers by move; making them is kept out of the time.
    state.PauseTiming();
    learning_database stored = in.current;
    upload_answers copy = answers;
    state.ResumeTiming();
    // Planning is timed again here; the plan made before the loop served only to gather the
    // answers.
    const upload_plan plan = plan_upload(sent, &stored);
    learning_database db = assemble_upload(sent, &stored, plan, std::move(copy));
    benchmark::DoNotOptimize(db.elements.data());
  }
}
BENCHMARK(plain_upload)->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);

// The cost of copying one 100,000-element database, the second baseline the merge is set against.
void copy_database(benchmark::State& state) {
  const inputs& in = shared_inputs();
  for (auto _ : state) {
    learning_database copy = in.current;
    benchmark::DoNotOptimize(copy.elements.data());
  }
}
BENCHMARK(copy_database)->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mnemara::bench

int main(int argc, char** argv) {
  using namespace mnemara::bench;
  if (!initialize_benchmarks(argc, argv)) return 1;
  shared_inputs();
  fastest_run_reporter reporter;
  run_benchmarks(reporter);
  print_ratio_table({
      time_ratio(reporter, "merge 100k+100k / plain upload of 100k", "merge", "plain_upload", 1.0),
      time_ratio(reporter, "merge 100k+100k / copying the database", "merge", "copy_database", 0),
  });
  return 0;
}
