// Runs the mnemara tool as a black box, in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace mnemara::testing {

class cli_fixture : public ::testing::Test {
 protected:
  // Runs `mnemara args`; `environment` holds NAME=value assignments for it.
  run_result run(const std::string& args, const std::string& environment = "") {
    const char* build = std::getenv("MNEMARA_TEST_BINARY_DIR");
    const std::string tool = std::string(build ? build : ".") + "/cli/mnemara";
    const std::string command = "env LC_ALL= LC_MESSAGES= LANG=C " + environment + " " + tool +
                                " " + args + " 2>" + dir.file("stderr");
    run_result result = run_command(command);
    result.err = dir.read("stderr");
    return result;
  }

  // The database of a data directory as mnemara dump --json shows it.
  nlohmann::json dump(const std::string& data) {
    const run_result result = run("dump --json " + data);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return nlohmann::json::parse(result.out);
  }

  // The path of a category of a dump, "/" between the names.
  static std::string path_of(const nlohmann::json& categories, int index) {
    std::string path = categories[index]["name"];
    for (int parent = categories[index]["parent"]; parent != index;
         parent = categories[index]["parent"]) {
      index = parent;
      path = std::string(categories[index]["name"]) + "/" + path;
    }
    return path;
  }

  temp_dir dir;
};

}  // namespace mnemara::testing
