/*
 * Turns the items of `mnemara add` into checked new_item values and names each refusal in both
 * languages. parse_tab_separated splits the text into lines. Each line goes to line_problem, which
 * splits it into fields, unescapes them and hands the result to item_problem, the check a
 * command-line item gets too. The first faulty line empties the list and is reported by its
 * 1-based number, so a file is added whole or not at all; fault_text gives the words for the
 * fault.
 */
#include "import/new_items.h"

#include "session/category_path.h"
#include "session/markup.h"

namespace mnemara {
namespace {

std::string unescaped(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  // A backslash only escapes n, t or another backslash: "a\\tb" gives a, tab, b, while "\\x" and a
  // final lone backslash are kept as they are.
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Past the end `next` is '\0', which matches none of the three escapes, so a trailing
    // backslash is copied unchanged.
    const char next = i + 1 < field.size() ? field[i + 1] : '\0';
    if (field[i] == '\\' && (next == 'n' || next == 't' || next == '\\')) {
      out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
      ++i;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Always returns at least one part, one more than the separators found: "" gives [""] and "q\t"
// gives ["q", ""].
std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = line.find(separator);
    parts.push_back(line.substr(0, at));
    if (at == std::string_view::npos) return parts;
    line.remove_prefix(at + 1);
  }
}

std::optional<item_fault> line_problem(std::string_view line, new_item& item) {
  // Checked before splitting, so a zero byte is reported whatever the field count.
  if (line.find('\0') != std::string_view::npos) return item_fault::zero_byte;
  const std::vector<std::string_view> fields = split(line, '\t');
  // Because split never returns zero parts, only one or more than three fields are refused here.
  // "q\t" passes with an empty answer and is refused later as no_answer.
  if (fields.size() == 1) return item_fault::one_field;
  if (fields.size() > 3) return item_fault::too_many_fields;
  item.question = unescaped(fields[0]);
  item.answer = unescaped(fields[1]);
  // Only a third field sets the category. With two fields it stays none and the command's category
  // applies.
  if (fields.size() == 3) item.category = unescaped(fields[2]);
  return item_problem(item);
}

}  // namespace

// The checks run in a fixed order and the first one that fails is reported, so an item with both
// texts empty is no_question.
std::optional<item_fault> item_problem(const new_item& item) {
  if (item.question.empty()) return item_fault::no_question;
  if (item.answer.empty()) return item_fault::no_answer;
  // What the window's panes take; a longer text would be cut.
  if (item.question.size() >= pane_text_limit || item.answer.size() >= pane_text_limit)
    return item_fault::too_long;
  // Only a category that is present is checked; none means the command's own.
  if (item.category && !category_path_names(*item.category)) return item_fault::bad_category;
  return std::nullopt;
}

bilingual_text fault_text(item_fault fault) {
  switch (fault) {
    case item_fault::one_field:
      return {"a question and an answer separated by a tab are needed",
              "potrzebne są pytanie i odpowiedź rozdzielone tabulatorem"};
    case item_fault::too_many_fields:
      return {"more than three fields (question, answer, category)",
              "więcej niż trzy pola (pytanie, odpowiedź, kategoria)"};
    case item_fault::no_question:
      return {"the question is empty", "puste pytanie"};
    case item_fault::no_answer:
      return {"the answer is empty", "pusta odpowiedź"};
    case item_fault::too_long:
      return {"a text is longer than 8191 bytes", "tekst dłuższy niż 8191 bajtów"};
    case item_fault::zero_byte:
      return {"a zero byte in the line", "bajt zerowy w wierszu"};
    case item_fault::bad_category:
      return {"a category path with an empty part", "ścieżka kategorii z pustą częścią"};
  }
  // Reached only for a value that none of the enum's cases names.
  return {"", ""};
}

parsed_items parse_tab_separated(std::string_view text) {
  parsed_items parsed;
  std::size_t number = 0;
  // Every piece counts toward `number`, empty ones too, so a refusal names the line as an editor
  // counts it.
  for (std::string_view line : split(text, '\n')) {
    ++number;
    // Strips the '\r' of CRLF endings, so a line holding only "\r" counts as empty and the final
    // empty piece after a trailing '\n' is skipped.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    new_item item;
    if (const std::optional<item_fault> fault = line_problem(line, item)) {
      // Items already parsed are dropped, so a refused file yields no items at all.
      parsed.items.clear();
      parsed.refused = item_refusal{number, *fault};
      return parsed;
    }
    parsed.items.push_back(std::move(item));
  }
  return parsed;
}

}  // namespace mnemara
