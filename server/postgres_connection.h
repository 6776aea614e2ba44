// Thin owners of a libpq connection and its results. Every statement is
// prepared once per connection with typed parameters, and every value
// travels bound, in binary form: integers as int8, byte strings as bytea.
// Every failure raises store_error with the server's message.
#pragma once

#include <libpq-fe.h>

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

 private:
  friend class postgres_connection;
  std::vector<Oid> types_;
  std::vector<std::string> values_;
};

class postgres_connection {
 public:
  // Raises store_error when the connection cannot be made.
  explicit postgres_connection(const std::string& conninfo);
  ~postgres_connection();
  postgres_connection(const postgres_connection&) = delete;
  postgres_connection& operator=(const postgres_connection&) = delete;

  postgres_result run(std::string_view sql, const postgres_params& params = {});
  // Row by row, so that a large result is never held whole.
  void for_each_row(std::string_view sql, const postgres_params& params,
                    const std::function<void(const postgres_result&)>& row);
  // Many runs of one statement in one round trip per batch.
  void run_batch(std::string_view sql, std::size_t count,
                 const std::function<postgres_params(std::size_t)>& params_of);

  // The SQLSTATE of the last failure ("55P03"), empty when none.
  const std::string& last_state() const { return last_state_; }

 private:
  const std::string& prepared(std::string_view sql, const postgres_params& params);
  void send(std::string_view sql, const postgres_params& params);
  postgres_result checked(PGresult* result);

  PGconn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> names_;  // SQL -> prepared statement name
  std::string last_state_;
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
