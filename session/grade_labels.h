// What a grade button says besides its digit: the interval the grade gives
// now, short ("1d", "12d", "3mo"), and what the grade means.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/records.h"
#include "core/scheduling.h"
#include "platform/bilingual_text.h"

namespace mnemara {

struct grade_label {
  std::string interval;
  std::string meaning;
  bool operator==(const grade_label&) const = default;
};
using grade_labels = std::array<grade_label, grade_count>;

// Days up to 59, then months, from two years on years to a tenth.
std::string interval_text(std::uint16_t days, text_language language);

grade_labels labels_of(const grade_intervals& intervals, text_language language);

}  // namespace mnemara
