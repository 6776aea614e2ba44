/*
 * Turns the arguments of find into a data directory, an output format and one query string, then
 * opens that directory through with_open_session with a non-interactive terminal view and the
 * prediction engine left closed. Inside the session the query is parsed, the matching items are
 * collected, and they are printed either as tab-separated lines or as one JSON array. The work
 * returns 2 for a query that cannot be read, 1 for no match and 0 otherwise. with_open_session
 * passes that code on only when the database is closed and saved, and uses its own codes when the
 * directory cannot be opened.
 */
#include "cli/find_command.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/default_paths.h"
#include "cli/open_session.h"
#include "cli/terminal.h"
#include "session/category_path.h"
#include "session/item_listing.h"
#include "session/learning_session.h"
#include "session/line_feeds.h"

namespace mnemara::cli {
namespace {

constexpr const char* usage =
    "usage: mnemara find [--data DIR] [--json] QUERY\n"
    "  prints the items that match, one line each: category, next review date\n"
    "  (\"-\" for a queued item) and the question's first line, tab-separated\n"
    "  QUERY: words and \"phrases\" (case and diacritics ignored), cat:A/B, due,\n"
    "  due:N, new, ivl>N, grade<N, rp=N (also <=, >=, !=); -TERM negates;\n"
    "  several words after the options are one query; \"--\" ends the options\n";

struct find_options {
  std::string data_dir;
  bool json = false;
  std::optional<std::string> query;
};

// Options count only until "--". After it every argument joins the query, even "--json". Before
// it, an unknown "--" word is wrong usage, but a single-dash word such as "-new" goes into the
// query as a negated term. A trailing "--data" with no value fails the starts_with test and is
// wrong usage too.
std::optional<find_options> parse_options(const std::vector<std::string>& args) {
  find_options options;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_end && arg == "--json") {
      options.json = true;
    } else if (!options_end && arg == "--data" && i + 1 < args.size()) {
      options.data_dir = args[++i];
    } else if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && arg.starts_with("--")) {
      return std::nullopt;
    } else {
      // Query words are joined with one space each: {"due", "cat:A"} gives "due cat:A", and {"--",
      // "--x"} gives "--x".
      options.query = options.query ? *options.query + " " + arg : arg;
    }
  }
  // At least one query argument is required, though an empty-string argument does count as one.
  // The default data directory is filled in only after that check.
  if (!options.query) return std::nullopt;
  if (options.data_dir.empty()) options.data_dir = default_data_directory();
  return options;
}

void print_lines(const std::vector<item_ref>& found) {
  for (const item_ref& item : found) {
    // next_review_date may give no date, and then "-" is printed in that column.
    std::cout << category_path_of(item.category()) << '\t' << next_review_date(item).value_or("-")
              << '\t' << first_shown_line(item.question().view()) << '\n';
  }
}

void print_json(const std::vector<item_ref>& found) {
  // Ordered, so the fields read as documented.
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const item_ref& item : found) {
    const std::optional<std::string> due = next_review_date(item);
    // The three numbers are read from e only when the item is an element; a queued item reports 0
    // for each, and its due date is JSON null.
    items.push_back({
        {"kind", item.is_element() ? "element" : "queue"},
        {"q", with_line_feeds(item.question().str())},
        {"a", with_line_feeds(item.answer().str())},
        {"category", category_path_of(item.category())},
        {"due", due ? nlohmann::ordered_json(*due) : nlohmann::ordered_json(nullptr)},
        {"ivl", item.is_element() ? item.e->ivl : 0},
        {"rp", item.is_element() ? item.e->rp : 0},
        {"gr", item.is_element() ? item.e->gr : 0},
    });
  }
  // A text that is not valid UTF-8 (an old file's) is printed with U+FFFD
  // in place of its bad bytes rather than stopping the output.
  std::cout << items.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int run_find(const std::vector<std::string>& args) {
  const auto options = parse_options(args);
  if (!options) {
    std::cerr << usage;
    return 2;
  }
  const terminal tty;
  terminal_view view(tty, false);
  return with_open_session(
      options->data_dir, view, prediction_engine::leave_closed, [&](learning_session& session) {
        // The query is parsed inside the session, so its error text can be given in the database's
        // language.
        item_query query(*options->query);
        if (!query.valid()) {
          std::cerr << "mnemara: " << error_text(query.error(), session.language()) << '\n';
          return 2;
        }
        const std::vector<item_ref> found = find_items(query);
        if (options->json) {
          print_json(found);
        } else {
          print_lines(found);
        }
        // A valid query that matches nothing still opens and saves the database, and then gives 1.
        return found.empty() ? 1 : 0;
      });
}

}  // namespace mnemara::cli
