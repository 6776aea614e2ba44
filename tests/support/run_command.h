// Runs a shell command line as a black box: its standard output and exit code.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace mnemara::testing {

struct run_result {
  int exit_code = -1;
  std::string out;
  std::string err;  // filled by callers that redirect it
};

inline run_result run_command(const std::string& command) {
  run_result result;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace mnemara::testing
