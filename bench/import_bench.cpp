// `mnemara import` of a generated 20,000-note package against the same
// 20,000 items as a tab-separated file, both into an empty data directory
// and run as the user runs them, alternating so both see the same machine.
// Half the notes were studied (two reviews each), so their schedule is
// carried over; the others wait in the queue.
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
double timed_import(const std::string& file, const std::string& data_dir) {
  std::filesystem::remove_all(data_dir);
  std::vector<std::string> args = {MNEMARA_CLI, "import", "--data", data_dir, file};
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

}  // namespace
}  // namespace mnemara::bench

int main() {
  using namespace mnemara::bench;
  char pattern[] = "/tmp/import-bench.XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string dir = std::string(pattern) + "/";
  const std::string package = dir + "generated.apkg";
  const std::string lines = dir + "generated.tsv";
  mnemara::testing::write_package(generated_package(), package);
  std::ofstream(lines) << tab_separated();

  std::vector<double> package_seconds, lines_seconds;
  for (int round = 0; round < rounds; ++round) {
    package_seconds.push_back(timed_import(package, dir + "data"));
    lines_seconds.push_back(timed_import(lines, dir + "data"));
  }
  std::filesystem::remove_all(dir);

  const double package_median = spread_of(package_seconds).median;
  const double lines_median = spread_of(lines_seconds).median;
  char figures[80];
  std::snprintf(figures, sizeof figures, "%.0f / %.0f ms (median of %d)", package_median * 1e3,
                lines_median * 1e3, rounds);
  print_ratio_table({{"20,000-note package / the same items tab-separated", figures,
                      package_median / lines_median, 0}});
  std::printf("\npackage: %.1f ms per thousand notes (%d notes, half with their schedule)\n",
              package_median * 1e3 * 1000 / notes, notes);
  return 0;
}
