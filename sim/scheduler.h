// What the simulation asks of a scheduler, one simulated day at a time.
#pragma once

#include <optional>
#include <string>

namespace mnemara::sim {

class scheduler {
 public:
  virtual ~scheduler() = default;

  // "mnemara", "sm2", "fsrs6" or "fixed".
  virtual std::string name() const = 0;
  // Before anything else happens on `day`.
  virtual void begin_day(int day) = 0;
  // The item is learnt for the first time on `day` with `grade`.
  virtual void introduce(int item, int day, int grade) = 0;
  // The next item to review on `day`; none when the day's reviews are done.
  virtual std::optional<int> next_review(int day) = 0;
  // The item was answered with `grade`.
  virtual void review(int item, int day, int grade) = 0;
  // After the day's last review.
  virtual void end_day(int day) = 0;
};

}  // namespace mnemara::sim
