// Any bytes as elements.bin: load_bin must load or refuse them, never crash,
// overrun or hang, and a loaded database keeps the record invariants.
#include <cstdint>
#include <cstdio>

#include "core/binary_file.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "core/fatal.h"
#include "fuzz/database_invariants.h"
#include "fuzz/memory_file.h"

namespace {

struct fatal_path {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mnemara;
  static fuzzing::memory_file file("load_bin_fuzz");
  file.fill(data, size);

  // The one fatal path (an overlong category name) must end the load, not
  // the fuzzer.
  set_fatal_handler([] { throw fatal_path{}; });
  try {
    if (load_bin(file.path()) == 0) {
      fuzzing::check_database_invariants("load_bin_fuzz");
    } else {
      fuzzing::check(!db.element_list && db.element_count == 0, "load_bin_fuzz", "refused");
    }
  } catch (const fatal_path&) {
  }
  set_fatal_handler({});
  erase_memory_after_ll();
  free_categories();
  return 0;
}
