// The idle screen's figures and text of a learning_session.
#include <cstdio>

#include "core/data_dir.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "core/statistics.h"
#include "predict/network.h"
#include "session/learning_session.h"
#include "session/line_feeds.h"
#include "session/start_banner.h"

namespace mnemara {
namespace {

// The arguments follow in this order: the caller's message, reviews due, element count, queue
// length and today's day number.
constexpr bilingual_text status_format{
    "%s\r\nReviews for today: %d\r\nTotal items: %lu\r\nQueue: %d\r\nDays: %hu",
    "%s\r\nPowtórek na dziś: %d\r\nJednostek: %lu\r\nW kolejce: %d\r\nDni: %hu"};

// English only, as every language's users share one help page.
constexpr const char* high_test_error_text =
    "High TestError!\r\nThere is a problem with ANN file(s).\r\nFor more details, please "
    "read:\r\n";
constexpr const char* test_error_help_page = "docs/testerror.md";

// Above it the network's predictions are worth a look at its files.
constexpr float high_test_error = 8.0f;

}  // namespace

// With a message, the figures follow it; without one, the start banner is shown. Either way the
// result has "\n" line ends.
std::string learning_session::status_text(std::optional<std::string_view> message) const {
  db_statistics statistics;
  compute_statistics(statistics);
  std::string status;
  if (message) {
    const std::string shown(*message);
    // Text that would run past 1024 bytes is cut by snprintf rather than overflowing the buffer.
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, in_language(status_format, language_), shown.c_str(),
                  static_cast<int>(count_due(0, nullptr)),
                  static_cast<unsigned long>(statistics.elements), static_cast<int>(queue_count()),
                  static_cast<unsigned short>(statistics.today));
    status = buffer;
  } else {
    status = mnemara::start_banner(language_);
  }
  // This replaces the whole status, message and figures alike, whenever the test error is above 8
  // and ann_is_good() returns 0.
  if (statistics.test_error > high_test_error && ann_is_good() == 0)
    status = std::string(high_test_error_text) + test_error_help_page;
  return with_line_feeds(status);
}

// The values are given in the member order of collection_counts: elements, due reviews, queue
// entries.
collection_counts learning_session::counts() const {
  return {element_count(), count_due(0, nullptr), queue_count()};
}

db_statistics learning_session::statistics() const {
  db_statistics statistics;
  compute_statistics(statistics);
  return statistics;
}

pane_colours learning_session::current_colours() const {
  const element* e = current_element();
  const queue_entry* entry = current_entry();
  if (!e && !entry) return {};
  // The current element takes precedence over the current queue entry when both exist.
  const std::size_t index = e ? e->ctgr : entry->ctgr;
  // An index outside the table or an empty slot gives the default colours, as having no current
  // item does.
  if (index >= db.category_table.size() || !db.category_table[index]) return {};
  const category& c = *db.category_table[index];
  return {c.qbgclr, c.abgclr, c.qfntclr, c.afntclr};
}

const std::string& learning_session::data_directory() const { return data_dir(); }

}  // namespace mnemara
