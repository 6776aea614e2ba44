/*
 * Decides when a save is due from two moments, the first change since the last save and the latest
 * key or change. The front end calls start once, then observe and input as things happen, due or
 * next_due from its timers, and saved or failed after each attempt.
 */
#include "session/save_schedule.h"

#include <algorithm>

namespace mnemara {

save_schedule::time save_schedule::now() {
  return std::chrono::duration_cast<time>(std::chrono::steady_clock::now().time_since_epoch());
}

void save_schedule::start(std::uint64_t changes) {
  saved_changes_ = seen_changes_ = changes;
  first_unsaved_.reset();
}

void save_schedule::observe(std::uint64_t changes, time now) {
  if (changes == seen_changes_) return;
  seen_changes_ = changes;
  last_activity_ = std::max(last_activity_, now);
  // A count that comes back to the saved one opens no unsaved span, but a span already open stays
  // open.
  if (!first_unsaved_ && changes != saved_changes_) first_unsaved_ = now;
}

void save_schedule::input(time now) { last_activity_ = std::max(last_activity_, now); }

bool save_schedule::due(time now, moment at) const {
  if (!first_unsaved_) return false;
  if (now - last_activity_ >= timing_.idle) return true;
  const time age = now - *first_unsaved_;
  return age >= timing_.longest + (at == moment::any ? timing_.grace : time{0});
}

void save_schedule::saved(std::uint64_t changes) {
  saved_changes_ = seen_changes_ = changes;
  first_unsaved_.reset();
}

void save_schedule::failed(time now) {
  if (!first_unsaved_) return;
  first_unsaved_ = now;
  // Both tests then fire together after longest: at now 100000, last activity becomes at least
  // 156000, so idle (4000) and age (60000) both pass at 160000.
  last_activity_ = std::max(last_activity_, now + timing_.longest - timing_.idle);
}

std::optional<save_schedule::time> save_schedule::next_due() const {
  if (!first_unsaved_) return std::nullopt;
  return std::min(last_activity_ + timing_.idle, *first_unsaved_ + timing_.longest + timing_.grace);
}

}  // namespace mnemara
