// A save killed at any moment leaves a complete database: the old one or the
// new one, never a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

#include "core/binary_file.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/lifecycle.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

constexpr std::uint32_t database_size = 100000;
constexpr std::uint32_t generations_per_trial = 100000;
// What a check child finds: the file of an earlier trial, or one this
// trial's child saved.
enum outcome { kept = 0, replaced = 1 };

class crash_safety_test : public testing::database_fixture {
 protected:
  crash_safety_test() {
    for (std::uint32_t i = 0; i < database_size; ++i) {
      add_element(static_cast<std::uint16_t>(i / 100), 0, "question " + std::to_string(i))->a =
          "answer";
    }
  }

  // In a child: saves again and again; generation g of trial t marks every
  // element with t * generations_per_trial + g, so the check can tell this
  // trial's saves from the file an earlier trial left.
  [[noreturn]] static void save_forever(std::uint32_t trial) {
    for (std::uint32_t generation = 1;; ++generation) {
      const std::uint32_t mark = trial * generations_per_trial + generation;
      for (element* e = db.element_list; e; e = e->next) e->hstick = mark;
      save_elements();
    }
  }

  // In a child: exits with outcome::kept or outcome::replaced when the
  // directory opens with one whole generation of the database.
  [[noreturn]] static void check_and_exit(const std::string& directory, std::uint32_t trial) {
    testing::reset_database();
    if (lu_init(directory.c_str()) != lu_opened || element_count() != database_size) _exit(2);
    const std::uint32_t generation = db.element_list->hstick;
    for (const element* e = db.element_list; e; e = e->next) {
      if (e->hstick != generation) _exit(3);
    }
    _exit(generation / generations_per_trial == trial ? replaced : kept);
  }

  static int run_child(const std::function<void()>& body, int kill_after_us) {
    const pid_t child = fork();
    if (child == 0) body();
    if (kill_after_us >= 0) {
      usleep(static_cast<useconds_t>(kill_after_us));
      kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// The kills are spread evenly over two saves' time, as measured here, so
// every phase of a save is hit however fast the machine is: the trial count,
// not the clock, bounds the test.
TEST_F(crash_safety_test, AKilledSaveLeavesAWholeDatabase) {
  ASSERT_EQ(save_elements(), 0);
  std::int64_t save_us = 0;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_child([] { _exit(save_elements()); }, -1), 0);
    save_us = std::max<std::int64_t>(save_us, std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::steady_clock::now() - start)
                                                  .count());
  }
  int outcomes[2] = {0, 0};
  int trial = 0;
  const auto kill_a_save_after = [&](double kill_after_us) {
    ++trial;
    run_child([trial] { save_forever(static_cast<std::uint32_t>(trial)); },
              static_cast<int>(kill_after_us));
    const int verdict = run_child(
        [this, trial] { check_and_exit(dir.path(), static_cast<std::uint32_t>(trial)); }, -1);
    if (verdict != kept && verdict != replaced) return false;
    ++outcomes[verdict];
    return true;
  };
  constexpr int trials = 60;
  std::mt19937 random(2007);
  std::uniform_real_distribution<double> within(0, 1);
  for (int i = 0; i < trials; ++i) {
    // A random moment within this trial's share of the two saves.
    const double at = (i + within(random)) / trials;
    ASSERT_TRUE(kill_a_save_after(at * 2 * static_cast<double>(save_us))) << "trial " << trial;
  }
  // A busy machine saves slower or faster than it did when measured: the
  // kills move until they have hit both sides of the switch.
  double span_us = 2 * static_cast<double>(save_us);
  for (int round = 0; round < 10 && (outcomes[kept] == 0 || outcomes[replaced] == 0); ++round) {
    span_us = outcomes[replaced] == 0 ? span_us * 2 : span_us / 2;
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(kill_a_save_after(within(random) * span_us)) << "trial " << trial;
  }
  // Kills before the first rename and after it: both sides of the switch.
  EXPECT_GT(outcomes[kept], 0);
  EXPECT_GT(outcomes[replaced], 0);
}

}  // namespace
}  // namespace mnemara
