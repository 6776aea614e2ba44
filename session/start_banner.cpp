/*
 * Builds the idle screen's start text from the open database's current counts, in the chosen
 * language, with "\r\n" turned into "\n" line ends.
 */
#include "session/start_banner.h"

#include <cstdio>

#include "core/database.h"
#include "core/element_list.h"
#include "core/today.h"
#include "session/line_feeds.h"

namespace mnemara {

namespace {

constexpr bilingual_text banner_format{
    "Mnemara %s\r\nReviews for today: %d\r\nItems: %lu; queue: %d\r\nDays: %hu",
    "Mnemara %s\r\nPowtórek na dziś: %d\r\nJednostek: %lu; w kolejce: %d\r\nDni: %hu"};

}  // namespace

std::string start_banner(text_language language) {
  char banner[512];
  // A result longer than 512 bytes is cut short by snprintf; each cast matches its conversion (%d,
  // %lu, %hu), so changing one means changing the format too.
  std::snprintf(banner, sizeof banner, in_language(banner_format, language), program_version,
                static_cast<int>(count_due(0, nullptr)),
                static_cast<unsigned long>(element_count()), static_cast<int>(queue_count()),
                static_cast<unsigned short>(get_today()));
  return with_line_feeds(banner);
}

}  // namespace mnemara
