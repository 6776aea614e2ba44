#include "tests/cli/cli_fixture.h"

namespace mnemara {
namespace {

using interval_test = testing::cli_fixture;
using testing::run_result;

TEST_F(interval_test, IntervalShowsTheNetworksAnswerAndTheCorrectedOne) {
  // The default weights (no weights.bin in the directory).
  EXPECT_EQ(run("interval --data " + dir.path() + " 10 10 3 5").out, "49 49\n");
  EXPECT_EQ(run("interval --data " + dir.path() + " 0 0 0 4").out, "3 2\n");
  // All-zero weights answer 0.5 everywhere: 512 days, which grade 0 pulls
  // one day below grade 1's answer and three more toward the 0 days passed.
  dir.write("weights.bin", std::string(640, '\0'));
  EXPECT_EQ(run("interval --data " + dir.path() + " 0 0 0 0").out, "512 508\n");
  for (const char* wrong : {"1 2 3", "1 2 3 6", "1 2 x 3", "-1 2 3 4", "70000 0 0 0"}) {
    EXPECT_EQ(run(std::string("interval ") + wrong).exit_code, 2) << wrong;
  }
}

}  // namespace
}  // namespace mnemara
