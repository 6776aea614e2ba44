#include "predict/case_store.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/error_log.h"
#include "core/records.h"

namespace mnemara {

int last_feedback_added = 0;

namespace {

std::vector<ann_case> user_cases;
std::uint16_t builtin_loaded = 0;
// User cases added since the last clean-up: only these may be withdrawn.
std::uint32_t recent_cases = 0;
bool replaced = false;

// Moves the last case into slot i: the store's order is not kept.
void remove_user_case(std::size_t i) {
  user_cases[i] = user_cases.back();
  user_cases.pop_back();
}

// floor(2048 t^2 + 0.5) days. A target far outside 0-1 (read from outside)
// is held below 65,536 instead of being converted out of range; the merge
// caps the mean at 2,048 anyway.
std::uint32_t target_days(float t) {
  const float days = 2048.0f * (t * t) + 0.5f;
  if (!(days >= 0.0f)) return 0;
  if (days >= 65536.0f) return 65535;
  return static_cast<std::uint32_t>(days);
}

// The tolerances make "equal" intransitive, so ucase_compare is no strict
// weak order and std::sort may not be given it (it may even run past the
// range). This merge sort stays in bounds whatever the comparison says and
// keeps equal cases in store order.
void sort_user_cases() {
  const std::size_t n = user_cases.size();
  std::vector<ann_case> merged(n);
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi)
        merged[out++] =
            ucase_compare(user_cases[b], user_cases[a]) < 0 ? user_cases[b++] : user_cases[a++];
      while (a < mid) merged[out++] = user_cases[a++];
      while (b < hi) merged[out++] = user_cases[b++];
    }
    user_cases.swap(merged);
  }
}

// Case i + 1 takes the mean of both targets in whole days.
void merge_into_next(std::size_t i) {
  const std::uint32_t days =
      (target_days(user_cases[i][4]) + target_days(user_cases[i + 1][4])) / 2;
  user_cases[i + 1][4] = scale_days(std::min(days, 2048u));
}

bool all_finite(const ann_case& c) {
  return std::all_of(c.begin(), c.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

std::uint32_t case_count() {
  return builtin_loaded + static_cast<std::uint32_t>(user_cases.size());
}

std::uint16_t builtin_count() { return builtin_loaded; }

const ann_case& case_at(std::uint32_t index) {
  return index < builtin_loaded ? builtin_cases[index] : user_cases[index - builtin_loaded];
}

void reset_to_builtin_cases() {
  user_cases.clear();
  builtin_loaded = builtin_case_count;
  // Reached on a reload of user_cases.bin and on a sync's replacement: the
  // cases a withdrawal could concern are gone, and none read back later was
  // added by a grade, so Cancel Last Grade must not take one away.
  recent_cases = 0;
}

void append_ucase(const ann_case& c) {
  user_cases.push_back(c);
  ann_run(user_cases.back(), 2);
  ++recent_cases;
}

int add_ucase_record(const ann_case& c) {
  // A NaN compares false with everything: such a case would never be
  // pruned and would be saved again at every close.
  if (!all_finite(c)) return 1;
  user_cases.push_back(c);
  return 0;
}

void withdraw_last_ucase() {
  if (last_feedback_added != 1 || recent_cases < 1 || user_cases.empty()) return;
  user_cases.pop_back();
  --recent_cases;
}

int is_it_bad_ucase(const ann_case& c) {
  const float x0 = c[0], x1 = c[1], x3 = c[3], t = c[4];
  const float rounded = x3 * static_cast<float>(highest_grade) + 0.5f;
  // Also refuses an x3 that is not a number or that no unsigned value holds,
  // instead of converting it.
  if (!(rounded > -1.0f && rounded < static_cast<float>(grade_count))) {
    error_log("is_it_bad_ucase(): ucase[3]==%f is out ouf range, ignoring the ucase\n",
              static_cast<double>(x3));
    return 1;
  }
  switch (static_cast<unsigned>(rounded)) {
    case 0:
    case 1:
      return t > x1;  // a failed item's right interval is not longer than what passed
    case 2:
      return t > 2.0f * x1;
    case 3:
      return 0;
    case 4:
      return t < x1 && t < x0;
    default:
      return t <= x1 && t <= x0;
  }
}

int ucase_compare(const ann_case& a, const ann_case& b) {
  constexpr float tolerance[3] = {1.0f / 8192.0f, 1.0f / 8192.0f, 1.0f / 512.0f};
  for (int i = 0; i < 3; ++i) {
    if (a[i] - tolerance[i] > b[i]) return -1;
    if (a[i] + tolerance[i] < b[i]) return 1;
  }
  return 0;
}

void optimize_ucases() {
  recent_cases = 0;
  if (user_cases.empty()) return;
  sort_user_cases();
  // The bound is re-read after each removal; a case moved into a freed slot
  // is not examined again, and the last case never is.
  for (std::size_t i = 0; i + 1 < user_cases.size(); ++i) {
    if (is_it_bad_ucase(user_cases[i])) {
      remove_user_case(i);
    } else if (ucase_compare(user_cases[i], user_cases[i + 1]) == 0) {
      merge_into_next(i);
      remove_user_case(i);
    }
  }
}

void free_ucases() {
  std::vector<ann_case>().swap(user_cases);
  builtin_loaded = 0;
  recent_cases = 0;
  replaced = false;
}

std::size_t replace_user_cases(const std::vector<ann_case>& cases) {
  reset_to_builtin_cases();
  std::size_t refused = 0;
  for (const ann_case& c : cases) refused += static_cast<std::size_t>(add_ucase_record(c));
  if (refused > 0)
    error_log(
        "WARNING: replace_user_cases(): refused %zu case(s) holding a value that is not finite\n",
        refused);
  replaced = true;
  return refused;
}

bool user_cases_replaced() { return replaced; }
void clear_user_cases_replaced() { replaced = false; }

}  // namespace mnemara
