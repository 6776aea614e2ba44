// Any bytes as elements.bin: the today item's count must give a count or
// one of its file states, never crash, overrun or hang.
#include <cstdint>
#include <cstdlib>

#include "fuzz/memory_file.h"
#include "platform/clock.h"
#include "today/review_state.h"

namespace {

// Every element takes at least 32 bytes after the 8-byte header.
bool is_possible(int state, std::size_t size) {
  using namespace mnemara::today;
  if (state == other_version || state == damaged_file) return true;
  return state >= 0 && static_cast<std::size_t>(state) <= (size > 8 ? (size - 8) / 32 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static mnemara::fuzzing::memory_file file("today_count_fuzz");
  // A fixed "now" keeps every run of an input alike.
  static const bool clock_fixed = [] {
    mnemara::platform::set_clock_hook([] { return std::int64_t{1170000000}; });
    return true;
  }();
  (void)clock_fixed;
  file.fill(data, size);
  const int state = mnemara::today::count_due_reviews(file.fd());
  if (!is_possible(state, size)) std::abort();
  return 0;
}
