// The items `mnemara add` takes: one from the command line, or the lines of
// a tab-separated file "question<TAB>answer[<TAB>category]", checked whole
// before anything is added.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bilingual_text.h"

namespace mnemara {

struct new_item {
  std::string question;
  std::string answer;
  std::optional<std::string> category;  // a path "a/b/c"; none: the command's
};

enum class item_fault {
  one_field,
  too_many_fields,
  no_question,
  no_answer,
  too_long,
  zero_byte,
  bad_category
};

struct item_refusal {
  std::size_t line = 0;  // 1-based; 0 for the command line
  item_fault fault = item_fault::one_field;
};

struct parsed_items {
  std::vector<new_item> items;
  std::optional<item_refusal> refused;  // set: nothing may be added
};

// Every line of the file's text; "\n", "\t" and "\\" inside a field stand
// for a line feed, a tab and a backslash. Empty lines are passed over; a
// header line is an item like any other.
parsed_items parse_tab_separated(std::string_view text);

// Why an item cannot be added as it is, none when it can.
std::optional<item_fault> item_problem(const new_item& item);

// What the fault says, in both languages.
bilingual_text fault_text(item_fault fault);

}  // namespace mnemara
