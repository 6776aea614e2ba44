/*
 * Turns a time value into readable local date text. The calendar fields come from local_time, and
 * the month's name comes from a two-language table in the requested language.
 */
#include "calendar/date_text.h"

#include <array>
#include <cstdio>

namespace mnemara {
namespace {

constexpr std::array<bilingual_text, 12> month_names{{
    {"January", "stycznia"},
    {"February", "lutego"},
    {"March", "marca"},
    {"April", "kwietnia"},
    {"May", "maja"},
    {"June", "czerwca"},
    {"July", "lipca"},
    {"August", "sierpnia"},
    {"September", "września"},
    {"October", "października"},
    {"November", "listopada"},
    {"December", "grudnia"},
}};

}  // namespace

std::string date_text(time_value t, text_language language) {
  const calendar_time r = local_time(t);
  // The remainder keeps the index within the twelve names even if mon lay outside 0-11.
  const auto month = static_cast<std::size_t>(r.mon) % month_names.size();
  char text[64];
  std::snprintf(text, sizeof text, "%d %s %d, %02d:%02d", r.mday,
                in_language(month_names[month], language), r.year + 1900, r.hour, r.min);
  return text;
}

}  // namespace mnemara
