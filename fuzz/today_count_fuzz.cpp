// Any bytes as elements.bin: the today item's count must give a count or
// one of its file states, never crash, overrun or hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/scratch_directory.h"
#include "platform/clock.h"
#include "today/review_state.h"

namespace {

const std::string& scratch_dir() {
  static const mnemara::fuzzing::scratch_directory dir("mnemara-today-fuzz");
  // A fixed "now" keeps every run of an input alike.
  static const bool clock_fixed = [] {
    mnemara::platform::set_clock_hook([] { return std::int64_t{1170000000}; });
    return true;
  }();
  (void)clock_fixed;
  return dir.path();
}

// Every element takes at least 32 bytes after the 8-byte header.
bool is_possible(int state, std::size_t size) {
  using namespace mnemara::today;
  if (state == other_version || state == damaged_file) return true;
  return state >= 0 && static_cast<std::size_t>(state) <= (size > 8 ? (size - 8) / 32 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = scratch_dir() + "elements.bin";
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  const int state = mnemara::today::review_state(scratch_dir());
  std::remove(file.c_str());
  if (!is_possible(state, size)) std::abort();
  return 0;
}
