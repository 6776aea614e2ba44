// Runs the mnemara tool as a black box, in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace mnemara::testing {

struct run_result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class cli_fixture : public ::testing::Test {
 protected:
  // Runs `mnemara args`; `environment` holds NAME=value assignments for it.
  run_result run(const std::string& args, const std::string& environment = "") {
    const char* build = std::getenv("MNEMARA_TEST_BINARY_DIR");
    const std::string tool = std::string(build ? build : ".") + "/cli/mnemara";
    const std::string command = "env LC_ALL= LC_MESSAGES= LANG=C " + environment + " " + tool +
                                " " + args + " 2>" + dir.file("stderr");
    run_result result;
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = dir.read("stderr");
    return result;
  }

  temp_dir dir;
};

}  // namespace mnemara::testing
