/*
 * Turns intervals in days into the short labels shown on grade buttons, picking days, months or
 * years by size, and pairs each grade's label with its meaning.
 */
#include "session/grade_labels.h"

#include <cmath>

#include "session/formatted.h"
#include "session/review_messages.h"

namespace mnemara {
namespace {

constexpr std::uint16_t first_month_days = 60;
constexpr std::uint16_t first_year_days = 730;
constexpr double days_per_month = 30.44;
constexpr double days_per_year = 365.25;

// Tenths by hand: printf's decimal point follows the process's locale.
std::string years_text(std::uint16_t days, text_language language) {
  // Rounded to tenths as an integer: 800 days is 21.9 tenths, rounded to 22, written "2.2" (or
  // "2,2" in Polish). 730 days rounds to 20 and shows as "2", with no decimal part.
  const auto tenths = static_cast<unsigned>(std::lround(days / days_per_year * 10.0));
  std::string number = std::to_string(tenths / 10);
  if (tenths % 10 != 0)
    number += (language == text_language::polish ? "," : ".") + std::to_string(tenths % 10);
  return formatted(in_language(review_text::interval_years, language), number.c_str());
}

}  // namespace

std::string interval_text(std::uint16_t days, text_language language) {
  if (days == 0) return in_language(review_text::interval_today, language);
  if (days < first_month_days)
    return formatted(in_language(review_text::interval_days, language), unsigned{days});
  if (days < first_year_days) {
    // From 60 days on: 60 / 30.44 rounds to 2 months, and 729 days to 24.
    const auto months = static_cast<unsigned>(std::lround(days / days_per_month));
    return formatted(in_language(review_text::interval_months, language), months);
  }
  return years_text(days, language);
}

grade_labels labels_of(const grade_intervals& intervals, text_language language) {
  grade_labels labels;
  for (std::size_t g = 0; g < grade_count; ++g) {
    labels[g] = {interval_text(intervals[g], language),
                 in_language(review_text::grade_meanings[g], language)};
  }
  return labels;
}

}  // namespace mnemara
