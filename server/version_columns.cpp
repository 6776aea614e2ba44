/*
 * Builds the SQL text for reading and copying a version's rows, and converts between result rows
 * and the in-memory records. Each query takes a placeholder_style, so the same text can carry
 * whatever marker parameter(n) produces. Text columns are charged to the memory budget before the
 * string is built. The add_row_values overloads append values in the order table_columns lists
 * after position, and the read functions expect columns in the order their queries select.
 */
#include "server/version_columns.h"

#include <algorithm>

#include "server/fingerprints.h"
#include "server/version_retention.h"

namespace mnemara::server {
namespace {

// A text column, its heap block charged first.
std::string charged_bytes(const result_row& row, int column, memory_budget& budget) {
  // The heap block is charged before the string is built, so a row over the cap throws before it
  // allocates.
  budget.charge(text_cost(row.size(column)));
  return row.bytes(column);
}

std::uint32_t u32(const result_row& row, int column) {
  // A cast to an unsigned type keeps the value modulo 2^32; no range check is made.
  return static_cast<std::uint32_t>(row.integer(column));
}

std::uint16_t u16(const result_row& row, int column) {
  return static_cast<std::uint16_t>(row.integer(column));
}

}  // namespace

std::string version_part_query(version_part part, placeholder_style parameter) {
  const std::string where = " WHERE version_id = " + parameter(1);
  switch (part) {
    case version_part::head:
      // The head is looked up by the version's own id. Every other part is looked up by
      // version_id.
      return "SELECT weights, user_cases FROM versions WHERE id = " + parameter(1);
    case version_part::element_prints:
      // Prints come sorted by id, while full elements come in stored position order.
      return "SELECT id, rp, q_crc, a_crc, fields_crc FROM elements" + where + " ORDER BY id";
    case version_part::queue_keys:
      return "SELECT q_crc, a_crc, ctgr FROM queue_entries" + where;
    case version_part::categories:
      return "SELECT name, qbgclr, abgclr, qfntclr, afntclr, parent, qimg, aimg, qfont, afont "
             "FROM categories" +
             where + " ORDER BY position";
    case version_part::elements:
      return "SELECT id, q, a, tm_t_rpt, stm_t_rpt, ctgr, l_ivl, rl_l_ivl, ivl, rp, gr, sstick, "
             "hstick FROM elements" +
             where + " ORDER BY position";
    case version_part::queue_entries:
      return "SELECT ctgr, q, a FROM queue_entries" + where + " ORDER BY position";
  }
  return {};
}

std::string copied_head_query(placeholder_style parameter) {
  // The twelve selected values follow the order add_version_values uses. Parameters 1 to 3 take
  // the new number, origin and storage time, and the rest is copied from version parameter(4).
  return std::string("INSERT INTO versions(") + version_value_columns + ") SELECT account_id, " +
         parameter(1) + ", " + parameter(2) + ", " + parameter(3) +
         ", time_of_start, last_modified, categories_crc, element_count, queue_count, weights, "
         "user_cases, stored_bytes FROM versions WHERE id = " +
         parameter(4);
}

std::string copied_rows_query(version_table table, placeholder_style parameter) {
  const std::string name = table_name(table);
  // An INSERT without a column list: it fills a table whose columns are the version id followed by
  // table_columns, in that order.
  return "INSERT INTO " + name + " SELECT " + parameter(1) + ", " + table_columns(table) +
         " FROM " + name + " WHERE version_id = " + parameter(2);
}

const char* table_columns(version_table table) {
  switch (table) {
    case version_table::categories:
      return "position, name, qbgclr, abgclr, qfntclr, afntclr, parent, qimg, aimg, qfont, afont";
    case version_table::elements:
      return "position, id, q, a, tm_t_rpt, stm_t_rpt, ctgr, l_ivl, rl_l_ivl, ivl, rp, gr, "
             "sstick, hstick, q_crc, a_crc, fields_crc";
    case version_table::queue_entries:
      return "position, ctgr, q, a, q_crc, a_crc";
  }
  return "";
}

int table_column_count(version_table table) {
  const std::string_view columns = table_columns(table);
  // One more than the commas. Example: elements give 16 commas, so 17 columns; queue entries give
  // 6.
  return 1 + static_cast<int>(std::count(columns.begin(), columns.end(), ','));
}

const char* table_name(version_table table) {
  switch (table) {
    case version_table::categories:
      return "categories";
    case version_table::elements:
      return "elements";
    case version_table::queue_entries:
      return "queue_entries";
  }
  return "";
}

version_row read_version_row(const result_row& row) {
  version_row v;
  // Column 0 is the row's id, and the version's fields follow from column 1.
  v.row_id = row.integer(0);
  v.info.number = row.integer(1);
  v.info.origin = row.bytes(2);
  v.info.stored_at = row.integer(3);
  v.info.time_of_start = u32(row, 4);
  v.info.last_modified = u32(row, 5);
  v.info.elements = u32(row, 6);
  v.info.queue_entries = u32(row, 7);
  v.categories_crc = u32(row, 8);
  v.info.stored_bytes = row.integer(9);
  return v;
}

element_print read_element_print(const result_row& row) {
  // In the order of the element_prints query: id, rp, q_crc, a_crc, fields_crc.
  return {u32(row, 0), u16(row, 1), u32(row, 2), u32(row, 3), u32(row, 4)};
}

// In the order of the queue_keys query: q_crc, a_crc, ctgr.
queue_key read_queue_key(const result_row& row) { return {u32(row, 0), u32(row, 1), u16(row, 2)}; }

stored_category read_category(const result_row& row, memory_budget& budget) {
  stored_category c;
  c.name = charged_bytes(row, 0, budget);
  c.qbgclr = u32(row, 1);
  c.abgclr = u32(row, 2);
  c.qfntclr = u32(row, 3);
  c.afntclr = u32(row, 4);
  c.parent = u16(row, 5);
  c.qimg = charged_bytes(row, 6, budget);
  c.aimg = charged_bytes(row, 7, budget);
  c.qfont = charged_bytes(row, 8, budget);
  c.afont = charged_bytes(row, 9, budget);
  return c;
}

stored_element read_element(const result_row& row, memory_budget& budget) {
  stored_element e;
  e.id = u32(row, 0);
  e.q = charged_bytes(row, 1, budget);
  e.a = charged_bytes(row, 2, budget);
  std::uint16_t* const fields[] = {&e.fields.tm_t_rpt, &e.fields.stm_t_rpt, &e.fields.ctgr,
                                   &e.fields.l_ivl,    &e.fields.rl_l_ivl,  &e.fields.ivl,
                                   &e.fields.rp,       &e.fields.gr};
  // Columns 3 to 10 hold the eight 16-bit fields, in the order of the pointer array above.
  for (int i = 0; i < 8; ++i) *fields[i] = u16(row, 3 + i);
  e.fields.sstick = u32(row, 11);
  e.fields.hstick = u32(row, 12);
  return e;
}

stored_queue_entry read_queue_entry(const result_row& row, memory_budget& budget) {
  return {u16(row, 0), charged_bytes(row, 1, budget), charged_bytes(row, 2, budget)};
}

void read_head(const result_row& row, learning_database& db, memory_budget& budget) {
  const std::string weights = row.bytes(0);
  // Weights have a fixed size, so a stored value of any other length is refused and nothing extra
  // is charged.
  if (weights.size() != db.weights.size()) throw store_error("stored weights are damaged");
  std::copy(weights.begin(), weights.end(), db.weights.begin());
  db.user_cases = charged_bytes(row, 1, budget);
}

void add_version_values(column_values& values, std::int64_t account_id, std::int64_t number,
                        const learning_database& db, std::string_view origin,
                        std::int64_t stored_at) {
  values.add(account_id).add(number).add_bytes(origin).add(stored_at);
  values.add(db.time_of_start).add(db.last_modified).add(categories_crc(db.categories));
  values.add(static_cast<std::int64_t>(db.elements.size()));
  values.add(static_cast<std::int64_t>(db.queue.size()));
  // Weights are written as raw bytes, and read_head expects exactly that length back.
  values.add_bytes({reinterpret_cast<const char*>(db.weights.data()), db.weights.size()});
  values.add_bytes(db.user_cases).add(stored_bytes_of(db));
}

void add_row_values(column_values& values, const stored_category& c) {
  values.add_bytes(c.name).add(c.qbgclr).add(c.abgclr).add(c.qfntclr).add(c.afntclr);
  values.add(c.parent).add_bytes(c.qimg).add_bytes(c.aimg).add_bytes(c.qfont).add_bytes(c.afont);
}

void add_row_values(column_values& values, const stored_element& e) {
  const element_fields& f = e.fields;
  values.add(e.id).add_bytes(e.q).add_bytes(e.a);
  for (std::uint16_t v : {f.tm_t_rpt, f.stm_t_rpt, f.ctgr, f.l_ivl, f.rl_l_ivl, f.ivl, f.rp, f.gr})
    values.add(v);
  values.add(f.sstick).add(f.hstick);
  // The fingerprints are computed when the record is written, so that later plans can compare them
  // without reading the texts.
  values.add(text_crc(e.q)).add(text_crc(e.a)).add(fields_crc(f));
}

void add_row_values(column_values& values, const stored_queue_entry& entry) {
  values.add(entry.ctgr).add_bytes(entry.q).add_bytes(entry.a);
  values.add(text_crc(entry.q)).add(text_crc(entry.a));
}

}  // namespace mnemara::server
