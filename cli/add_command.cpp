/*
 * Implements the add command, which adds items to the learning data from two command-line texts or
 * from a tab-separated file. run_add parses the arguments, then reads and checks every item before
 * any session is opened, so a refused line leaves the data untouched. Inside the session,
 * categories_of first resolves or creates each item's category. add_items then adds the items one
 * by one, either learned at once with the given grade or put in the queue, and reports the counts.
 */
#include "cli/add_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "cli/default_paths.h"
#include "cli/open_session.h"
#include "cli/terminal.h"
#include "import/new_items.h"
#include "platform/bilingual_text.h"
#include "session/category_path.h"
#include "session/formatted.h"
#include "session/review_screen.h"
#include "settings/settings.h"

namespace mnemara::cli {
namespace {

constexpr bilingual_text nothing_added_text{"nothing was added", "nic nie dodano"};
constexpr bilingual_text cannot_read_text{"cannot read ", "nie można odczytać "};
constexpr bilingual_text added_to_learning_text{"Added to learning: %zu.\n",
                                                "Dodano do nauki: %zu.\n"};
constexpr bilingual_text added_to_queue_text{"Added to the queue: %zu.\n",
                                             "Dodano do kolejki: %zu.\n"};
constexpr bilingual_text queued_already_text{"Queued already: %zu.\n", "Już w kolejce: %zu.\n"};
constexpr bilingual_text no_room_text{"no room for more categories",
                                      "brak miejsca na kolejne kategorie"};

constexpr const char* usage =
    "usage: mnemara add [--data DIR] [--category A/B/C] [--grade G | --queue] QUESTION ANSWER\n"
    "       mnemara add [--data DIR] [--category A/B/C] [--grade G | --queue] --tsv FILE\n"
    "  --grade G (0-5) learns the items at once with that first grade; --queue, the default,\n"
    "  puts them in the queue; missing categories of the path are created. A file holds one\n"
    "  item a line, question<TAB>answer[<TAB>category], with \\n, \\t and \\\\ inside fields\n";

struct add_options {
  std::string data_dir;
  std::optional<std::string> category;
  std::optional<std::uint16_t> grade;  // none: to the queue
  bool queue = false;
  std::optional<std::string> tsv;
  std::vector<std::string> texts;
};

// Only a single digit from 0 up to highest_grade is accepted: "3" gives 3, while "03" and "-1"
// fail on length and "x" fails on range.
std::optional<std::uint16_t> grade_of(const std::string& word) {
  if (word.size() != 1 || word[0] < '0' || word[0] > '0' + highest_grade) return std::nullopt;
  return static_cast<std::uint16_t>(word[0] - '0');
}

// Whether the option was known and had its value.
bool take_option(const std::vector<std::string>& args, std::size_t& i, add_options& options) {
  const std::string& option = args[i];
  // --queue is the only option without a value, and the assignment yields true.
  if (option == "--queue") return options.queue = true;
  // A value-taking option given as the last argument has nothing to read, so it fails. Otherwise i
  // moves onto the value, so the caller's loop skips it.
  if (i + 1 == args.size()) return false;
  const std::string& value = args[++i];
  if (option == "--data") {
    options.data_dir = value;
  } else if (option == "--category") {
    options.category = value;
  } else if (option == "--tsv") {
    options.tsv = value;
  } else if (option == "--grade") {
    options.grade = grade_of(value);
    // An invalid grade leaves options.grade empty, so the option fails.
    return options.grade.has_value();
  } else {
    return false;
  }
  return true;
}

std::optional<add_options> parse_options(const std::vector<std::string>& args) {
  add_options options;
  bool only_texts = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // After "--" every argument is text, so a question that starts with a dash can still be given.
    // A lone "-" is also taken as text.
    if (!only_texts && args[i] == "--") {
      only_texts = true;
    } else if (!only_texts && args[i].size() > 1 && args[i].starts_with('-')) {
      if (!take_option(args, i, options)) return std::nullopt;
    } else {
      options.texts.push_back(args[i]);
    }
  }
  // --grade and --queue exclude each other.
  if (options.grade && options.queue) return std::nullopt;
  // A file replaces the two positional texts, so with --tsv there must be no texts and without it
  // exactly two.
  if (options.tsv ? !options.texts.empty() : options.texts.size() != 2) return std::nullopt;
  return options;
}

// where is put before the message, for example a file name and line. The returned 1 is the exit
// status, so callers can return it directly.
int refuse(const std::string& where, item_fault fault) {
  std::cerr << "mnemara: " << where << in_language(fault_text(fault), system_text_language())
            << "; " << in_language(nothing_added_text, system_text_language()) << '\n';
  return 1;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // bad() catches a read error partway through. An empty file still gives an empty string.
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// The items to add, every one of them checked; none after the refusal
// was reported.
std::optional<std::vector<new_item>> items_to_add(const add_options& options) {
  if (!options.tsv) {
    // parse_options guarantees exactly two texts here. A single item given this way has no
    // category of its own.
    new_item item{options.texts[0], options.texts[1], std::nullopt};
    if (const std::optional<item_fault> fault = item_problem(item)) {
      refuse("", *fault);
      return std::nullopt;
    }
    return std::vector<new_item>{std::move(item)};
  }
  const std::optional<std::string> text = read_file(*options.tsv);
  if (!text) {
    std::cerr << "mnemara: " << in_language(cannot_read_text, system_text_language())
              << *options.tsv << '\n';
    return std::nullopt;
  }
  parsed_items parsed = parse_tab_separated(*text);
  if (parsed.refused) {
    // The message names the file and the refused line, as in items.tsv:12:, followed by the fault.
    refuse(*options.tsv + ":" + std::to_string(parsed.refused->line) + ": ", parsed.refused->fault);
    return std::nullopt;
  }
  return std::move(parsed.items);
}

// Where items without a category of their own go: the command's category,
// else the settings' category for new items, as the window preselects it.
std::optional<int> default_category(const add_options& options) {
  // An empty result here later leads categories_of to refuse with the no-room message.
  if (options.category) return add_category_path(*options.category);
  return load_settings().acs3;
}

void report(const add_options& options, std::size_t added, std::size_t queued_before) {
  if (options.grade) {
    std::cout << formatted(in_language(added_to_learning_text, system_text_language()), added);
    return;
  }
  std::cout << formatted(in_language(added_to_queue_text, system_text_language()), added);
  // The already-queued count is printed only when the queue turned some item away.
  if (queued_before > 0) {
    std::cout << formatted(in_language(queued_already_text, system_text_language()), queued_before);
  }
}

// Every item's category, created where missing, before any item is added.
std::optional<std::vector<std::uint16_t>> categories_of(const add_options& options,
                                                        const std::vector<new_item>& items) {
  // This is computed once for all items, even when every item carries its own category.
  const std::optional<int> common = default_category(options);
  std::vector<std::uint16_t> categories;
  for (const new_item& item : items) {
    // An item's own category path is added, or found, through add_category_path. Any empty result
    // stops the whole command before anything is added.
    const std::optional<int> category = item.category ? add_category_path(*item.category) : common;
    if (!category) return std::nullopt;
    categories.push_back(static_cast<std::uint16_t>(*category));
  }
  return categories;
}

int add_items(learning_session& session, const add_options& options,
              const std::vector<new_item>& items) {
  const std::optional<std::vector<std::uint16_t>> categories = categories_of(options, items);
  if (!categories) {
    std::cerr << "mnemara: " << in_language(no_room_text, system_text_language()) << '\n';
    return 1;
  }
  // The relearn day from the settings is handed to the session before any item is learned with a
  // grade.
  if (options.grade) session.use_relearn_day(relearn_day_of(load_settings()));
  std::size_t added = 0;
  std::size_t queued_before = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const new_item& item = items[i];
    const std::uint16_t index = (*categories)[i];
    if (options.grade) {
      session.add_item(item.question, item.answer, index, *options.grade);
      ++added;
    } else if (session.add_to_queue(item.question, item.answer, index)) {
      ++added;
    } else {
      ++queued_before;
    }
  }
  report(options, added, queued_before);
  return 0;
}

}  // namespace

int run_add(const std::vector<std::string>& args) {
  const std::optional<add_options> options = parse_options(args);
  if (!options) {
    std::cerr << usage;
    return 2;
  }
  const std::optional<std::vector<new_item>> items = items_to_add(*options);
  if (!items) return 1;
  // This check comes after the items are read, so item faults are reported first. The path is only
  // checked here; it is created later, in categories_of.
  if (options->category && !category_path_names(*options->category))
    return refuse("--category: ", item_fault::bad_category);
  const std::string directory =
      options->data_dir.empty() ? default_data_directory() : options->data_dir;
  // The first items may well start a new data directory.
  std::error_code ignored;
  // This overload reports failure through the error code instead of throwing, and that code is
  // then ignored.
  std::filesystem::create_directories(directory, ignored);
  const terminal tty;
  terminal_view view(tty, false);
  // A first grade asks the prediction engine for the first interval.
  const prediction_engine engine =
      options->grade ? prediction_engine::start : prediction_engine::leave_closed;
  return with_open_session(directory, view, engine, [&](learning_session& session) {
    return add_items(session, *options, *items);
  });
}

}  // namespace mnemara::cli
