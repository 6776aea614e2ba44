// Thin owners of a libpq connection and its results. Every statement is
// prepared once per connection with typed parameters, and every value
// travels bound, in binary form: integers as int8, byte strings as bytea.
// Every failure raises store_error with the server's message.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mnemara::server {

class postgres_result {
 public:
  explicit postgres_result(PGresult* result) : result_(result, PQclear) {}

  int rows() const { return PQntuples(result_.get()); }
  // Columns count from 0; integers come as int8 (or int4), binary.
  std::int64_t integer(int row, int column) const;
  std::string bytes(int row, int column) const;
  std::size_t size(int row, int column) const;
  bool is_null(int row, int column) const { return PQgetisnull(result_.get(), row, column); }
  // Rows a command changed.
  std::int64_t changed() const;

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

class postgres_params {
 public:
  postgres_params& add(std::int64_t value);
  postgres_params& add_bytes(std::string_view bytes);
  // Arrays (int8[], bytea[]), for many rows in one statement.
  postgres_params& add_integers(const std::vector<std::int64_t>& values);
  postgres_params& add_byte_strings(const std::vector<std::string_view>& values);

 private:
  friend class postgres_connection;
  std::vector<Oid> types_;
  std::vector<std::string> values_;
};

// Rows gathered column by column, each column then bound as one array:
// "INSERT ... SELECT * FROM unnest($1, $2, ...)" stores them all in one
// statement, where a statement per row costs the database most of its time.
class postgres_columns {
 public:
  // Starts the next row; its values follow in column order.
  postgres_columns& row();
  postgres_columns& add(std::int64_t value);
  postgres_columns& add_bytes(std::string_view bytes);
  std::size_t rows() const { return rows_; }
  std::size_t text_bytes() const { return text_bytes_; }
  // One array parameter per column.
  void bind_to(postgres_params& params) const;

 private:
  struct column {
    bool bytes = false;
    std::vector<std::int64_t> integers;
    std::vector<std::string_view> texts;
  };
  column& next_column(bool bytes);

  std::vector<column> columns_;
  std::size_t rows_ = 0;
  std::size_t next_ = 0;
  std::size_t text_bytes_ = 0;
};

class postgres_connection {
 public:
  // Raises store_error when the connection cannot be made. A statement
  // that waits longer than `wait` for a lock, or runs six times as long,
  // fails.
  explicit postgres_connection(const std::string& conninfo,
                               std::chrono::milliseconds wait = std::chrono::seconds(10));
  ~postgres_connection();
  postgres_connection(const postgres_connection&) = delete;
  postgres_connection& operator=(const postgres_connection&) = delete;

  postgres_result run(std::string_view sql, const postgres_params& params = {});
  // Row by row, so that a large result is never held whole.
  void for_each_row(std::string_view sql, const postgres_params& params,
                    const std::function<void(const postgres_result&)>& row);

  // Sound, and outside any transaction.
  bool idle() const {
    return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
  }
  // One round trip: a database that restarted, or an administrator, may
  // have closed a connection that lay idle. Never raises.
  bool still_open();

 private:
  const std::string& prepared(std::string_view sql, const postgres_params& params);
  void send(std::string_view sql, const postgres_params& params);
  postgres_result checked(PGresult* result);

  PGconn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> names_;  // SQL -> prepared statement name
};

// Rolls back unless committed.
class postgres_transaction {
 public:
  enum kind { reading, writing };
  postgres_transaction(postgres_connection& connection, kind k);
  ~postgres_transaction();
  postgres_transaction(const postgres_transaction&) = delete;
  postgres_transaction& operator=(const postgres_transaction&) = delete;
  void commit();

 private:
  postgres_connection& connection_;
  bool open_ = true;
};

// The connection string without what it must not show: host, port and
// database only, for the log and for messages.
std::string postgres_location(const std::string& conninfo);

}  // namespace mnemara::server
