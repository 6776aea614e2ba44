// Any bytes as an elements.xml of the older layout: load_xml_old must load or
// refuse them, never crash, overrun or hang, and a loaded database keeps the
// record invariants.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/xml_file.h"

namespace {

using namespace mnemara;

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "load_xml_old_fuzz: %s\n", what);
  std::abort();
}

void check_invariants() {
  const int count = category_count();
  check(count >= 1, "no category");
  for (int c = 0; c < count; ++c) check(is_root_category(c), "flat categories");
  std::uint32_t elements = 0;
  for (const element* e = db.element_list; e; e = e->next, ++elements) {
    check(e->ctgr < count, "ctgr");
    check(!e->next || e->next->tm_t_rpt >= e->tm_t_rpt, "list order");
    check(e->q.size() <= max_loaded_text && e->a.size() <= max_loaded_text, "text length");
    check(e->rp <= max_repetitions, "rp");
    check(e->ivl <= max_interval && e->l_ivl <= max_interval && e->rl_l_ivl <= max_interval,
          "interval");
  }
  check(elements == db.element_count, "element_count");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = "/tmp/mnemara-xml-old-fuzz-" + std::to_string(getpid()) + ".xml";
  std::FILE* file = std::fopen(input.c_str(), "wb");
  if (!file) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  erase_memory_after_ll();
  free_categories();
  if (load_xml_old(input) != 0) {
    check(!db.element_list && db.element_count == 0 && category_count() == 0, "refused");
  } else {
    check_invariants();
  }
  erase_memory_after_ll();
  free_categories();
  std::remove(input.c_str());
  return 0;
}
