/*
 * Wraps libpq so that every statement is prepared once per connection and sent with binary
 * parameters, and every failure surfaces as store_error. postgres_params holds typed values.
 * postgres_columns gathers rows column by column and turns each column into one array parameter.
 * postgres_connection::send prepares the statement and dispatches it, then run or for_each_row
 * drains its results through checked. postgres_transaction wraps run with BEGIN and COMMIT, or
 * ROLLBACK when it is destroyed uncommitted. postgres_location cuts a connection string down to
 * the parts fit for logs.
 */
#include "server/postgres_connection.h"

#include <endian.h>

#include <cstring>

#include "server/account_store.h"

namespace mnemara::server {
namespace {

// A statement that runs, not waits, may take this many times the wait.
constexpr std::int64_t statement_wait_factor = 6;

constexpr Oid int8_type = 20;
constexpr Oid bytea_type = 17;
// libpq's format code for binary, used for every parameter and for every result.
constexpr int binary = 1;
constexpr Oid int8_array_type = 1016;
constexpr Oid bytea_array_type = 1001;

// Writes the value as four big-endian bytes, the byte order of PostgreSQL's binary wire format.
void append_int32(std::string& out, std::int32_t value) {
  const std::uint32_t big = htobe32(static_cast<std::uint32_t>(value));
  out.append(reinterpret_cast<const char*>(&big), sizeof big);
}

// PostgreSQL's binary form of a one-dimensional array without NULLs: the
// header, then each item's length and bytes.
template <typename Item, typename Append>
std::string binary_array(Oid item_type, const std::vector<Item>& items, Append append_item) {
  // The header stores the item count as an int32, so a larger vector cannot be described.
  if (items.size() > static_cast<std::size_t>(INT32_MAX))
    throw store_error("too many rows for one statement");
  // The header is five int32 values, 20 bytes in all; with two int8 items, each written as length
  // 8 plus 8 bytes, the array takes 20 + 2×12 = 44 bytes.
  std::string out;
  append_int32(out, 1);  // dimensions
  append_int32(out, 0);  // no NULL
  append_int32(out, static_cast<std::int32_t>(item_type));
  append_int32(out, static_cast<std::int32_t>(items.size()));
  append_int32(out, 1);  // lower bound
  for (const Item& item : items) append_item(out, item);
  return out;
}

// A null result means the statement never produced one, so the connection's own message is used;
// trailing newlines and spaces are trimmed so the text fits inside a longer message.
std::string message_of(const PGresult* result, PGconn* conn) {
  const char* text = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
  std::string message = text && *text ? text : "the database connection broke";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

// PGRES_SINGLE_TUPLE is the status of each row in single-row mode, which for_each_row relies on.
bool succeeded(const PGresult* result) {
  const ExecStatusType status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE ||
         status == PGRES_PIPELINE_SYNC;
}

// Frees the parsed options when it leaves scope, including when an exception is thrown.
struct owned_options {
  PQconninfoOption* options;
  ~owned_options() { PQconninfoFree(options); }
};

}  // namespace

std::int64_t postgres_result::integer(int row, int column) const {
  const char* value = PQgetvalue(result_.get(), row, column);
  // Binary integers arrive big-endian: eight bytes 00 00 00 00 00 00 01 2C give 300. The four-byte
  // case is cast through int32 so negative values keep their sign.
  switch (PQgetlength(result_.get(), row, column)) {
    case 8: {
      std::uint64_t big = 0;
      std::memcpy(&big, value, 8);
      return static_cast<std::int64_t>(be64toh(big));
    }
    case 4: {
      std::uint32_t big = 0;
      std::memcpy(&big, value, 4);
      return static_cast<std::int32_t>(be32toh(big));
    }
    case 0:
      return 0;  // NULL, as of max() over no row
    default:
      throw store_error("the database returned an integer of an unexpected size");
  }
}

std::string postgres_result::bytes(int row, int column) const {
  return std::string(PQgetvalue(result_.get(), row, column), size(row, column));
}

std::size_t postgres_result::size(int row, int column) const {
  return static_cast<std::size_t>(PQgetlength(result_.get(), row, column));
}

// Commands that report no row count give an empty string, which yields 0 rather than an exception
// from stoll.
std::int64_t postgres_result::changed() const {
  const char* count = PQcmdTuples(result_.get());
  return count && *count ? std::stoll(count) : 0;
}

postgres_params& postgres_params::add(std::int64_t value) {
  const std::uint64_t big = htobe64(static_cast<std::uint64_t>(value));
  types_.push_back(int8_type);
  values_.emplace_back(reinterpret_cast<const char*>(&big), sizeof big);
  return *this;
}

// The bytes are copied into values_, so the view need not outlive the call.
postgres_params& postgres_params::add_bytes(std::string_view bytes) {
  types_.push_back(bytea_type);
  values_.emplace_back(bytes);
  return *this;
}

postgres_params& postgres_params::add_integers(const std::vector<std::int64_t>& values) {
  types_.push_back(int8_array_type);
  values_.push_back(binary_array(int8_type, values, [](std::string& out, std::int64_t v) {
    append_int32(out, 8);
    const std::uint64_t big = htobe64(static_cast<std::uint64_t>(v));
    out.append(reinterpret_cast<const char*>(&big), sizeof big);
  }));
  return *this;
}

postgres_params& postgres_params::add_byte_strings(const std::vector<std::string_view>& values) {
  types_.push_back(bytea_array_type);
  values_.push_back(binary_array(bytea_type, values, [](std::string& out, std::string_view v) {
    append_int32(out, static_cast<std::int32_t>(v.size()));
    out.append(v);
  }));
  return *this;
}

// The first row creates the columns; each later row refills them from the first column onward.
postgres_columns& postgres_columns::row() {
  ++rows_;
  next_ = 0;
  return *this;
}

postgres_columns::column& postgres_columns::next_column(bool bytes) {
  // A column is created only when a row carries more values than any row before; its kind is set
  // by the value that created it.
  if (next_ == columns_.size()) columns_.push_back({bytes, {}, {}});
  return columns_[next_++];
}

postgres_columns& postgres_columns::add(std::int64_t value) {
  next_column(false).integers.push_back(value);
  return *this;
}

// Only the view is kept: the bytes must stay alive until bind_to copies them into the parameters.
postgres_columns& postgres_columns::add_bytes(std::string_view bytes) {
  next_column(true).texts.push_back(bytes);
  text_bytes_ += bytes.size();
  return *this;
}

// Parameters follow column order, so the SQL's unnest($n, ...) must list its columns in the order
// the values were added.
void postgres_columns::bind_to(postgres_params& params) const {
  for (const column& c : columns_) {
    if (c.bytes)
      params.add_byte_strings(c.texts);
    else
      params.add_integers(c.integers);
  }
}

postgres_connection::postgres_connection(const std::string& conninfo,
                                         std::chrono::milliseconds wait) {
  // libpq's message about a string it cannot parse may quote the password.
  char* error = nullptr;
  // The parse only checks that the string can be read; the parsed options are thrown away at once.
  PQconninfoOption* parsed = PQconninfoParse(conninfo.c_str(), &error);
  PQfreemem(error);
  if (!parsed) throw store_error("the PostgreSQL connection string cannot be read");
  PQconninfoFree(parsed);
  // Defaults that the connection string may override: a database that does
  // not answer ends the attempt instead of hanging a sync.
  const char* keywords[] = {"connect_timeout",           "tcp_user_timeout", "keepalives_idle",
                            "fallback_application_name", "dbname",           nullptr};
  // With expand_dbname set, the connection string given as dbname is expanded last, so its
  // settings override the defaults listed before it.
  const char* values[] = {"10", "30000", "30", "mnemara-syncd", conninfo.c_str(), nullptr};
  conn_ = PQconnectdbParams(keywords, values, 1);
  // The connection is finished here because the destructor never runs for an object whose
  // constructor throws.
  if (PQstatus(conn_) != CONNECTION_OK) {
    const std::string message = message_of(nullptr, conn_);
    PQfinish(conn_);
    // postgres_location keeps only host, port and database in the message.
    throw store_error("cannot connect to PostgreSQL at " + postgres_location(conninfo) + ": " +
                      message);
  }
  // Notices ("already exists, skipping") are no events of the server.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
  // Both values are milliseconds applied for the whole session; a 10 s wait gives lock_timeout
  // 10000 and statement_timeout 60000.
  try {
    run("SELECT set_config('lock_timeout', $1::text, false), "
        "set_config('statement_timeout', $2::text, false)",
        postgres_params().add(wait.count()).add(statement_wait_factor * wait.count()));
  } catch (...) {
    PQfinish(conn_);
    throw;
  }
}

postgres_connection::~postgres_connection() { PQfinish(conn_); }

// Keyed by the SQL text. Parameter types come from the first call only, so later calls with the
// same SQL must bind the same types.
const std::string& postgres_connection::prepared(std::string_view sql,
                                                 const postgres_params& params) {
  const auto found = names_.find(std::string(sql));
  if (found != names_.end()) return found->second;
  // Names run s0, s1, ... in order of first use. A failed PQprepare throws before emplace, so the
  // next attempt reuses the same name.
  const std::string name = "s" + std::to_string(names_.size());
  checked(PQprepare(conn_, name.c_str(), std::string(sql).c_str(),
                    static_cast<int>(params.types_.size()), params.types_.data()));
  return names_.emplace(std::string(sql), name).first->second;
}

void postgres_connection::send(std::string_view sql, const postgres_params& params) {
  const std::string& name = prepared(sql, params);
  std::vector<const char*> values;
  std::vector<int> lengths;
  // The final argument also asks for results in binary form, which postgres_result::integer
  // decodes.
  const std::vector<int> formats(params.values_.size(), binary);
  for (const std::string& v : params.values_) {
    values.push_back(v.data());
    lengths.push_back(static_cast<int>(v.size()));
  }
  // A zero return means the statement could not be dispatched at all, so only the connection holds
  // the message.
  if (!PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(),
                           lengths.data(), formats.data(), binary))
    throw store_error(message_of(nullptr, conn_));
}

bool postgres_connection::still_open() {
  // A connection inside a transaction or already broken is reported closed without a round trip.
  if (!idle()) return false;
  try {
    run("SELECT 1");
    return true;
  } catch (const store_error&) {
    return false;
  }
}

postgres_result postgres_connection::checked(PGresult* result) {
  // The result is owned before the check, so it is freed even when this throws.
  postgres_result owned(result);
  if (result && succeeded(result)) return owned;
  throw store_error(message_of(result, conn_));
}

postgres_result postgres_connection::run(std::string_view sql, const postgres_params& params) {
  send(sql, params);
  PGresult* result = PQgetResult(conn_);
  // One statement gives one result; read on to the end so the connection is
  // ready for the next.
  while (PGresult* more = PQgetResult(conn_)) PQclear(more);
  // Only the first result decides success; the ones drained after it are discarded.
  return checked(result);
}

void postgres_connection::for_each_row(std::string_view sql, const postgres_params& params,
                                       const std::function<void(const postgres_result&)>& row) {
  send(sql, params);
  // libpq accepts single-row mode only right after sending and before any result is read. Each row
  // comes as PGRES_SINGLE_TUPLE, and a final zero-row PGRES_TUPLES_OK is skipped.
  PQsetSingleRowMode(conn_);
  try {
    while (PGresult* result = PQgetResult(conn_)) {
      const postgres_result owned = checked(result);
      if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) row(owned);
    }
  } catch (...) {
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
    throw;
  }
}

