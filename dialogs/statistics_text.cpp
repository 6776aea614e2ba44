#include "dialogs/statistics_text.h"

#include <array>
#include <charconv>
#include <string_view>

#include "calendar/calendar.h"
#include "session/formatted.h"

namespace mnemara {
namespace {

inline constexpr bilingual_text page{
    "First run: %s\n"
    "Items: %lu; in queue: %ld\n"
    "categories: %u; days: %hu\n"
    "New items per day: %s\n"
    "\n"
    "Sum of all scheduled-and-executed reviews: %lu\n"
    "Max scheduled-and-executed reviews of an item so far: %hu\n"
    "Mean number of reviews per item: %s\n"
    "Mean grade: %s\n"
    "\n"
    "Unique feedback cases to train ANN: %lu (from user: %lu)",
    "Start bazy: %s\n"
    "Jednostek: %lu; w kolejce: %ld\n"
    "kategorii: %u; dni: %hu\n"
    "Nowych jednostek na dzień: %s\n"
    "\n"
    "Wszystkich wyznaczonych-i-przerobionych powtórek: %lu\n"
    "Maks. liczba wyznaczonych-i-przerobionych powtórek jednostki: %hu\n"
    "Średnia liczba powtórek na jednostkę: %s\n"
    "Średnia ocena: %s\n"
    "\n"
    "Unikalnych informacji do trenowania SNN: %lu (od użytkownika: %lu)"};

inline constexpr bilingual_text test_error_line{"Test error: %s (threshold %s)",
                                                "Błąd testowy: %s (próg %s)"};

// "01" to "12"; "00" for a name that is not a month.
std::string month_number(std::string_view name) {
  static constexpr std::array<std::string_view, 12> months{
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (std::size_t i = 0; i < months.size(); ++i) {
    if (months[i] == name) return formatted("%02u", static_cast<unsigned>(i + 1));
  }
  return "00";
}

// Two decimals with a point: Qt puts the C library into the user's locale,
// whose decimal comma printf would follow.
std::string two_decimals(float value) {
  std::array<char, 64> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                 static_cast<double>(value), std::chars_format::fixed, 2);
  return std::string(digits.data(), end.ptr);
}

}  // namespace

std::string first_run_text(const std::string& time_text) {
  // "Www Mmm dd hh:mm:ss yyyy": fixed columns.
  if (time_text.size() < 24) return {};
  const std::string_view t(time_text);
  std::string text(t.substr(20, 4));
  text += '-' + month_number(t.substr(4, 3)) + '-';
  text += t.substr(8, 2);
  text += ' ';
  text += t.substr(11, 5);
  return text;
}

std::string test_error_text(const statistics_figures& figures, text_language language) {
  return formatted(in_language(test_error_line, language), two_decimals(figures.test_error).c_str(),
                   two_decimals(figures.test_error_threshold).c_str());
}

std::string statistics_text(const statistics_figures& figures, text_language language) {
  const db_statistics& s = figures.database;
  const std::string first_run = first_run_text(time_text(static_cast<time_value>(s.time_of_start)));
  return formatted(in_language(page, language), first_run.c_str(),
                   static_cast<unsigned long>(s.elements), static_cast<long>(figures.queued),
                   static_cast<unsigned>(s.categories), static_cast<unsigned short>(s.today),
                   two_decimals(s.per_day).c_str(), static_cast<unsigned long>(s.total_rp),
                   static_cast<unsigned short>(s.max_rp), two_decimals(s.avg_rp).c_str(),
                   two_decimals(s.avg_gr).c_str(), static_cast<unsigned long>(s.ann_cases),
                   static_cast<unsigned long>(s.user_cases));
}

}  // namespace mnemara
