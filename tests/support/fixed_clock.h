// Fixes the time zone (a POSIX rule in TZ) and "now" for one test.
#pragma once

#include <cstdint>
#include <string>

namespace mnemara::testing {

class fixed_clock {
 public:
  // tz_rule: e.g. "CET-1CEST,M3.5.0,M10.5.0/3"; "now" starts at utc_now.
  explicit fixed_clock(const std::string& tz_rule, std::int64_t utc_now = 1170000000);
  ~fixed_clock();
  fixed_clock(const fixed_clock&) = delete;
  fixed_clock& operator=(const fixed_clock&) = delete;

  void set_utc(std::int64_t utc_now) { now_ = utc_now; }
  // Sets "now" to a local wall-clock time of the fixed zone.
  void set_local(int year, int month, int day, int hour, int minute, int second);
  std::int64_t now() const { return now_; }

 private:
  std::int64_t now_;
  std::string saved_tz_;
  bool had_tz_;
};

}  // namespace mnemara::testing
