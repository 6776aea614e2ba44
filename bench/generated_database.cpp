/*
 * Builds a reproducible learning database in memory from a database_shape, saves it as
 * elements.bin in a fresh temporary directory and frees memory again, with helpers the benchmarks
 * use to load, reset, detach and time that database. element_maker first draws the sorted review
 * days and then makes one element per day from a single seeded generator, so the list and the file
 * come out the same on every run. The two shared databases are function-local statics, built on
 * first call, whose directories are removed at exit. fix_clock replaces the process clock and time
 * zone for everything run after it.
 */
#include "bench/generated_database.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "calendar/calendar.h"
#include "core/binary_file.h"
#include "core/category_tree.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/lifecycle.h"
#include "core/queue.h"
#include "core/scheduling.h"
#include "platform/clock.h"
#include "predict/prediction.h"

namespace mnemara::bench {
namespace {

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "generated database: %s\n", what);
  std::exit(2);
}

std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mnemara-bench-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern then names the created directory; the
  // trailing slash lets bin_path append a file name.
  if (!mkdtemp(pattern.data())) die("cannot create a temporary directory");
  return pattern + "/";
}

// Ten roots; every later category hangs under an earlier one, so the
// forest is three levels deep.
void add_categories(int count) {
  for (int i = 0; i < count; ++i) {
    // Category i hangs under i / 3, for example 10 under 3 and 30 under 10, so every parent has a
    // smaller index and already exists when add_category runs.
    const int parent = i < 10 ? no_parent : i / 3;
    add_category("category " + std::to_string(i), parent);
  }
}

class element_maker {
 public:
  explicit element_maker(const database_shape& shape)
      : rng_(shape.seed),
        length_(shape.min_text, shape.max_text),
        letter_('a', 'z'),
        category_(0, shape.categories - 1) {}

  // The first due_elements days, capped at elements, come from due_days and the rest from
  // later_days; sorting them makes insertion follow ascending review day.
  std::vector<std::uint16_t> ascending_days(const database_shape& shape) {
    std::vector<std::uint16_t> days(shape.elements);
    const auto due = std::min(shape.due_elements, shape.elements);
    draw_days(days.begin(), days.begin() + due, shape.due_days);
    draw_days(days.begin() + due, days.end(), shape.later_days);
    std::sort(days.begin(), days.end());
    return days;
  }

  element* make(std::uint16_t day) {
    auto* e = new element{};
    e->tm_t_rpt = day;
    // Only an element failed today has interval 0, and it is shown again
    // before anything else: none in a generated database.
    e->ivl = static_cast<std::uint16_t>(interval_(rng_));
    // Placed ivl days before the review day: day 15000 with ivl 30 gives 14970.
    e->stm_t_rpt = static_cast<std::uint16_t>(day - e->ivl);
    e->l_ivl = static_cast<std::uint16_t>(small_(rng_));
    e->rl_l_ivl = e->l_ivl;
    // Taking the 0-400 draw modulo 20 and 6 keeps rp in 0-19 and gr in 0-5.
    e->rp = static_cast<std::uint16_t>(small_(rng_) % 20);
    e->gr = static_cast<std::uint16_t>(small_(rng_) % 6);
    e->ctgr = static_cast<std::uint16_t>(category_(rng_));
    e->id = static_cast<std::uint32_t>(rng_());
    e->q = random_text();
    e->a = random_text();
    return e;
  }

 private:
  void draw_days(std::vector<std::uint16_t>::iterator from, std::vector<std::uint16_t>::iterator to,
                 day_range range) {
    std::uniform_int_distribution<int> day(range.first, range.last);
    for (; from != to; ++from) *from = static_cast<std::uint16_t>(day(rng_));
  }

  std::string random_text() {
    std::string s(length_(rng_), ' ');
    for (char& c : s) {
      // One character in six stays a space, so the texts have word breaks.
      if (rng_() % 6 != 0) c = static_cast<char>(letter_(rng_));
    }
    return s;
  }

