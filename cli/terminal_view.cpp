/*
 * The session view for the command line: messages go to standard output, and yes/no questions are
 * answered by --yes, refused with a note on standard error when there is no terminal, or read from
 * the terminal.
 */
#include "cli/terminal_view.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>

#include "platform/bilingual_text.h"

namespace mnemara::cli {
namespace {

constexpr bilingual_text no_terminal_to_answer_text{
    "(no terminal to answer: run again with --yes to overwrite)",
    "(brak terminala do odpowiedzi: aby nadpisać, uruchom ponownie "
    "z --yes)"};
constexpr bilingual_text yes_no_text{" [y/N] ", " [t/N] "};

// Spaces are removed and case folded first, so " Yes " and "TAK" count; English and Polish short
// and long forms are accepted, and anything else, empty included, is No.
bool is_yes(std::string answer) {
  std::erase_if(answer, [](unsigned char c) { return std::isspace(c); });
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return answer == "y" || answer == "yes" || answer == "t" || answer == "tak";
}

}  // namespace

bool terminal_view::ask_yes_no(std::string_view caption, std::string_view question) {
  if (assume_yes_) return true;
  const std::string text = std::string(caption) + "\n" + std::string(question);
  if (!tty_.available()) {
    std::cerr << text << '\n'
              << in_language(no_terminal_to_answer_text, system_text_language()) << '\n';
    return false;
  }
  tty_.write(text + in_language(yes_no_text, system_text_language()));
  return is_yes(tty_.read_line());
}

void terminal_view::show(std::string_view message) { std::cout << message << '\n'; }

}  // namespace mnemara::cli
