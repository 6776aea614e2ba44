// Any bytes as an elements.xml of the older layout: load_xml_old must load or
// refuse them, never crash, overrun or hang, and a loaded database keeps the
// record invariants.
#include <cstdint>
#include <cstdlib>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/xml_file.h"
#include "fuzz/database_invariants.h"
#include "fuzz/memory_file.h"

namespace {

using namespace mnemara;

void check(bool holds, const char* what) { fuzzing::check(holds, "load_xml_old_fuzz", what); }

void check_invariants() {
  fuzzing::check_database_invariants("load_xml_old_fuzz");
  for (int c = 0; c < category_count(); ++c) check(is_root_category(c), "flat categories");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::memory_file input("load_xml_old_fuzz");
  input.fill(data, size);
  erase_memory_after_ll();
  free_categories();
  if (load_xml_old(input.path()) != 0) {
    check(!db.element_list && db.element_count == 0 && category_count() == 0, "refused");
  } else {
    check_invariants();
  }
  erase_memory_after_ll();
  free_categories();
  return 0;
}
