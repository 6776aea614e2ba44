#include "cli/review_command.h"

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <optional>

#include "app/program_start.h"
#include "cli/curses_review_view.h"
#include "cli/curses_terminal.h"
#include "cli/default_paths.h"
#include "cli/open_session.h"
#include "cli/terminal_review.h"
#include "cli/terminal_signals.h"
#include "platform/bilingual_text.h"
#include "session/category_path.h"
#include "session/review_screen.h"
#include "settings/settings.h"

namespace mnemara::cli {
namespace {

constexpr bilingual_text no_category_text{"no category ", "brak kategorii "};
constexpr bilingual_text no_full_screen_text{"the terminal cannot be used full screen",
                                             "terminala nie można użyć na pełnym ekranie"};
constexpr bilingual_text no_terminal_text{"review needs a terminal", "powtórki wymagają terminala"};

constexpr const char* usage =
    "usage: mnemara review [--data DIR] [--mode scheduled|forced|queue] [--category A/B/C]...\n"
    "  reviews in the terminal: Space shows the answer, 0-5 grade it, h a hint, s skips,\n"
    "  d deletes, u cancels the last grade, e edits (edit mode, Ctrl+E), q stops, q again quits\n";

struct review_options {
  std::string data_dir;
  review_mode mode = review_mode::scheduled;
  std::vector<std::string> categories;
};

std::optional<review_mode> mode_of(const std::string& word) {
  if (word == "scheduled") return review_mode::scheduled;
  if (word == "forced") return review_mode::forced;
  if (word == "queue") return review_mode::from_queue;
  return std::nullopt;
}

std::optional<review_options> parse_options(const std::vector<std::string>& args) {
  review_options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i + 1 == args.size()) return std::nullopt;
    const std::string& value = args[++i];
    if (args[i - 1] == "--data") {
      options.data_dir = value;
    } else if (args[i - 1] == "--category") {
      options.categories.push_back(value);
    } else if (const auto mode = mode_of(value); args[i - 1] == "--mode" && mode) {
      options.mode = *mode;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// The categories named on the command line as the categories dialog gives
// them: indices ended by -1; none for every category.
std::optional<std::optional<category_selection>> filter_of(const review_options& options) {
  if (options.categories.empty()) return std::optional<category_selection>{};
  category_selection filter;
  for (const std::string& path : options.categories) {
    const std::optional<int> index = find_category_path(path);
    if (!index) {
      std::cerr << "mnemara: " << in_language(no_category_text, system_text_language()) << path
                << '\n';
      return std::nullopt;
    }
    filter.push_back(*index);
  }
  filter.push_back(-1);
  return std::optional<category_selection>{std::move(filter)};
}

int review(learning_session& session, curses_review_view& view, terminal_signals& signals,
           const review_options& options) {
  const std::optional<std::optional<category_selection>> filter = filter_of(options);
  if (!filter) return 1;
  const settings stored = load_settings();
  curses_terminal terminal;
  if (!terminal.started()) {
    std::cerr << "mnemara: " << in_language(no_full_screen_text, system_text_language()) << '\n';
    return 2;
  }
  review_screen screen(session, view, review_screen_settings_of(stored));
  terminal_review loop(session, screen, view, terminal, signals, {options.mode, *filter});
  screen.show_start();
  loop.draw();
  // As the window's start: the first screen is up before the engine loads.
  app::program_start(session, stored).finish();
  loop.start();
  const int code = loop.run();
  // The item on screen is written back and skipped ones return before the
  // terminal is given back and the database saved.
  screen.shutdown();
  terminal.suspend();
  return code;
}

}  // namespace

int run_review(const std::vector<std::string>& args) {
  const std::optional<review_options> options = parse_options(args);
  if (!options) {
    std::cerr << usage;
    return 2;
  }
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::cerr << "mnemara: " << in_language(no_terminal_text, system_text_language()) << '\n';
    return 2;
  }
  const std::string directory =
      options->data_dir.empty() ? default_data_directory() : options->data_dir;
  int code = 0;
  {
    // Caught before the terminal changes mode, so that no signal can end
    // the program between the two without the terminal given back.
    terminal_signals signals;
    curses_review_view view(system_text_language());
    code = with_open_session(
        directory, view, prediction_engine::leave_closed,
        [&](learning_session& session) { return review(session, view, signals, *options); });
  }
  // Saved and restored, the program ends by the signal after all, so that
  // a script or shell that ran it learns it was interrupted.
  if (code > 128) {
    std::signal(code - 128, SIG_DFL);
    std::raise(code - 128);
  }
  return code;
}

}  // namespace mnemara::cli
