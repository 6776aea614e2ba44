// When the database is saved as the person goes: a few seconds after the
// last change once they are idle, and at least every minute while they keep
// working. Plain arithmetic on times the front end passes in (milliseconds
// of a steady clock), so the front ends drive it from their own timers.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace mnemara {

struct save_timing {
  // Neither a key nor a change for this long: the person is idle.
  std::chrono::milliseconds idle{4'000};
  // A change is never older than this when a pause (a new question painted)
  // comes...
  std::chrono::milliseconds longest{60'000};
  // ... and never older than longest + grace, pause or not.
  std::chrono::milliseconds grace{15'000};
};

class save_schedule {
 public:
  using time = std::chrono::milliseconds;
  // pause: the screen is up to date and the person reads it (the slot the
  // window gives training); any: whenever the front end asks.
  enum class moment { pause, any };

  explicit save_schedule(save_timing timing = {}) : timing_(timing) {}
  // The steady clock the front ends pass in.
  static time now();

  // `changes` is the database's change count as it stands now: the count
  // at the last save (or open) is what is on disk.
  void start(std::uint64_t changes);
  void observe(std::uint64_t changes, time now);
  void input(time now);
  bool due(time now, moment at) const;
  void saved(std::uint64_t changes);
  // A failed save is tried again after `longest`, not at once: a full disk
  // must not cost a save at every tick.
  void failed(time now);
  bool unsaved() const { return first_unsaved_.has_value(); }
  // When due(any) turns true unless something happens first; none while
  // everything is saved.
  std::optional<time> next_due() const;

 private:
  save_timing timing_;
  std::uint64_t saved_changes_ = 0;
  std::uint64_t seen_changes_ = 0;
  std::optional<time> first_unsaved_;
  time last_activity_{0};
};

}  // namespace mnemara
