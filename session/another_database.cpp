/*
 * Builds the question asked before an import or export replaces the other side's database. It
 * fills a language-specific format with the server's start date and the local database's start
 * date, then converts its line feeds.
 */
#include "session/another_database.h"

#include <cstdint>
#include <cstdio>

#include "calendar/date_text.h"
#include "core/database.h"
#include "session/line_feeds.h"

namespace mnemara {

std::string another_database_question_text(sync_command command, int result,
                                           text_language language) {
  // `result` is minus the server's start time, so negating it in unsigned 32-bit arithmetic gives
  // the time back; for example, -1000 gives 1000.
  const auto server_start = static_cast<time_value>(0u - static_cast<std::uint32_t>(result));
  const std::string server_date = date_text(server_start, language);
  const std::string local_date = date_text(static_cast<time_value>(db.time_of_start), language);
  const char* format = in_language(another_database_question(command), language);
  // The first call only measures the formatted length. The second writes into a string of exactly
  // that size, where the extra byte lets snprintf place its terminator on the string's own null
  // slot.
  const int size = std::snprintf(nullptr, 0, format, server_date.c_str(), local_date.c_str());
  if (size <= 0) return {};
  std::string question(static_cast<std::size_t>(size), '\0');
  std::snprintf(question.data(), question.size() + 1, format, server_date.c_str(),
                local_date.c_str());
  return with_line_feeds(question);
}

}  // namespace mnemara
