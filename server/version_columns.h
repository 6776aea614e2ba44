// The columns of the version tables, the same on every storage: which
// columns a query names and in what order, how a result row becomes a
// record and a record becomes a statement's values. Each storage reaches its
// rows through result_row and binds values through column_values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/account_store.h"
#include "server/database_summary.h"
#include "server/learning_database.h"
#include "server/memory_budget.h"

namespace mnemara::server {

// One row of a result; columns count from 0.
class result_row {
 public:
  virtual std::int64_t integer(int column) const = 0;
  virtual std::string bytes(int column) const = 0;
  virtual std::size_t size(int column) const = 0;

 protected:
  ~result_row() = default;
};

// A statement's values, bound in column order.
class column_values {
 public:
  virtual column_values& add(std::int64_t value) = 0;
  virtual column_values& add_bytes(std::string_view bytes) = 0;

 protected:
  ~column_values() = default;
};

// A row of the versions table: its id joins the version's other rows.
struct version_row {
  std::int64_t row_id = 0;
  version_info info;
  std::uint32_t categories_crc = 0;
};

// What a query of one version's rows reads; each has its column list below.
enum class version_part { head, element_prints, queue_keys, categories, elements, queue_entries };

// The tables a version's rows fill, each row keyed by the version's id and
// the row's position.
enum class version_table { categories, elements, queue_entries };

inline constexpr const char* version_row_columns =
    "id, seq, origin, stored_at, time_of_start, last_modified, element_count, queue_count, "
    "categories_crc, stored_bytes";
inline constexpr const char* version_value_columns =
    "account_id, seq, origin, stored_at, time_of_start, last_modified, categories_crc, "
    "element_count, queue_count, weights, user_cases, stored_bytes";

// How a storage's SQL names parameter n (from 1): "?" or "$n".
using placeholder_style = std::string (*)(int n);

// The rows of one part of a version; the parameter is the version's row id.
std::string version_part_query(version_part part, placeholder_style parameter);
// A new versions row from another's head; parameters: number, origin,
// stored_at, the source's row id.
std::string copied_head_query(placeholder_style parameter);
// A version's rows of one table under another version; parameters: the new
// row id, the source's.
std::string copied_rows_query(version_table table, placeholder_style parameter);
// Every column of a table's row after its version id, and how many.
const char* table_columns(version_table table);
int table_column_count(version_table table);
const char* table_name(version_table table);

version_row read_version_row(const result_row& row);
element_print read_element_print(const result_row& row);
queue_key read_queue_key(const result_row& row);
// Texts are charged to the budget before they are built.
stored_category read_category(const result_row& row, memory_budget& budget);
stored_element read_element(const result_row& row, memory_budget& budget);
stored_queue_entry read_queue_entry(const result_row& row, memory_budget& budget);
// The head's columns: weights, user_cases.
void read_head(const result_row& row, learning_database& db, memory_budget& budget);

// The values of version_value_columns.
void add_version_values(column_values& values, std::int64_t account_id, std::int64_t number,
                        const learning_database& db, std::string_view origin,
                        std::int64_t stored_at);
// A row's values after its version id and position.
void add_row_values(column_values& values, const stored_category& c);
void add_row_values(column_values& values, const stored_element& e);
void add_row_values(column_values& values, const stored_queue_entry& entry);

}  // namespace mnemara::server
