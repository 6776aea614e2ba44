// Any bytes as elements.bin, read two ways at one fixed clock: the today
// item's count (count_due_reviews) and the program's load_bin followed by
// count_due(0, nullptr). Where they meet the same file they must agree:
//  - a version other than 12: load_bin refuses, the count is other_version;
//  - load_bin loads: the count is a number. With the elements in review
//    order it equals count_due. Out of order (load_bin sorts them in and
//    says so), the count stops at the first element due later, so it is at
//    most count_due;
//  - load_bin refuses a damaged file: the count is damaged_file, or a number
//    when the damage lies past the first element due later, which the count
//    never reads;
//  - a category name too long for load_bin ends its load (its one fatal
//    path): the count only has to be no other_version.
// tools/make_today_corpus.py writes the seeds, shared with today_count_fuzz.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/binary_file.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/error_log.h"
#include "core/fatal.h"
#include "fuzz/database_invariants.h"
#include "fuzz/memory_file.h"
#include "platform/clock.h"
#include "today/review_state.h"

namespace {

using namespace mnemara;

struct fatal_path {};

void check(bool holds, const char* what) { fuzzing::check(holds, "today_count_diff_fuzz", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::memory_file file("today_count_diff_fuzz");
  static const bool clock_fixed = [] {
    platform::set_clock_hook([] { return std::int64_t{1170000000}; });
    return true;
  }();
  (void)clock_fixed;
  file.fill(data, size);
  const int state = today::count_due_reviews(file.fd());

  std::string log;
  set_log_mirror([&log](std::string_view message) { log += message; });
  set_fatal_handler([] { throw fatal_path{}; });
  bool fatal = false;
  int loaded = 1;
  try {
    loaded = load_bin(file.path());
  } catch (const fatal_path&) {
    fatal = true;
  }
  set_fatal_handler({});
  set_log_mirror({});

  const bool version_12 = size >= 2 && data[0] == 12 && data[1] == 0;
  if (!version_12) {
    check(loaded != 0 && !fatal, "load_bin took another version");
    check(state == today::other_version, "count took another version");
  } else if (fatal) {
    check(state != today::other_version, "fatal path: other_version");
  } else if (loaded == 0) {
    check(state >= 0, "count refused what load_bin loaded");
    const auto due = static_cast<std::int64_t>(count_due(0, nullptr));
    if (log.find("not in review order") == std::string::npos) {
      check(state == due, "counts differ");
    } else {
      check(state <= due, "out of order: count above count_due");
    }
  } else {
    check(state == today::damaged_file || state >= 0, "damaged file: other state");
  }
  erase_memory_after_ll();
  free_categories();
  return 0;
}