postgres_transaction::postgres_transaction(postgres_connection& connection, kind k)
    : connection_(connection) {
  // A reader sees one snapshot across its statements; a writer's checks
  // rest on row locks it takes.
  connection_.run(k == reading ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN");
}

// If BEGIN threw, no object exists, so no stray ROLLBACK is sent.
postgres_transaction::~postgres_transaction() {
  if (!open_) return;
  try {
    connection_.run("ROLLBACK");
  } catch (const store_error&) {
    // A broken connection ends the transaction on the server's side.
  }
}

void postgres_transaction::commit() {
  // If COMMIT throws, open_ stays true and the destructor still tries to roll back.
  connection_.run("COMMIT");
  open_ = false;
}

std::string postgres_location(const std::string& conninfo) {
  // PQconninfoParse reports only what the string sets, so a string without a host shows the
  // default host. Passing no error pointer means no message is allocated.
  const owned_options parsed{PQconninfoParse(conninfo.c_str(), nullptr)};
  if (!parsed.options) return "(an unreadable connection string)";
  std::string host = "the default host", port, database;
  // Only set options are shown: "host=alpha port=5433 dbname=notes password=x" gives "host alpha
  // port 5433 database notes". When both host and hostaddr are set, the later one in libpq's
  // option list wins.
  for (const PQconninfoOption* o = parsed.options; o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    const std::string_view keyword = o->keyword;
    if (keyword == "host" || keyword == "hostaddr") host = o->val;
    if (keyword == "port") port = o->val;
    if (keyword == "dbname") database = o->val;
  }
  std::string where = "host " + host;
  if (!port.empty()) where += " port " + port;
  if (!database.empty()) where += " database " + database;
  return where;
}

}  // namespace mnemara::server
