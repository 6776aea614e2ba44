/*
 * Reads the options of forecast, opens the data directory through the simpler with_open_session
 * overload, asks the session for a forecast over the chosen number of days, and prints it. The
 * output is either a fixed-width table headed in the session's language or one JSON object. Both
 * printers walk the offsets of reviews and read dates at the same offset. The work returns
 * nothing, so the exit code is 0 unless the directory cannot be opened or saved.
 */
#include "cli/forecast_command.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/default_paths.h"
#include "cli/open_session.h"
#include "session/learning_session.h"

namespace mnemara::cli {
namespace {

constexpr const char* usage =
    "usage: mnemara forecast [--data DIR] [--days N] [--json]\n"
    "  prints the reviews due on each of the next N days (1-366, default 30);\n"
    "  today's count includes the overdue ones\n";

// Columns of 6, 10 and 8 characters (not bytes: "ń" and "ó" take two).
constexpr bilingual_text table_header{"offset  date         reviews\n",
                                      " dzień  data        powtórki\n"};

struct forecast_options {
  std::string data_dir;
  int days = forecast_default_days;
  bool json = false;
};

// Only the whole string as a decimal number counts. "30x", "0", "+5", a leading space and a number
// too large for int are all refused. The value must also lie in 1..forecast_max_days.
std::optional<int> day_count(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return {};
  if (value < 1 || value > forecast_max_days) return {};
  return value;
}

// There is no free argument, so any unknown word, or "--data" or "--days" given last without a
// value, is wrong usage. A bad --days value is too. A repeated option keeps its last value.
std::optional<forecast_options> parse_options(const std::vector<std::string>& args) {
  forecast_options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--json") {
      options.json = true;
    } else if (args[i] == "--data" && has_value) {
      options.data_dir = args[++i];
    } else if (args[i] == "--days" && has_value) {
      const auto days = day_count(args[++i]);
      if (!days) return {};
      options.days = *days;
    } else {
      return {};
    }
  }
  if (options.data_dir.empty()) options.data_dir = default_data_directory();
  return options;
}

void print_json(const review_forecast_days& forecast) {
  // Ordered, so the fields read as documented.
  nlohmann::ordered_json days = nlohmann::ordered_json::array();
  for (std::size_t offset = 0; offset < forecast.reviews.size(); ++offset) {
    days.push_back({{"offset", offset},
                    {"date", forecast.dates[offset]},
                    {"reviews", forecast.reviews[offset]}});
  }
  // Gives {"today":…,"days":[{"offset":0,"date":…,"reviews":…},…]}, with the keys in this order
  // because the JSON is ordered.
  const nlohmann::ordered_json object = {{"today", forecast.today}, {"days", days}};
  std::cout << object.dump() << '\n';
}

void print_table(const review_forecast_days& forecast, text_language language) {
  std::cout << in_language(table_header, language);
  for (std::size_t offset = 0; offset < forecast.reviews.size(); ++offset) {
    char line[64];
    // The offset is right-aligned in 6 places and the count in 8, as the header's columns are. For
    // offset 3 and 12 reviews the line starts "     3  " and ends "      12". snprintf cuts off a
    // line longer than the 64-byte buffer rather than overrunning it.
    std::snprintf(line, sizeof line, "%6zu  %s  %8u\n", offset, forecast.dates[offset].c_str(),
                  static_cast<unsigned>(forecast.reviews[offset]));
    std::cout << line;
  }
}

}  // namespace

int run_forecast(const std::vector<std::string>& args) {
  const auto options = parse_options(args);
  if (!options) {
    std::cerr << usage;
    return 2;
  }
  return with_open_session(options->data_dir,
                           [&options](learning_session& session, terminal_view&) {
                             const review_forecast_days forecast = session.forecast(options->days);
                             if (options->json) {
                               print_json(forecast);
                             } else {
                               print_table(forecast, session.language());
                             }
                           });
}

}  // namespace mnemara::cli
