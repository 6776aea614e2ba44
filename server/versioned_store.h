// An account's versions kept the same way on every storage: how a version
// is listed, loaded, stored and restored, and which old ones go, written
// once over the few statements each storage implements in its own SQL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "server/account_store.h"
#include "server/version_columns.h"

namespace mnemara::server {

class versioned_store : public account_store {
 public:
  explicit versioned_store(const store_options& options) : options_(options) {}

  std::vector<version_info> versions(std::int64_t account_id) final;
  std::optional<version_summary> load_summary(std::int64_t account_id, std::int64_t number,
                                              memory_budget& budget) final;
  std::optional<learning_database> load_version(std::int64_t account_id, std::int64_t number,
                                                memory_budget& budget) final;
  std::optional<std::int64_t> store_version(std::int64_t account_id, const learning_database& db,
                                            std::string_view origin, std::int64_t replaces,
                                            std::int64_t stored_at) final;
  std::optional<std::int64_t> restore_version(std::int64_t account_id,
                                              std::optional<std::int64_t> number,
                                              std::int64_t stored_at) final;

 protected:
  // Rolled back unless committed.
  class store_transaction {
   public:
    virtual ~store_transaction() = default;
    virtual void commit() = 0;
  };
  using row_handler = std::function<void(const result_row&)>;

  // One snapshot across the statements of a load.
  virtual std::unique_ptr<store_transaction> begin_reading() = 0;
  // Orders the writers of one account. None when the store finds no such
  // account.
  virtual std::unique_ptr<store_transaction> begin_writing(std::int64_t account_id) = 0;

  // Rows in version_row_columns: an account's versions by number, or one.
  virtual void each_version(std::int64_t account_id, const row_handler& row) = 0;
  virtual void find_version(std::int64_t account_id, std::int64_t number,
                            const row_handler& row) = 0;
  // The highest version number, of all or below `below`; 0: none.
  virtual std::int64_t highest_number(std::int64_t account_id) = 0;
  virtual std::int64_t highest_number_below(std::int64_t account_id, std::int64_t below) = 0;
  // Rows of version_part_query.
  virtual void each_row(version_part part, std::int64_t row_id, const row_handler& row) = 0;

  // The new version's row id.
  virtual std::int64_t insert_version(std::int64_t account_id, std::int64_t number,
                                      const learning_database& db, std::string_view origin,
                                      std::int64_t stored_at) = 0;
  // `count` rows of one version, each added by add_row(position, values).
  virtual void insert_rows(version_table table, std::int64_t row_id, std::size_t count,
                           const std::function<void(std::size_t, column_values&)>& add_row) = 0;
  // A new versions row `number` with the head of `source`; its row id.
  virtual std::int64_t copy_version_head(const version_row& source, std::int64_t number,
                                         std::string_view origin, std::int64_t stored_at) = 0;
  virtual void copy_rows(version_table table, std::int64_t from_row_id, std::int64_t to_row_id) = 0;
  // (number, stored bytes) of the versions up to `current`, newest first.
  virtual std::vector<std::pair<std::int64_t, std::int64_t>> version_sizes(
      std::int64_t account_id, std::int64_t current) = 0;
  virtual void drop_versions_below(std::int64_t account_id, std::int64_t number) = 0;

  const store_options& options() const { return options_; }

 private:
  // None when there is no such version.
  template <typename Result, typename Read>
  std::optional<Result> read_in_one_snapshot(std::int64_t account_id, std::int64_t number,
                                             Read read);
  std::optional<version_row> version(std::int64_t account_id, std::int64_t number);
  database_summary read_summary(const version_row& row, memory_budget& budget);
  learning_database read_database(const version_row& row, memory_budget& budget);
  void insert_contents(std::int64_t row_id, const learning_database& db);
  void copy_version(const version_row& source, std::int64_t number, std::int64_t stored_at);
  void drop_old_versions(std::int64_t account_id, std::int64_t current);

  store_options options_;
};

}  // namespace mnemara::server
