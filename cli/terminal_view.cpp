#include "cli/terminal_view.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>

#include "platform/ui_language.h"

namespace mnemara::cli {
namespace {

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
              << platform::ui_text("(no terminal to answer: run again with --yes to overwrite)",
                                   "(brak terminala do odpowiedzi: aby nadpisać, uruchom ponownie "
                                   "z --yes)")
              << '\n';
    return false;
  }
  tty_.write(text + platform::ui_text(" [y/N] ", " [t/N] "));
  return is_yes(tty_.read_line());
}

void terminal_view::show(std::string_view message) { std::cout << message << '\n'; }

}  // namespace mnemara::cli
