// Keys that reach the main window itself come through a short dead time, so
// that one press does not act twice (a bounce, or a key that also closed a
// dialog).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace mnemara {

class key_filter {
 public:
  using clock_function = std::function<std::chrono::milliseconds()>;
  static constexpr std::chrono::milliseconds dead_time{300};

  explicit key_filter(clock_function now) : now_(std::move(now)) {}

  // True when the press counts; its time then starts a new dead time.
  bool accept() {
    const std::chrono::milliseconds now = now_();
    if (last_ && now - *last_ < dead_time) return false;
    last_ = now;
    return true;
  }

 private:
  clock_function now_;
  std::optional<std::chrono::milliseconds> last_;
};

}  // namespace mnemara
