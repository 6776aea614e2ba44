// Mnemara's own scheduling, run by the real engine: the element list,
// new_element, next_element and grade_element, the network with its
// built-in cases and the user cases that grades add, training passes between
// reviews, the day counted by the calendar from a simulated clock, and the
// soft limit's load reduction. The engine keeps process-wide state: one
// engine scheduler at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/relearning.h"
#include "predict/network.h"
#include "sim/scheduler.h"

namespace mnemara::sim {

struct engine_options {
  std::uint32_t soft_limit = 0;
  // Training passes after each answer, in place of the window's time budget
  // (which on this machine allows thousands).
  int passes_per_review = 10;
  std::uint64_t seed = 1;
  relearn_day relearn = relearn_day::today;
};

// One grade as the engine handled it: the question its network was asked,
// the interval it gave and the weights it gave it with.
struct engine_grade {
  std::uint16_t scheduled = 0;
  std::uint16_t elapsed = 0;
  std::uint16_t repetitions = 0;
  std::uint16_t grade = 0;
  std::uint16_t interval = 0;
  const weight_block* weights = nullptr;
};

struct engine_figures {
  float test_error = 0;
  float threshold = 0;
  std::uint32_t user_cases = 0;
};

class engine_scheduler : public scheduler {
 public:
  explicit engine_scheduler(const engine_options& options);
  ~engine_scheduler() override;
  engine_scheduler(const engine_scheduler&) = delete;
  engine_scheduler& operator=(const engine_scheduler&) = delete;

  std::string name() const override { return "mnemara"; }
  void begin_day(int day) override;
  void introduce(int item, int day, int grade) override;
  std::optional<int> next_review(int day) override;
  void review(int item, int day, int grade) override;
  void end_day(int day) override;

  engine_figures figures() const;
  // Called after every grade, before any training.
  void on_grade(std::function<void(const engine_grade&)> observer) {
    observer_ = std::move(observer);
  }

 private:
  struct state;
  void advance_clock();
  void train();

  engine_options options_;
  std::unique_ptr<state> state_;
  std::function<void(const engine_grade&)> observer_;
};

}  // namespace mnemara::sim
