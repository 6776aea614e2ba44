/*
 * Runs the built server and its command-line tool as child processes for the end-to-end tests.
 * spawn forks and execs from a plan whose argument and environment arrays are all built before the
 * fork. run_program feeds standard input through one pipe, collects standard output from another
 * until the child closes it, then reaps it. syncd_process::start launches a serving server with
 * stdout on a pipe and stderr appended to server.log in its temporary directory, and takes the
 * port from the first line printed; stop signals and reaps it, and the destructor stops it and
 * checks the log.
 */
#include "tests/e2e/syncd_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mnemara::e2e {
namespace {

// The parent's environment; spawn appends it after the plan's extra variables.
extern "C" char** environ;

// Everything the child needs, prepared before fork: after it, only
// async-signal-safe calls.
struct spawn_plan {
  std::vector<std::string> args;
  std::vector<std::string> environment;
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// Child fds of -1 keep the inherited stream; the pipes are O_CLOEXEC, so at exec only the dup2
// copies on 0, 1 and 2 stay open. A failed execve ends the child with 127, which run_program
// reports as that exit code.
pid_t spawn(const spawn_plan& plan) {
  std::vector<char*> argv;
  for (const std::string& a : plan.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text = plan.environment;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  std::vector<char*> envp;
  // envp points into env_text's strings, so env_text must live until the exec.
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (plan.stdin_fd >= 0) ::dup2(plan.stdin_fd, 0);
  if (plan.stdout_fd >= 0) ::dup2(plan.stdout_fd, 1);
  if (plan.stderr_fd >= 0) ::dup2(plan.stderr_fd, 2);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  // Stops at end of file, which comes only once every write end is closed, hence the parent closes
  // its copy of out[1] first.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

// The first line the child prints; a minute at most, for a busy machine.
std::string first_line(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Ends at a newline, at the deadline, or when read fails or hits end of file (a server that
  // exits before printing). Reading a byte at a time consumes nothing past the newline.
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd watched{fd, POLLIN, 0};
    // A 100 ms timeout only loops again, so the deadline is checked at least that often.
    if (::poll(&watched, 1, 100) != 1) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    line += c;
  }
  return line;
}

}  // namespace

// Without MNEMARA_TEST_BINARY_DIR the path is relative to the working directory, e.g.
// "./server/mnemara-syncd".
std::string built_program(const std::string& relative) {
  const char* dir = std::getenv("MNEMARA_TEST_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/" + relative;
}

program_result run_program(const std::vector<std::string>& args, const std::string& input,
                           const std::vector<std::string>& environment) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return {};
  // Standard error is left as the test's own.
  const pid_t pid = spawn({args, environment, in[0], out[1], -1});
  ::close(in[0]);
  ::close(out[1]);
  [[maybe_unused]] const ssize_t written = ::write(in[1], input.data(), input.size());
  ::close(in[1]);
  program_result result;
  result.out = read_all(out[0]);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal reports -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

syncd_process::syncd_process(const std::string& db, bool add_accounts)
    : db_path_(db.empty() ? dir_.file("accounts.sqlite") : db) {
  if (!add_accounts) return;
  // The tool reads the key from standard input, one line.
  EXPECT_EQ(tool({"account", "add", "alice"}, "secret\n").exit_code, 0);
  EXPECT_EQ(tool({"account", "add", "bob"}, "bobs key\n").exit_code, 0);
}

syncd_process::~syncd_process() {
  if (pid_ > 0) stop(SIGTERM);
  // A sanitizer's report in the server fails the test that ran it.
  const std::string text = log();
  if (text.find("Sanitizer") != std::string::npos ||
      text.find("runtime error") != std::string::npos)
    ADD_FAILURE() << text;
}

void syncd_process::start(std::uint16_t port, const std::vector<std::string>& options) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  // Appending keeps the output of every start in one log across restarts.
  const int log =
      ::open(dir_.file("server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  std::vector<std::string> args = {built_program("server/mnemara-syncd"),
                                   "serve",
                                   "--db",
                                   db_path_,
                                   "--listen",
                                   "127.0.0.1",
                                   "--port",
                                   std::to_string(port),
                                   "--log-key",
                                   dir_.file("log-key")};
  args.insert(args.end(), options.begin(), options.end());
  pid_ = spawn({args, {}, -1, out[1], log});
  ::close(out[1]);
  ::close(log);
  const std::string line = first_line(out[0]);
  ::close(out[0]);
  const std::string prefix = "listening on 127.0.0.1:";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line << this->log();
  port_ = static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
}

void syncd_process::stop(int signal) {
  // A no-op when never started or already stopped, so stop followed by the destructor is fine.
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

program_result syncd_process::tool(std::vector<std::string> args, const std::string& input) const {
  // {"account", "add", "alice"} runs mnemara-syncd account add alice --db <db_path_>.
  args.insert(args.begin(), built_program("server/mnemara-syncd"));
  args.push_back("--db");
  args.push_back(db_path_);
  return run_program(args, input);
}

std::string syncd_process::log() const {
  std::ifstream file(dir_.file("server.log"));
  std::stringstream text;
  text << file.rdbuf();
  // With no log file only the header comes back.
  return "\nserver log:\n" + text.str();
}

long peak_memory_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // "VmHWM:    12345 kB": strtol skips the spaces and stops at " kB", giving 12345.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

}  // namespace mnemara::e2e
