// A save killed at any moment leaves a complete database: the old one or the
// new one, never a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

class crash_safety_test : public testing::database_fixture {
 protected:
  crash_safety_test() {
    for (std::uint32_t i = 0; i < database_size; ++i) {
      add_element(static_cast<std::uint16_t>(i / 100), 0, "question " + std::to_string(i))->a =
          "answer";
    }
  }

  // In a child: saves again and again, each generation marking every element.
  [[noreturn]] static void save_forever() {
    for (std::uint32_t generation = 1;; ++generation) {
      for (element* e = db.element_list; e; e = e->next) e->hstick = generation;
      save_elements();
    }
  }

  // In a child: exit code 0 when the directory opens with one whole
  // generation of the database.
  [[noreturn]] static void check_and_exit(const std::string& directory) {
    testing::reset_database();
    if (lu_init(directory.c_str()) != lu_opened || element_count() != database_size) _exit(2);
    const std::uint32_t generation = db.element_list->hstick;
    for (const element* e = db.element_list; e; e = e->next) {
      if (e->hstick != generation) _exit(3);
    }
    _exit(0);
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

TEST_F(crash_safety_test, AKilledSaveLeavesAWholeDatabase) {
  ASSERT_EQ(save_elements(), 0);
  std::mt19937 random(2007);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  int trials = 0;
  for (; trials < 200 && std::chrono::steady_clock::now() < deadline; ++trials) {
    run_child(save_forever, static_cast<int>(random() % 30000));
    const int verdict = run_child([this] { check_and_exit(dir.path()); }, -1);
    ASSERT_EQ(verdict, 0) << "after trial " << trials;
  }
  EXPECT_GE(trials, 50) << "too few trials in the time allowed";
}

}  // namespace
}  // namespace mnemara
