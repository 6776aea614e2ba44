// Any bytes as elements.xml: load_xml must load or refuse them, never crash,
// overrun or hang, and a loaded database keeps the record invariants. What
// it loaded must also survive the export: write_xml_to and a fresh load give
// the same categories and elements, unless a text was too long for the
// layout (both sides log that) or the file was of the older layout.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/error_log.h"
#include "core/xml_file.h"
#include "fuzz/database_invariants.h"
#include "fuzz/memory_file.h"

namespace {

using namespace mnemara;

void check(bool holds, const char* what) { fuzzing::check(holds, "load_xml_fuzz", what); }

void check_invariants() { fuzzing::check_database_invariants("load_xml_fuzz"); }

std::string describe_database() {
  std::ostringstream out;
  out << db.time_of_start << '\n';
  for (const auto& c : db.category_table) {
    out << c->name << '|' << c->parent << '|' << c->qbgclr << '|' << c->abgclr << '|' << c->qfntclr
        << '|' << c->afntclr;
    for (const text* t : {&c->qfont, &c->afont, &c->qimg, &c->aimg})
      out << '|' << t->present() << t->view();
    out << '\n';
  }
  for (const element* e = db.element_list; e; e = e->next) {
    out << e->id << ' ' << e->tm_t_rpt << ' ' << e->stm_t_rpt << ' ' << e->ctgr << ' ' << e->l_ivl
        << ' ' << e->rl_l_ivl << ' ' << e->ivl << ' ' << e->rp << ' ' << e->gr << ' ' << e->sstick
        << ' ' << e->hstick << '|' << e->q.view() << '|' << e->a.view() << '\n';
  }
  return out.str();
}

void empty_database() {
  erase_memory_after_ll();
  free_categories();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::memory_file input("load_xml_fuzz-input");
  static fuzzing::memory_file output("load_xml_fuzz-output");
  input.fill(data, size);
  std::string log;
  set_log_mirror([&log](std::string_view message) { log += message; });
  empty_database();

  if (load_xml(input.path()) != 0) {
    check(!db.element_list && db.element_count == 0 && category_count() == 0, "refused");
  } else {
    check_invariants();
    const std::string loaded = describe_database();
    std::FILE* out = std::fopen(output.path().c_str(), "wb");
    check(out && write_xml_to(out) == 0, "write");
    std::fclose(out);
    empty_database();
    const bool comparable = log.find("Too long") == std::string::npos &&
                            log.find("old (pre") == std::string::npos &&
                            loaded.find("\r\n") == std::string::npos;
    check(load_xml(output.path()) == 0, "reload");
    if (comparable && log.find("were cut") == std::string::npos)
      check(describe_database() == loaded, "export round trip");
  }
  set_log_mirror({});
  empty_database();
  return 0;
}
