// A database of its own on the test PostgreSQL, so that tests running at
// the same time never meet; dropped at the end with whatever still uses it.
// scripts/with-postgres names that PostgreSQL in MNEMARA_TEST_POSTGRES.
#pragma once

#include <memory>
#include <string>

namespace mnemara::testing {

// Why a test needing PostgreSQL skips when the variable is unset.
inline constexpr const char* no_test_postgres =
    "MNEMARA_TEST_POSTGRES is unset: run the tests through scripts/with-postgres";

class postgres_database {
 public:
  // None when MNEMARA_TEST_POSTGRES is unset.
  static std::unique_ptr<postgres_database> create();
  ~postgres_database();
  postgres_database(const postgres_database&) = delete;
  postgres_database& operator=(const postgres_database&) = delete;

  // A libpq connection string for it.
  const std::string& conninfo() const { return conninfo_; }
  // Runs a statement without parameters as the tests' superuser; false when
  // it fails.
  bool run(const std::string& sql) const;

 private:
  postgres_database(std::string server, std::string name);

  std::string server_;
  std::string name_;
  std::string conninfo_;
};

}  // namespace mnemara::testing
