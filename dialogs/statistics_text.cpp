/*
 * Builds the statistics page from three printf-style templates filled through formatted: the
 * learner's summary, the details block and the test-error line, which statistics_text joins. Every
 * number is cast to the exact type its conversion expects (%lu unsigned long, %hu unsigned short,
 * %u unsigned, %zu size_t), since a mismatched variadic argument is undefined. Floats go in as %s
 * strings from two_decimals.
 */
#include "dialogs/statistics_text.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "calendar/date_text.h"
#include "session/formatted.h"

namespace mnemara {
namespace {

// Items, queued; reviews done; due today (overdue included); due in the
// days after today.
inline constexpr bilingual_text summary{
    "Items: %lu (waiting in the queue: %lu)\n"
    "Reviews done: %lu\n"
    "Due today: %lu\n"
    "Due in the next %zu days: %lu",
    "Elementy: %lu (czekające w kolejce: %lu)\n"
    "Wykonane powtórki: %lu\n"
    "Do powtórki dziś: %lu\n"
    "Do powtórki w następnych %zu dniach: %lu"};

inline constexpr bilingual_text details{
    "Details\n"
    "Database started: %s (day %hu)\n"
    "Categories: %u\n"
    "New items per day: %s\n"
    "Most reviews of one item: %hu\n"
    "Mean reviews per item: %s\n"
    "Mean grade: %s\n"
    "Training cases of the network: %lu (from your grades: %lu)",
    "Szczegóły\n"
    "Początek bazy: %s (dzień %hu)\n"
    "Kategorie: %u\n"
    "Nowe elementy na dzień: %s\n"
    "Najwięcej powtórek jednego elementu: %hu\n"
    "Średnia liczba powtórek elementu: %s\n"
    "Średnia ocena: %s\n"
    "Przypadki do uczenia sieci: %lu (z Twoich ocen: %lu)"};

inline constexpr bilingual_text test_error_line{"Test error: %s (threshold %s)",
                                                "Błąd testowy: %s (próg %s)"};

// Two decimals, with the language's decimal mark: by hand, since Qt puts
// the C library into the user's locale, whose mark printf would follow.
std::string two_decimals(float value, text_language language) {
  // Sixty-four chars hold any float in fixed notation, because the largest has 39 integer digits
  // plus three chars for the point and the decimals. Example: 3.456f gives "3.46", and in Polish
  // "3,46".
  std::array<char, 64> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                 static_cast<double>(value), std::chars_format::fixed, 2);
  // to_chars writes no terminating zero, so end.ptr marks where the digits stop.
  std::string number(digits.data(), end.ptr);
  if (language == text_language::polish) std::replace(number.begin(), number.end(), '.', ',');
  return number;
}

// Sums the forecast days in [first, last), cut at the forecast's end, so a short or empty forecast
// just counts fewer days. Example: forecast {5, 2, 3} with first 1 and last 8 gives 2 + 3 = 5.
unsigned long due_from(const std::vector<std::uint32_t>& forecast, std::size_t first,
                       std::size_t last) {
  unsigned long due = 0;
  for (std::size_t day = first; day < std::min(last, forecast.size()); ++day) due += forecast[day];
  return due;
}

std::string summary_text(const statistics_figures& figures, text_language language) {
  const db_statistics& s = figures.database;
  // Day 0 of the forecast is today, and the week covers days 1 through statistics_week_days.
  return formatted(in_language(summary, language), static_cast<unsigned long>(s.elements),
                   static_cast<unsigned long>(figures.queued),
                   static_cast<unsigned long>(s.total_rp), due_from(figures.forecast, 0, 1),
                   statistics_week_days, due_from(figures.forecast, 1, 1 + statistics_week_days));
}

std::string details_text(const statistics_figures& figures, text_language language) {
  const db_statistics& s = figures.database;
  const std::string started = date_text(static_cast<time_value>(s.time_of_start), language);
  // The c_str pointers of started and of the two_decimals temporaries stay valid until this whole
  // return expression ends, which covers the formatted call.
  return formatted(
      in_language(details, language), started.c_str(), static_cast<unsigned short>(s.today),
      static_cast<unsigned>(s.categories), two_decimals(s.per_day, language).c_str(),
      static_cast<unsigned short>(s.max_rp), two_decimals(s.avg_rp, language).c_str(),
      two_decimals(s.avg_gr, language).c_str(), static_cast<unsigned long>(s.ann_cases),
      static_cast<unsigned long>(s.user_cases));
}

}  // namespace

std::string test_error_text(const statistics_figures& figures, text_language language) {
  return formatted(in_language(test_error_line, language),
                   two_decimals(figures.test_error, language).c_str(),
                   two_decimals(figures.test_error_threshold, language).c_str());
}

std::string statistics_text(const statistics_figures& figures, text_language language) {
  // A blank line separates the summary from the details, and the test-error line follows the
  // details directly.
  return summary_text(figures, language) + "\n\n" + details_text(figures, language) + "\n" +
         test_error_text(figures, language);
}

}  // namespace mnemara
