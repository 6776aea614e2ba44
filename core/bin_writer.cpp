// Writing elements.bin; the layout is described in binary_file.h.
#include <algorithm>

#include "core/binary_file.h"
#include "core/byte_io.h"
#include "core/category_tree.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/error_log.h"
#include "core/files.h"

namespace mnemara {
namespace {

// A text's length must fit its 16-bit count; longer texts never reach here
// from the program, and cutting keeps the file readable if one does.
void put_text(byte_writer& out, std::string_view bytes) {
  const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size(), 0xFFFF));
  out.u16(length);
  out.bytes(bytes.data(), length);
}

void put_category(byte_writer& out, category& cat) {
  if (cat.name.size() > max_category_name) cat.name.resize(max_category_name);
  out.u16(cat.parent);
  put_text(out, cat.name);
  for (std::uint32_t colour : {cat.qbgclr, cat.abgclr, cat.qfntclr, cat.afntclr}) out.u32(colour);
  for (const text* field : {&cat.qimg, &cat.aimg, &cat.qfont, &cat.afont})
    put_text(out, field->view());
}

void put_element(byte_writer& out, const element& e) {
  out.u16(e.tm_t_rpt);
  out.u16(e.stm_t_rpt);
  out.u16(e.ctgr);
  out.u32(e.id);
  put_text(out, e.q.view());
  put_text(out, e.a.view());
  for (std::uint16_t field : {e.l_ivl, e.rl_l_ivl, e.ivl, e.rp, e.gr}) out.u16(field);
  out.u32(e.sstick);
  out.u32(e.hstick);
}

bool put_database(byte_writer& out) {
  out.u16(core_version);
  out.u32(db.time_of_start);
  out.u16(category_count());
  for (auto& cat : db.category_table) put_category(out, *cat);
  for (const element* e = db.element_list; e; e = e->next) {
    put_element(out, *e);
    if (out.failed()) return false;
  }
  return out.drain();
}

}  // namespace

int write_bin(const std::string& temporary_path, const std::string& final_path) {
  std::FILE* file = fopen_utf8(temporary_path, "wbc");
  if (!file) return 1;
  byte_writer out(file);
  if (!put_database(out) || !commit_file(file)) {
    close_file(file, temporary_path);
    return 5;
  }
  if (!close_file(file, temporary_path)) return 2;
  // Renamed over the old file, never after deleting it: a complete
  // elements.bin stands at every moment, even if we stop half-way.
  if (rename_file(temporary_path, final_path) != 0) {
    error_log("ERROR: cannot rename \"%s\" to \"%s\"\n", temporary_path.c_str(),
              final_path.c_str());
    return 4;
  }
  return 0;
}

int save_elements() {
  order_categories();
  return write_bin(data_path("elements.tmp"), data_path("elements.bin")) == 0 ? 0 : 1;
}

}  // namespace mnemara
