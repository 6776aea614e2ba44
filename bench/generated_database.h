// A generated learning database saved as elements.bin in a fresh temporary
// directory, shared by the benchmarks so that it is built once per run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace mnemara::bench {

// Review days from first to last, inclusive.
struct day_range {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
};

struct database_shape {
  std::uint32_t elements = 1'000'000;
  // The review days of the first due_elements elements are drawn from
  // due_days, the others' from later_days; the list is sorted either way.
  std::uint32_t due_elements = 0;
  day_range due_days;
  day_range later_days{15'000, 19'000};
  std::uint32_t time_of_start = 1'300'000'000;
  int categories = 50;
  std::size_t min_text = 10;  // question and answer lengths, inclusive
  std::size_t max_text = 60;
  std::uint32_t seed = 20'240'601;  // fixed: every run measures the same file
};

// `due` elements due over the 30 days up to `today`, the others over the
// years an interval can span after it.
database_shape due_shape(std::uint32_t time_of_start, std::uint16_t today, std::uint32_t due);

// Builds the database in memory, saves it into a new temporary directory
// (which becomes the data directory) and empties the database again. The
// directory goes with the object.
class generated_database {
 public:
  explicit generated_database(const database_shape& shape);
  ~generated_database();
  generated_database(const generated_database&) = delete;
  generated_database& operator=(const generated_database&) = delete;

  const std::string& dir() const { return dir_; }
  std::string bin_path() const { return dir_ + "elements.bin"; }
  std::uint64_t bin_size() const { return bin_size_; }

 private:
  std::string dir_;
  std::uint64_t bin_size_ = 0;
};

// The 1,000,000-element database every benchmark uses, generated on first use.
const generated_database& shared_database();

// The same number of elements in 2,000 categories, for what shows or walks
// the category tree (the categories dialog, the item browser).
const generated_database& many_categories_database();

// Frees every element and category, as before a load, and lets the
// allocator finish that work before returning.
void empty_database();

// Empties the database and loads path into it; ends the run if that fails,
// since every later figure would be meaningless.
void load_or_die(const std::string& path);

// Closes the open database without saving, on both sides of a ratio: a save
// of elements.bin ends in fsync and would swamp both with the disk's time.
void discard_database();

// The clock of the in-process benchmarks: 04:00 on the given day of a
// database started at time_of_start, in TZ=CET-1CEST,M3.5.0,M10.5.0/3.
void fix_clock(std::uint32_t time_of_start, std::uint16_t day);

// Opens the data directory with the prediction engine, times `count` rounds
// of next_element(nullptr, false) + grade_element(e, 4) into seconds, and
// discards the database.
void time_core_grades(const std::string& dir, int count, std::vector<double>& seconds);

// Empties the list but keeps its elements, in list order, for re-insertion.
std::vector<element*> detach_elements();

}  // namespace mnemara::bench
