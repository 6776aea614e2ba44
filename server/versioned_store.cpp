/*
 * Implements an account's version operations once, over primitive statements that each storage
 * provides. Loads open a reading transaction so that the versions row and all its parts come from
 * one snapshot; they find the row, then read each part by its row id. Stores and restores open a
 * writing transaction for the account, write under number highest + 1, drop old versions and
 * commit. A transaction that is not committed is rolled back when its pointer is released, so an
 * exception or an early return leaves nothing half-written.
 */
#include "server/versioned_store.h"

#include <string>

#include "server/version_retention.h"

namespace mnemara::server {

// The lookup and the read share one snapshot, so no writer can drop or change the version between
// them. When the number is not found, the function returns none without committing.
template <typename Result, typename Read>
std::optional<Result> versioned_store::read_in_one_snapshot(std::int64_t account_id,
                                                            std::int64_t number, Read read) {
  const std::unique_ptr<store_transaction> reading = begin_reading();
  const std::optional<version_row> row = version(account_id, number);
  if (!row) return std::nullopt;
  std::optional<Result> result(read(*row));
  reading->commit();
  return result;
}

// Takes no transaction of its own: each row arrives in version_row_columns order and only its info
// is kept, in the order each_version yields.
std::vector<version_info> versioned_store::versions(std::int64_t account_id) {
  std::vector<version_info> infos;
  each_version(account_id,
               [&](const result_row& row) { infos.push_back(read_version_row(row).info); });
  return infos;
}

std::optional<version_summary> versioned_store::load_summary(std::int64_t account_id,
                                                             std::int64_t number,
                                                             memory_budget& budget) {
  // The start time and stored_at come from the versions row itself; only the element prints and
  // queue keys need further queries.
  return read_in_one_snapshot<version_summary>(account_id, number, [&](const version_row& row) {
    return version_summary{row.info.time_of_start, row.info.stored_at, read_summary(row, budget)};
  });
}

std::optional<learning_database> versioned_store::load_version(std::int64_t account_id,
                                                               std::int64_t number,
                                                               memory_budget& budget) {
  return read_in_one_snapshot<learning_database>(
      account_id, number, [&](const version_row& row) { return read_database(row, budget); });
}

// This is an optimistic check: the caller passes the number it last saw as `replaces`. Example:
// replaces 5 with current 5 stores 6, but if another writer has already stored 6, nothing is
// written and the function returns none.
std::optional<std::int64_t> versioned_store::store_version(std::int64_t account_id,
                                                           const learning_database& db,
                                                           std::string_view origin,
                                                           std::int64_t replaces,
                                                           std::int64_t stored_at) {
  const std::unique_ptr<store_transaction> writing = begin_writing(account_id);
  // begin_writing gives none when the store has no such account.
  if (!writing) return std::nullopt;
  const std::int64_t current = highest_number(account_id);
  if (current != replaces) return std::nullopt;
  const std::int64_t number = current + 1;
  // The row id returned by insert_version is the key that every category, element and queue row of
  // the new version is stored under.
  insert_contents(insert_version(account_id, number, db, origin, stored_at), db);
  // Dropping happens after the insert, in the same transaction, so the new version is counted in
  // the sizes; oldest_kept_version never cuts off the current one.
  drop_old_versions(account_id, number);
  writing->commit();
  return number;
}

std::optional<std::int64_t> versioned_store::restore_version(std::int64_t account_id,
                                                             std::optional<std::int64_t> number,
                                                             std::int64_t stored_at) {
  const std::unique_ptr<store_transaction> writing = begin_writing(account_id);
  if (!writing) return std::nullopt;
  const std::int64_t current = highest_number(account_id);
  // With no number given, the source is the newest version below the current one. The copy always
  // becomes a new version, current + 1, and the versions it follows stay as they were.
  const std::int64_t wanted = number ? *number : highest_number_below(account_id, current);
  const std::optional<version_row> source = version(account_id, wanted);
  if (!source) return std::nullopt;
  const std::int64_t restored = current + 1;
  copy_version(*source, restored, stored_at);
  drop_old_versions(account_id, restored);
  writing->commit();
  return restored;
}

std::optional<version_row> versioned_store::version(std::int64_t account_id, std::int64_t number) {
  std::optional<version_row> found;
  find_version(account_id, number, [&](const result_row& row) { found = read_version_row(row); });
  return found;
}

// Both vectors are reserved from the counts in the versions row and charged to the budget before
// any rows are read. Sorting waits until all rows are in, whatever order each_row yields them in.
database_summary versioned_store::read_summary(const version_row& row, memory_budget& budget) {
  database_summary summary;
  summary.categories_crc = row.categories_crc;
  charged_reserve(summary.elements, row.info.elements, budget);
  each_row(version_part::element_prints, row.row_id, [&](const result_row& r) {
    charged_push_back(summary.elements, read_element_print(r), budget);
  });
  charged_reserve(summary.queue, row.info.queue_entries, budget);
  each_row(version_part::queue_keys, row.row_id, [&](const result_row& r) {
    charged_push_back(summary.queue, read_queue_key(r), budget);
  });
  sort_summary(summary);
  return summary;
}

learning_database versioned_store::read_database(const version_row& row, memory_budget& budget) {
  learning_database db;
  bool found = false;
  // Every row read is charged to the budget as it is added, so a load that goes over the budget
  // stops partway through.
  each_row(version_part::head, row.row_id, [&](const result_row& r) {
    read_head(r, db, budget);
    found = true;
  });
  // The versions row was found but its head row was not, so the version cannot be read as a whole.
  if (!found) throw store_error("version vanished while it was read");
  db.time_of_start = row.info.time_of_start;
  db.last_modified = row.info.last_modified;
  // Categories are not reserved up front because the versions row keeps no count of them.
  each_row(version_part::categories, row.row_id, [&](const result_row& r) {
    charged_push_back(db.categories, read_category(r, budget), budget);
  });
  charged_reserve(db.elements, row.info.elements, budget);
  each_row(version_part::elements, row.row_id, [&](const result_row& r) {
    charged_push_back(db.elements, read_element(r, budget), budget);
  });
  charged_reserve(db.queue, row.info.queue_entries, budget);
  each_row(version_part::queue_entries, row.row_id, [&](const result_row& r) {
    charged_push_back(db.queue, read_queue_entry(r, budget), budget);
  });
  return db;
}

// insert_rows passes each row's index i, so the vectors' order is what goes into storage under the
// new row id.
void versioned_store::insert_contents(std::int64_t row_id, const learning_database& db) {
  insert_rows(
      version_table::categories, row_id, db.categories.size(),
      [&](std::size_t i, column_values& values) { add_row_values(values, db.categories[i]); });
  insert_rows(
      version_table::elements, row_id, db.elements.size(),
      [&](std::size_t i, column_values& values) { add_row_values(values, db.elements[i]); });
  insert_rows(version_table::queue_entries, row_id, db.queue.size(),
              [&](std::size_t i, column_values& values) { add_row_values(values, db.queue[i]); });
}

// The origin records the source's number, for example "restore of 4". The rows are copied table to
// table inside the store, so nothing is loaded and no budget is charged.
void versioned_store::copy_version(const version_row& source, std::int64_t number,
                                   std::int64_t stored_at) {
  const std::int64_t row_id = copy_version_head(
      source, number, "restore of " + std::to_string(source.info.number), stored_at);
  for (version_table table :
       {version_table::categories, version_table::elements, version_table::queue_entries})
    copy_rows(table, source.row_id, row_id);
}

void versioned_store::drop_old_versions(std::int64_t account_id, std::int64_t current) {
  drop_versions_below(account_id,
                      oldest_kept_version(current, version_sizes(account_id, current), options_));
}

}  // namespace mnemara::server
