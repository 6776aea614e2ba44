#include "server/prelogin_log.h"

#include "server/server_log.h"

namespace mnemara::server {
namespace {

constexpr auto summary_period = std::chrono::minutes(1);

}  // namespace

void prelogin_log::note(const std::string& host, prelogin_end why, clock::time_point now) {
  const std::lock_guard lock(mutex_);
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
  if (!counting_ || (!everything && now - minute_start_ < summary_period)) return;
  for (const auto& [host, n] : counts_) {
    server_log(
        "%s: %ld connections ended before a login in the last minute (%ld refused, %ld "
        "without a login in time, %ld broke the protocol, %ld turned away after failed "
        "logins)",
        printable(host).c_str(), n[0] + n[1] + n[2] + n[3], n[0], n[1], n[2], n[3]);
  }
  counts_.clear();
  counting_ = false;
}

}  // namespace mnemara::server
