#include "platform/error_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mnemara::platform {
namespace {

// The test's log file, or none: what the owner of error.log would answer.
std::string log_path;
std::string current_log_file() { return log_path; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class error_log_test : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mnemara-error-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    set_log_file_source(current_log_file);
    set_log_mirror([this](std::string_view message) { mirrored.emplace_back(message); });
  }
  void TearDown() override {
    set_log_mirror({});
    set_log_file_source(nullptr);
    log_path.clear();
    std::remove((dir + "/error.log").c_str());
    rmdir(dir.c_str());
  }
  std::string dir;
  std::vector<std::string> mirrored;
};

// The wire code logs without the learning database: whatever file the
// source names gets the messages as formatted, the mirror gets them all.
TEST_F(error_log_test, AppendsToTheSourcesFileAndMirrorsEveryMessage) {
  error_log("before %d\n", 1);
  log_path = dir + "/error.log";
  error_log("WARNING: first %s\n", "message");
  error_log("no line end");
  log_path.clear();
  error_log("after\n");
  EXPECT_EQ(read_file(dir + "/error.log"), "WARNING: first message\nno line end");
  EXPECT_EQ(mirrored, (std::vector<std::string>{"before 1\n", "WARNING: first message\n",
                                                "no line end", "after\n"}));
}

}  // namespace
}  // namespace mnemara::platform
