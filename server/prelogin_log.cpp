/*
 * Counts connections that end before a login, per address and per kind, and turns a finished
 * minute of counts into log lines. note() and flush() both take the mutex and share
 * flush_locked(). A note that arrives after the minute is over therefore logs the old counts first
 * and then starts a new minute with itself.
 */
#include "server/prelogin_log.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "server/server_log.h"

namespace mnemara::server {
namespace {

constexpr auto summary_period = std::chrono::minutes(1);
// The busiest addresses get a line each, the rest one together: many
// addresses must not make many lines.
constexpr std::size_t addresses_shown = 10;

long total(const std::array<long, 4>& n) { return n[0] + n[1] + n[2] + n[3]; }

// The four counts follow the order of prelogin_end (refused, silent, malformed, turned_away),
// which is the order the message names them in.
void log_summary(const std::string& who, const std::array<long, 4>& n) {
  server_log(
      "%s: %ld connections ended before a login in the last minute (%ld refused, %ld "
      "without a login in time, %ld broke the protocol, %ld turned away after failed "
      "logins)",
      who.c_str(), total(n), n[0], n[1], n[2], n[3]);
}

}  // namespace

void prelogin_log::note(const std::string& host, prelogin_end why, clock::time_point now) {
  const std::lock_guard lock(mutex_);
  // The minute starts at the first note after a flush. A quiet stretch therefore makes no empty
  // summaries.
  flush_locked(now, false);
  if (!counting_) {
    minute_start_ = now;
    counting_ = true;
  }
  ++counts_[host][static_cast<std::size_t>(why)];
}

void prelogin_log::flush(clock::time_point now, bool everything) {
  const std::lock_guard lock(mutex_);
  flush_locked(now, everything);
}

void prelogin_log::flush_locked(clock::time_point now, bool everything) {
  // With nothing counted, or a minute not yet over and not forced, nothing is logged and the
  // counts stay.
  if (!counting_ || (!everything && now - minute_start_ < summary_period)) return;
  using counted = std::pair<std::string, std::array<long, kinds>>;
  std::vector<counted> busiest(counts_.begin(), counts_.end());
  // With 13 addresses, shown is 10. partial_sort puts the ten largest totals first, each gets a
  // line, and the other 3 are summed into one "3 other addresses" line; ties fall in no set order.
  const auto shown = std::min(busiest.size(), addresses_shown);
  std::partial_sort(
      busiest.begin(), busiest.begin() + static_cast<std::ptrdiff_t>(shown), busiest.end(),
      [](const counted& a, const counted& b) { return total(a.second) > total(b.second); });
  for (std::size_t i = 0; i < shown; ++i)
    log_summary(printable(busiest[i].first), busiest[i].second);
  if (busiest.size() > shown) {
    std::array<long, kinds> others{};
    for (std::size_t i = shown; i < busiest.size(); ++i)
      for (std::size_t k = 0; k < kinds; ++k) others[k] += busiest[i].second[k];
    log_summary(std::to_string(busiest.size() - shown) + " other addresses", others);
  }
  counts_.clear();
  counting_ = false;
}

}  // namespace mnemara::server
