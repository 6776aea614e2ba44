/*
 * Measures the resident memory and load time of a database file in a separate process. The parent
 * re-executes its own binary with load_memory_flag, and the child loads the file and reads its
 * VmRSS from /proc. The child prints both figures as one line on stdout: bytes, then seconds. The
 * parent reads that line through a pipe and parses it. Any failure on either side ends in an empty
 * result rather than a partial one.
 */
#include "bench/resident_memory.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "core/binary_file.h"

namespace mnemara::bench {
namespace {

std::string read_all(int fd) {
  std::string out;
  char chunk[256];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // End of file and a read error both end the text, so a failing child just yields whatever
    // arrived.
    if (n <= 0) return out;
    out.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::optional<std::uint64_t> resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // stoull skips the spaces before the number and stops at " kB", so "VmRSS:   51200 kB" gives
    // 52428800 bytes.
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;  // in kB
  }
  return std::nullopt;
}

int print_fresh_load(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  // Exit codes 2 (load failed) and 3 (no VmRSS) stay apart from 127, the code for a failed exec.
  if (load_bin(path) != 0) return 2;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const auto bytes = resident_bytes();
  if (!bytes) return 3;
  std::printf("%llu %.9f\n", static_cast<unsigned long long>(*bytes), took.count());
  return 0;
}

std::optional<fresh_load> fresh_load_in_child(const std::string& path) {
  int fds[2];
  // O_CLOEXEC keeps both ends out of the exec'd program; only the stdout copy made by dup2, which
  // lacks the flag, survives there.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    const char* argv[] = {"database_bench", load_memory_flag, path.c_str(), nullptr};
    ::execv("/proc/self/exe", const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The write end was closed just above, so the pipe reaches end of file once the child exits;
  // without that, read_all would wait forever.
  const std::string printed = pid > 0 ? read_all(fds[0]) : "";
  ::close(fds[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  fresh_load measured;
  unsigned long long bytes = 0;
  // Both fields must parse; the byte count goes through an unsigned long long to match %llu.
  if (std::sscanf(printed.c_str(), "%llu %lf", &bytes, &measured.seconds) != 2) return std::nullopt;
  measured.resident_bytes = bytes;
  return measured;
}

}  // namespace mnemara::bench
