// A real mnemara-syncd for the end-to-end tests: its own database in a fresh
// temporary directory with the accounts "alice" (key "secret") and "bob"
// (key "bobs key"), serving on 127.0.0.1. It can be killed and started again
// on the same port; its log goes to a file the tests can show.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace mnemara::e2e {

// A program of the build: "server/mnemara-syncd", "cli/mnemara".
std::string built_program(const std::string& relative);

struct program_result {
  int exit_code = -1;
  std::string out;
};

// Runs a program to its end with `input` on standard input and the extra
// environment variables ("NAME=value").
program_result run_program(const std::vector<std::string>& args, const std::string& input = {},
                           const std::vector<std::string>& environment = {});

class syncd_process {
 public:
  // On `db` (an SQLite file or a PostgreSQL connection string; none: a file
  // of its own), adding the accounts unless another process on the same
  // storage has.
  explicit syncd_process(const std::string& db = {}, bool add_accounts = true);
  ~syncd_process();
  syncd_process(const syncd_process&) = delete;
  syncd_process& operator=(const syncd_process&) = delete;

  // Serves on `port` (0: a free one, kept for later starts), with further
  // serve options.
  void start(std::uint16_t port = 0, const std::vector<std::string>& options = {});
  // Sends the signal and waits for the process to end.
  void stop(int signal);

  pid_t pid() const { return pid_; }
  std::uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& db_path() const { return db_path_; }
  // mnemara-syncd with these arguments and --db, to its end.
  program_result tool(std::vector<std::string> args, const std::string& input = {}) const;
  std::string log() const;

 private:
  mnemara::testing::temp_dir dir_;
  std::string db_path_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

// Peak resident memory of a running process in KiB (VmHWM), 0 if unknown.
long peak_memory_kib(pid_t pid);

}  // namespace mnemara::e2e
