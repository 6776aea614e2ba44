// `mnemara import` of a generated 20,000-note package, in the current layout
// and in the older one, against the same 20,000 items as a tab-separated
// file, all into an empty data directory and run as the user runs them,
// alternating so all see the same machine. Half the notes were studied (two
// reviews each), so their schedule is carried over; the others wait in the
// queue. Given the path of an earlier `mnemara`, it times that one on the
// older layout too, to show a change did not slow it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "tests/import/package_builder.h"

extern char** environ;

namespace mnemara::bench {
namespace {

constexpr int notes = 20000;
constexpr int decks = 20;
constexpr int rounds = 5;
constexpr std::int64_t day = 86400;

std::string question(int n) { return "<b>word " + std::to_string(n) + "</b>"; }
std::string answer(int n) { return "meaning " + std::to_string(n) + "<br>example"; }
std::string deck_name(int d) {
  return "Deck " + std::to_string(d / 4) + "::Part " + std::to_string(d % 4);
}

testing::fixture_package generated_package() {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  testing::fixture_package p;
  p.created = now - 400 * day;
  p.notetypes = {{1, testing::basic_type()}};  // its back repeats the front, as the stock one
  for (int d = 0; d < decks; ++d) p.decks[100 + d] = deck_name(d);
  for (int n = 0; n < notes; ++n) {
    const std::int64_t id = 1600000000000 + n;
    p.notes.emplace_back(id, question(n) + "\x1f" + answer(n));
    testing::fixture_card card{.note = id, .deck = 100 + n % decks};
    if (n % 2 == 1) {
      card.type = card.queue = 2;
      card.due = 400 + n % 30;
      card.ivl = 10 + n % 50;
      card.reps = 2;
      const std::size_t index = p.cards.size();
      p.reviews[index] = {
          {.time_ms = (now - 60 * day) * 1000 + n, .ease = 3, .last_ivl = 0, .type = 0},
          {.time_ms = (now - 20 * day - n) * 1000, .ease = 3, .last_ivl = 5}};
    }
    p.cards.push_back(card);
  }
  return p;
}

// The same items as lines of `mnemara add --tsv`, in the same categories.
std::string tab_separated() {
  std::string text;
  for (int n = 0; n < notes; ++n) {
    std::string category = deck_name(n % decks);
    category.replace(category.find("::"), 2, "/");
    text += question(n) + "\tmeaning " + std::to_string(n) + "\\nexample\t" + category + "\n";
  }
  return text;
}

// Seconds `mnemara import FILE` takes into a new data directory.
double timed_import(const std::string& file, const std::string& data_dir,
                    const std::string& cli = MNEMARA_CLI) {
  std::filesystem::remove_all(data_dir);
  std::vector<std::string> args = {cli, "import", "--data", data_dir, file};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    ::waitpid(pid, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "import_bench: mnemara import %s failed\n", file.c_str());
    std::exit(1);
  }
  return seconds;
}

std::string per_thousand(double seconds) {
  char figure[40];
  std::snprintf(figure, sizeof figure, "%.1f ms per thousand notes", seconds * 1e3 * 1000 / notes);
  return figure;
}

std::string figures(double a, double b) {
  char text[80];
  std::snprintf(text, sizeof text, "%.0f / %.0f ms (median of %d)", a * 1e3, b * 1e3, rounds);
  return text;
}

}  // namespace
}  // namespace mnemara::bench

int main(int argc, char** argv) {
  using namespace mnemara::bench;
  const std::string earlier_cli = argc > 1 ? argv[1] : "";
  char pattern[] = "/tmp/import-bench.XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string dir = std::string(pattern) + "/";
  const std::string older = dir + "older.apkg";
  const std::string current = dir + "current.apkg";
  const std::string lines = dir + "generated.tsv";
  mnemara::testing::fixture_package package = generated_package();
  mnemara::testing::write_package(package, older);
  package.layout = mnemara::testing::package_layout::current;
  mnemara::testing::write_package(package, current);
  std::ofstream(lines) << tab_separated();

  std::vector<double> older_seconds, current_seconds, lines_seconds, earlier_seconds;
  for (int round = 0; round < rounds; ++round) {
    older_seconds.push_back(timed_import(older, dir + "data"));
    current_seconds.push_back(timed_import(current, dir + "data"));
    lines_seconds.push_back(timed_import(lines, dir + "data"));
    if (!earlier_cli.empty())
      earlier_seconds.push_back(timed_import(older, dir + "data", earlier_cli));
  }
  std::filesystem::remove_all(dir);

  const double older_median = spread_of(older_seconds).median;
  const double current_median = spread_of(current_seconds).median;
  const double lines_median = spread_of(lines_seconds).median;
  std::vector<ratio_line> table = {
      {"current layout / the same collection in the older one",
       figures(current_median, older_median), current_median / older_median, 1.5},
      {"older-layout package / the same items tab-separated", figures(older_median, lines_median),
       older_median / lines_median, 0}};
  if (!earlier_cli.empty()) {
    const double earlier_median = spread_of(earlier_seconds).median;
    table.push_back({"older layout: this mnemara / the earlier one",
                     figures(older_median, earlier_median), older_median / earlier_median, 0});
  }
  print_ratio_table(table);
  std::printf("\ncurrent layout: %s; older layout: %s (%d notes, half with their schedule)\n",
              per_thousand(current_median).c_str(), per_thousand(older_median).c_str(), notes);
  return 0;
}
