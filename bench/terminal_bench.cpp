// mnemara review on a 1,000,000-element database against the core alone:
// a grade key up to the next question drawn on the terminal, against
// next_element + grade_element.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/generated_database.h"
#include "bench/ratio_report.h"
#include "cli/curses_review_view.h"
#include "cli/curses_terminal.h"
#include "cli/terminal_review.h"
#include "cli/terminal_signals.h"
#include "session/learning_session.h"
#include "session/review_screen.h"

namespace mnemara::bench {
namespace {

using clock_type = std::chrono::steady_clock;

constexpr std::uint32_t time_of_start = 1'300'000'000;
constexpr std::uint16_t today = 4'000;
constexpr std::uint32_t due_elements = 100'000;
// Grades per round; the rounds of the terminal and of the core alternate.
constexpr int grades_per_round = 1'000;
constexpr int grade_rounds = 3;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "terminal_bench: %s\n", what);
  std::exit(2);
}

const generated_database& due_database() {
  static const generated_database database{due_shape(time_of_start, today, due_elements)};
  return database;
}

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The terminal's output goes to /dev/null: ncurses still works out and
// writes every change, only no terminal shows it.
void terminal_grades(std::vector<double>& seconds) {
  std::FILE* screen_out = std::fopen("/dev/null", "w");
  std::FILE* keys_in = std::fopen("/dev/null", "r");
  if (!screen_out || !keys_in) die("cannot open /dev/null");
  {
    cli::terminal_signals signals;
    cli::curses_review_view view(text_language::english);
    learning_session session(view, text_language::english);
    if (session.open(due_database().dir(), prediction_engine::start) == open_result::not_accessible)
      die("cannot open the database");
    cli::curses_terminal terminal(screen_out, keys_in);
    if (!terminal.started()) die("ncurses cannot start on TERM");
    review_screen_settings settings;
    settings.block_buttons = std::chrono::milliseconds(0);  // a wait, not work
    review_screen screen(session, view, settings);
    cli::terminal_review loop(session, screen, view, terminal, signals, {});
    screen.show_start();
    loop.start();
    if (screen.state() != ScreenState::Scheduled) die("no scheduled review");
    for (int i = 0; i < grades_per_round; ++i) {
      loop.press(' ');
      loop.draw();
      // The training after each new screen is no part of the grade.
      view.drop_training();
      const auto start = clock_type::now();
      loop.press('4');
      loop.draw();
      seconds.push_back(seconds_since(start));
      view.drop_training();
      if (screen.state() != ScreenState::Scheduled) die("the review ended early");
    }
    screen.shutdown();
  }
  discard_database();
  std::fclose(screen_out);
  std::fclose(keys_in);
}

}  // namespace
}  // namespace mnemara::bench

int main() {
  using namespace mnemara::bench;
  fix_clock(time_of_start, today);
  if (!std::getenv("TERM")) setenv("TERM", "xterm-256color", 1);
  const auto& database = due_database();
  std::printf("database: %u elements (%u due on day %u), elements.bin %llu bytes\n",
              database_shape{}.elements, due_elements, today,
              static_cast<unsigned long long>(database.bin_size()));
  std::vector<double> terminal_seconds;
  std::vector<double> core_seconds;
  for (int round = 0; round < grade_rounds; ++round) {
    terminal_grades(terminal_seconds);
    time_core_grades(due_database().dir(), grades_per_round, core_seconds);
  }
  const spread terminal = spread_of(terminal_seconds);
  const spread core = spread_of(core_seconds);
  char figures[64];
  std::snprintf(figures, sizeof figures, "%.1f / %.1f us (median)", terminal.median * 1e6,
                core.median * 1e6);
  print_ratio_table(
      {{"grade key to next question drawn / core", figures, terminal.median / core.median, 0}});
  std::printf("\ngrades: %zu per side; 99th percentile %.1f us (terminal) / %.1f us (core)\n",
              terminal_seconds.size(), terminal.p99 * 1e6, core.p99 * 1e6);
  return 0;
}
