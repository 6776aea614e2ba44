// Thin owners of an SQLite connection, its prepared statements and its
// transactions; every failure raises store_error with SQLite's message.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mnemara::server {

class sqlite_connection {
 public:
  // read_write creates a missing file; read_only needs it to exist.
  enum access { read_only, read_write };
  // Another process's lock is waited for `busy_wait` at most.
  sqlite_connection(const std::string& path, access mode,
                    std::chrono::milliseconds busy_wait = std::chrono::seconds(10));
  ~sqlite_connection();
  sqlite_connection(const sqlite_connection&) = delete;
  sqlite_connection& operator=(const sqlite_connection&) = delete;

  sqlite3* handle() const { return db_; }
  void exec(const char* sql);
  // The first column of the first row, as text.
  std::string query_text(const char* sql);

 private:
  friend class statement;
  struct cached_statement {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };

  sqlite3* db_ = nullptr;
  // Statements prepared once per connection, by their SQL: preparing costs
  // more than running most of them.
  std::unordered_map<std::string, cached_statement> cache_;
};

// Takes the connection's prepared statement for its SQL, or prepares one
// of its own while that one is held by another statement.
class statement {
 public:
  statement(sqlite_connection& connection, std::string_view sql);
  ~statement();
  statement(const statement&) = delete;
  statement& operator=(const statement&) = delete;

  // Parameters count from 1.
  statement& bind(int index, std::int64_t value);
  statement& bind_blob(int index, std::string_view bytes);
  // True when a row is ready, false when the statement is done.
  bool step();
  // Runs a statement that returns no row.
  void run();
  void reset();

  // Columns count from 0.
  std::int64_t integer(int column) const;
  std::string blob(int column) const;
  std::size_t blob_size(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
  // The cache entry's flag when stmt_ is the connection's.
  bool* in_use_ = nullptr;
};

// Rolls back unless committed.
class transaction {
 public:
  // immediate: takes the write lock at once, so that a read inside cannot go
  // stale before the write.
  transaction(sqlite_connection& connection, bool immediate);
  ~transaction();
  transaction(const transaction&) = delete;
  transaction& operator=(const transaction&) = delete;
  void commit();

 private:
  sqlite_connection& connection_;
  bool open_ = true;
};

}  // namespace mnemara::server