  // One generator feeds every distribution, so the order of draws in make fixes the output;
  // reordering them changes the generated file.
  std::mt19937 rng_;
  std::uniform_int_distribution<std::size_t> length_;
  std::uniform_int_distribution<int> letter_;
  std::uniform_int_distribution<int> category_;
  std::uniform_int_distribution<int> small_{0, 400};
  std::uniform_int_distribution<int> interval_{1, 400};
};

}  // namespace

generated_database::generated_database(const database_shape& shape) : dir_(make_temp_dir()) {
  empty_database();
  db.time_of_start = shape.time_of_start;
  add_categories(shape.categories);
  element_maker maker(shape);
  for (std::uint16_t day : maker.ascending_days(shape)) {
    insert_element(maker.make(day));
    ++db.element_count;
  }
  set_data_dir(dir_.c_str());
  // The object is still under construction, so its destructor would not run; the directory is
  // removed here before die exits.
  if (save_elements() != 0) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    die("cannot save the generated database");
  }
  bin_size_ = std::filesystem::file_size(bin_path());
  empty_database();
}

generated_database::~generated_database() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

const generated_database& shared_database() {
  static const generated_database database{database_shape{}};
  return database;
}

const generated_database& many_categories_database() {
  // Only the category count differs from the default shape, so the elements, their days and the
  // seed match shared_database's.
  static const generated_database database{[] {
    database_shape shape;
    shape.categories = 2'000;
    return shape;
  }()};
  return database;
}

void empty_database() {
  erase_memory_after_ll();
  free_categories();
  // glibc defers coalescing the millions of small chunks just freed until
  // the next large request, and that takes longer than a load: make the
  // request here, so the emptying's work is not charged to what comes next.
  void* volatile large = std::malloc(64 * 1024);
  std::free(large);
}

void load_or_die(const std::string& path) {
  empty_database();
  if (load_bin(path) != 0) die("cannot load the generated database");
}

std::vector<element*> detach_elements() {
  std::vector<element*> all;
  all.reserve(db.element_count);
  for (element* e = db.element_list; e; e = e->next) all.push_back(e);
  db.element_list = nullptr;
  db.day_index.clear();
  db.element_count = 0;
  insert_element(nullptr);  // the cursor pointed into the old list
  return all;
}

void discard_database() {
  if (ann_initialised()) shutdown_ann(0);
  free_queue();
  free_taken_list();
  remove_lockfile();
  db.is_open = false;
  empty_database();
}

database_shape due_shape(std::uint32_t time_of_start, std::uint16_t today, std::uint32_t due) {
  database_shape shape;
  shape.due_elements = due;
  // Thirty days, today - 29 through today; with today 15000 that is 14971-15000, and later days
  // run from 15001 to 15000 + max_interval.
  shape.due_days = {static_cast<std::uint16_t>(today - 29), today};
  shape.later_days = {static_cast<std::uint16_t>(today + 1),
                      static_cast<std::uint16_t>(today + max_interval)};
  shape.time_of_start = time_of_start;
  return shape;
}

void fix_clock(std::uint32_t time_of_start, std::uint16_t day) {
  static std::int64_t now_utc = 0;
  // Day 15000 gives time_of_start + 1,296,000,000 + 14,400 seconds; the variable is static because
  // the captureless hook lambda reads it later.
  now_utc = time_of_start + std::int64_t{day} * 86'400 + 4 * 3'600;
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  reset_time_zone_cache();
  platform::set_clock_hook([] { return now_utc; });
}

void time_core_grades(const std::string& dir, int count, std::vector<double>& seconds) {
  // Only the lu_not_accessible bit ends the run; other bits from lu_init are let through.
  if (lu_init(dir.c_str()) & lu_not_accessible) die("lu_init failed");
  lu_nn_init();
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    element* e = next_element(nullptr, false);
    if (!e) die("no element due");
    // count must not exceed the elements due, or next_element returns null and die ends the run.
    grade_element(e, 4);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  discard_database();
}

}  // namespace mnemara::bench
