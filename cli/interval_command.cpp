/*
 * Reads four whole numbers and an optional data directory, starts the prediction network from that
 * directory, and prints the network's interval and the corrected one, separated by a space. No
 * session is opened. Log messages are copied to stderr only while the network starts. After valid
 * arguments the exit code is always 0.
 */
#include "cli/interval_command.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>

#include "cli/default_paths.h"
#include "platform/error_log.h"
#include "session/interval_prediction.h"

namespace mnemara::cli {
namespace {

constexpr const char* usage =
    "usage: mnemara interval [--data DIR] INTERVAL ELAPSED REPETITIONS GRADE\n"
    "  prints the network's interval in days and the interval corrected against\n"
    "  the neighbouring grades, for an item scheduled INTERVAL days ahead and\n"
    "  graded GRADE (0-5) after ELAPSED days and REPETITIONS reviews\n";

struct interval_question {
  std::string data_dir;
  std::uint16_t numbers[4] = {};  // interval, elapsed, repetitions, grade
};

// The whole string must be an unsigned decimal no larger than highest, so "70000" is refused
// against 0xFFFF. Since each caller's highest fits in 16 bits, the cast loses nothing.
std::optional<std::uint16_t> whole_number(const std::string& text, unsigned highest) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > highest) return {};
  return static_cast<std::uint16_t>(value);
}

// "--data" with its value may stand anywhere. Every other argument is positional, and there must
// be exactly four. A trailing "--data" counts as a number and then fails to parse.
std::optional<interval_question> parse_question(const std::vector<std::string>& args) {
  interval_question question;
  std::vector<std::string> numbers;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data" && i + 1 < args.size()) {
      question.data_dir = args[++i];
    } else {
      numbers.push_back(args[i]);
    }
  }
  if (numbers.size() != 4) return {};
  for (std::size_t i = 0; i < 4; ++i) {
    // Only the fourth number, the grade, is limited to highest_grade; the other three need only
    // fit in 16 bits.
    const auto value = whole_number(numbers[i], i == 3 ? highest_grade : 0xFFFF);
    if (!value) return {};
    question.numbers[i] = *value;
  }
  if (question.data_dir.empty()) question.data_dir = default_data_directory();
  return question;
}

}  // namespace

int run_interval(const std::vector<std::string>& args) {
  const auto question = parse_question(args);
  if (!question) {
    std::cerr << usage;
    return 2;
  }
  // Set just before the network starts and cleared with an empty function right after it.
  set_log_mirror([](std::string_view message) { std::cerr << message; });
  start_network_of(question->data_dir);
  set_log_mirror({});
  // Unpacks the array in the order given by the field's comment.
  const auto [interval, elapsed, repetitions, grade] = question->numbers;
  const predicted_interval x = predict_interval(interval, elapsed, repetitions, grade);
  std::printf("%u %u\n", x.network, x.corrected);
  return 0;
}

}  // namespace mnemara::cli
