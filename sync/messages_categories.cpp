/*
 * Moves the category table between db and a chunk stream. read_category_table pulls records one at
 * a time through ccr, checks each one and numbers them. write_category_table serialises
 * db.category_table into one buffer and passes it to the writer with a single ccw_put. Short texts
 * carry a 1-byte length in both directions.
 */
#include "sync/messages_categories.h"

#include <algorithm>
#include <string>

#include "core/database.h"
#include "sync/messages_wire.h"

namespace mnemara {
namespace {

constexpr std::size_t max_category_text = 255;

std::string_view read_short_text(ccr& r) {
  // The length byte allows up to 255, so a name can arrive longer than max_category_name;
  // read_category checks that limit.
  const std::size_t n = *ccr_get(r, 1);
  if (n == 0) return {};
  return {reinterpret_cast<const char*>(ccr_get(r, n)), n};
}

std::unique_ptr<category> read_category(ccr& r, std::size_t count) {
  auto c = std::make_unique<category>();
  const std::string_view name = read_short_text(r);
  if (name.size() > max_category_name) raise_sync_error(message_site::category_name_too_long);
  if (name.find_first_of("\"\n") != std::string_view::npos)
    raise_sync_error(message_site::category_name_invalid);
  c->name.assign(name);
  // 18 fixed bytes: four 4-byte colours, then the 2-byte parent index at offset 16.
  const unsigned char* fixed = ccr_get(r, 18);
  c->qbgclr = get_u32(fixed);
  c->abgclr = get_u32(fixed + 4);
  c->qfntclr = get_u32(fixed + 8);
  c->afntclr = get_u32(fixed + 12);
  c->parent = get_u16(fixed + 16);
  // parent is a 0-based index into the same table, so with count 3 only the values 0, 1 and 2
  // pass.
  if (c->parent >= count) raise_sync_error(message_site::category_parent_out_of_range);
  for (text* t : {&c->qimg, &c->aimg, &c->qfont, &c->afont}) {
    const std::string_view bytes = read_short_text(r);
    // A length-0 text leaves the field in its default state instead of assigning an empty text.
    if (!bytes.empty()) *t = bytes;
  }
  return c;
}

void put_short_text(std::string& out, std::string_view bytes) {
  // The cut is in bytes, not characters: a 300-byte name is sent with length 255 and its first 255
  // bytes.
  bytes = bytes.substr(0, std::min(bytes.size(), max_category_text));
  put_u8(out, static_cast<std::uint8_t>(bytes.size()));
  out.append(bytes);
}

}  // namespace

category_array read_category_table(ccr& r) {
  const std::uint16_t count = get_u16(ccr_get(r, 2));
  category_array table;
  for (std::uint16_t i = 0; i < count; ++i) {
    table.push_back(read_category(r, count));
    // cat_id is position + 1, so the first record read gets 1.
    table.back()->cat_id = static_cast<std::uint16_t>(i + 1);
  }
  return table;
}

void write_category_table(ccw& w) {
  std::string out;
  put_u16(out, category_count());
  for (std::uint16_t i = 0; i < category_count(); ++i) {
    const category& c = *db.category_table[i];
    put_short_text(out, c.name);
    for (std::uint32_t colour : {c.qbgclr, c.abgclr, c.qfntclr, c.afntclr}) put_u32(out, colour);
    put_u16(out, c.parent);
    for (const text* t : {&c.qimg, &c.aimg, &c.qfont, &c.afont}) put_short_text(out, t->view());
  }
  ccw_put(w, out.data(), out.size());
}

}  // namespace mnemara
