// The device side of the end-to-end tests: the real client library on the
// process-wide database, talking to a real mnemara-syncd. Several devices
// take turns on that one database: each keeps its content (and its own
// connection) while another one syncs.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "server/learning_database.h"
#include "sync/login.h"
#include "tests/e2e/syncd_process.h"
#include "tests/support/database_fixture.h"

namespace mnemara::e2e {

using server::learning_database;

class device_fixture : public mnemara::testing::database_fixture {
 protected:
  // The server on `db` (none: an SQLite file of its own).
  explicit device_fixture(const std::string& db = {});
  ~device_fixture() override;

  // Makes `name` the device that syncs next, holding `content` (first time)
  // or what it held when another device took over.
  void use_device(const std::string& name, const learning_database& content = {});
  // netsync_run on the current device, against `address` (the server's by
  // default), as `account`.
  int sync(int mode, const std::string& address = {});
  login_account account{"alice", "secret"};
  // The device's clock runs this far ahead of the real one.
  void set_clock_error(std::int64_t seconds) { clock_error_ = seconds; }

  // A change a review makes: a scheduled review of the first element.
  void review_first_element();
  learning_database device_content() const;
  // The account's current version as the server stores it.
  learning_database server_content(const std::string& account = "alice") const;
  std::int64_t version_count(const std::string& account = "alice") const;
  // An upload ends for the device once it has sent everything; the server
  // stores it a moment later. Waits (a few seconds at most) for that.
  void await_versions(std::int64_t count, const std::string& account = "alice") const;

  // An empty database as a new installation has it, started now.
  static learning_database new_installation();

  syncd_process server;

 private:
  std::string current_;
  std::map<std::string, learning_database> parked_;
  std::int64_t clock_error_ = 0;
};

// A sample database with `count` more elements whose texts are `text_size`
// bytes that hardly compress.
learning_database large_database(std::size_t count, std::size_t text_size);

}  // namespace mnemara::e2e
