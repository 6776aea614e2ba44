/*
 * Runs the mnemara-sim executable as a child process and checks its command line. Wrong usage must
 * end with exit code 2 and print nothing on standard output. A valid run must print JSON rows, one
 * for each distinct scheduler, learner and soft-limit combination, and write PNG charts into the
 * given prefix.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace mnemara::sim {
namespace {

std::string sim_command(const std::string& arguments) {
  const char* build = std::getenv("MNEMARA_TEST_BINARY_DIR");
  // The build directory comes from MNEMARA_TEST_BINARY_DIR, or the current directory if it is
  // unset. Standard error goes to /dev/null, so the captured output holds only what the program
  // writes to standard output.
  return std::string(build ? build : ".") + "/sim/mnemara-sim " + arguments + " 2>/dev/null";
}

TEST(mnemara_sim_command, RefusesWrongUsageWithExitCode2) {
  // Each string is refused: zero or oversized counts, a non-number, a negative seed, an option
  // without its value, unknown words for relearn or colour, and a stray positional argument.
  for (const char* arguments :
       {"--days 0", "--days 3651", "--items x", "--per-day", "--seed -1", "--soft-limit 1",
        "--learners 101", "--passes 10001", "--relearn never", "--plot", "--colour red", "extra"}) {
    SCOPED_TRACE(arguments);
    const testing::run_result result = testing::run_command(sim_command(arguments));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
  }
}

TEST(mnemara_sim_command, PrintsARowPerSchedulerModelAndLimitAndDrawsTheCharts) {
  const testing::temp_dir dir;
  const testing::run_result result = testing::run_command(sim_command(
      "--days 30 --items 60 --per-day 5 --soft-limit 8 --seed 3 --passes 1 --json --plot " +
      dir.path() + "charts"));
  ASSERT_EQ(result.exit_code, 0);
  const nlohmann::json rows = nlohmann::json::parse(result.out);
  ASSERT_EQ(rows.size(), 16u);
  std::set<std::string> combinations;
  for (const nlohmann::json& row : rows) {
    for (const char* key : {"retention", "reviews_per_day", "reviews_per_day_p95", "knowledge",
                            "efficiency", "same_day_reviews", "relearning_answers"}) {
      EXPECT_TRUE(row.at(key).is_number()) << key;
    }
    const std::string scheduler = row.at("scheduler");
    // Only rows of the mnemara scheduler carry a test_error field.
    EXPECT_EQ(row.contains("test_error"), scheduler == "mnemara");
    // Knowledge cannot exceed the 60 items the run was given.
    EXPECT_LE(row.at("knowledge").get<double>(), 60.0);
    // The key joins the three fields with no separator, so fsrs6, B and 8 give fsrs6B8. A set of
    // 16 distinct keys means no combination repeats.
    combinations.insert(scheduler + row.at("learner").get<std::string>() +
                        std::to_string(row.at("soft_limit").get<int>()));
  }
  EXPECT_EQ(combinations.size(), 16u);
  EXPECT_TRUE(combinations.count("fsrs6B8"));
  for (const char* chart : {"reviews-A", "retention-A", "reviews-B-limit8", "retention-B-limit8"}) {
    // A size above 1000 bytes rules out empty or stub image files.
    EXPECT_GT(std::filesystem::file_size(dir.path() + "charts/" + chart + ".png"), 1000u) << chart;
  }
}

}  // namespace
}  // namespace mnemara::sim
