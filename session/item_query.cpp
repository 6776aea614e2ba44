/*
 * Parses a typed search into terms and tests elements and queue entries against them. The
 * constructor splits the text at spaces outside quotes. It reads each term as a filter (category
 * path, due days, new, or a comparison on interval, grade or repetitions) or as words to find. On
 * the first unreadable term it keeps the error and drops every term. Filters are moved ahead of
 * words, and an item's question and answer are folded at most once each per item.
 */
#include "session/item_query.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <type_traits>

#include "core/database.h"
#include "core/today.h"
#include "session/category_path.h"
#include "session/search_fold.h"

namespace mnemara {

enum class term_kind { words, category, due, queued, interval, grade, repetitions };
enum class comparison { less, less_equal, equal, not_equal, greater_equal, greater };

// needle holds the folded words. in_categories marks, by category index, what a cat: path selects.
// op and number serve the comparisons, and number alone serves due.
struct item_query::term {
  term_kind kind = term_kind::words;
  bool negated = false;
  comparison op = comparison::equal;
  std::uint32_t number = 0;
  std::string needle;               // words: folded
  std::vector<char> in_categories;  // category: by index, 1 when selected
};

namespace {

using term = item_query::term;

constexpr bilingual_text unclosed_quote{"a quotation mark is not closed",
                                        "cudzysłów nie jest zamknięty"};
constexpr bilingual_text unknown_filter{
    "unknown filter; the filters are cat:, due, due:N, new, ivl, grade, rp "
    "(put the term in quotes to search for it as text)",
    "nieznany filtr; filtry to cat:, due, due:N, new, ivl, grade, rp "
    "(ujmij wyraz w cudzysłów, aby szukać go jako tekstu)"};
constexpr bilingual_text needs_number{
    "needs a comparison (<, <=, =, !=, >=, >) and a whole number, as in ivl>30",
    "wymaga porównania (<, <=, =, !=, >=, >) i liczby całkowitej, np. ivl>30"};
constexpr bilingual_text needs_days{"due takes a number of days: due or due:7",
                                    "due przyjmuje liczbę dni: due albo due:7"};
constexpr bilingual_text takes_no_value{"new takes no value", "new nie przyjmuje wartości"};
constexpr bilingual_text needs_path{"needs a category path, as in cat:Geography/Capitals",
                                    "wymaga ścieżki kategorii, np. cat:Geografia/Stolice"};
constexpr bilingual_text no_such_category{"no category has this path",
                                          "żadna kategoria nie ma tej ścieżki"};

// Larger numbers hold or fail alike for every field: 16-bit values.
constexpr std::size_t longest_number = 6;

// One term as typed, its quotes taken out.
struct typed_term {
  std::string raw;    // as typed, for messages
  std::string value;  // quotes removed
  bool negated = false;
  bool quoted_start = false;  // a phrase, never a filter
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Reads the term starting at `at` (not a space); false for an unclosed quote.
bool read_term(std::string_view typed, std::size_t& at, typed_term& out) {
  const std::size_t start = at;
  // A leading '-' negates only when a non-space follows it, so a lone '-' is read as a word.
  if (typed[at] == '-' && at + 1 < typed.size() && !is_space(typed[at + 1])) {
    out.negated = true;
    ++at;
  }
  // Checked after the '-', so -"cat:x" is a negated phrase and never a filter.
  out.quoted_start = typed[at] == '"';
  bool closed = true;
  // A quote may open anywhere in a term, and the spaces inside it stay in the value: a"b c"d reads
  // as ab cd. An unclosed quote takes the rest of the text and fails the term.
  while (at < typed.size() && !is_space(typed[at])) {
    if (typed[at] != '"') {
      out.value += typed[at++];
      continue;
    }
    const std::size_t close = typed.find('"', at + 1);
    closed = close != std::string_view::npos;
    const std::size_t end = closed ? close : typed.size();
    out.value.append(typed, at + 1, end - at - 1);
    at = closed ? end + 1 : end;
  }
  out.raw = std::string(typed.substr(start, at - start));
  return closed;
}

std::optional<comparison> read_comparison(std::string_view& rest) {
  // Two-character signs come before their one-character prefixes, so <= is never read as <
  // followed by =. ':' means equal, as in ivl:30.
  static constexpr std::pair<std::string_view, comparison> operators[] = {
      {"<=", comparison::less_equal}, {">=", comparison::greater_equal},
      {"!=", comparison::not_equal},  {"<", comparison::less},
      {">", comparison::greater},     {"=", comparison::equal},
      {":", comparison::equal}};
  for (const auto& [sign, op] : operators) {
    if (!rest.starts_with(sign)) continue;
    rest.remove_prefix(sign.size());
    return op;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> read_number(std::string_view digits) {
  // Text that is empty, longer than six digits, or has anything after the digits (30d) is no
  // number.
  if (digits.empty() || digits.size() > longest_number) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Every category whose path folds to the same text as `path`, with all
// below it; empty when none does.
std::vector<char> categories_under(std::string_view path) {
  const std::size_t count = db.category_table.size();
  const std::string wanted = folded(path);
  std::vector<char> named(count, 0);
  bool any = false;
  for (std::size_t c = 0; c < count; ++c) {
    named[c] = folded(category_path_of(static_cast<int>(c))) == wanted;
    any = any || named[c];
  }
  if (!any) return {};
  std::vector<char> selected(count, 0);
  // Each category walks up its parents until it reaches a named one, so it counts when it or any
  // ancestor is named. For B under a named A, the walk reads B, then A, and stops with B selected.
  for (std::size_t c = 0; c < count; ++c) {
    // Bounded by the table size, so a damaged parent chain cannot loop.
    std::size_t at = c;
    for (std::size_t steps = 0; steps <= count && !selected[c]; ++steps) {
      selected[c] = named[at];
      const std::size_t parent = db.category_table[at]->parent;
      // A category that is its own parent, or whose parent is out of range, ends the walk as a
      // root.
      if (parent == at || parent >= count) break;
      at = parent;
    }
  }
  return selected;
}

std::optional<term_kind> field_of(std::string_view name) {
  static constexpr std::pair<std::string_view, term_kind> fields[] = {
      {"cat", term_kind::category},  {"due", term_kind::due},     {"new", term_kind::queued},
      {"ivl", term_kind::interval},  {"grade", term_kind::grade}, {"gr", term_kind::grade},
      {"rp", term_kind::repetitions}};
  for (const auto& [field, kind] : fields)
    if (field == name) return kind;
  return std::nullopt;
}

// The filter a typed term names, or the reason it cannot be read; a term
// that names no filter is words.
bilingual_text read_filter(const typed_term& typed, term& out) {
  const std::string_view value = typed.value;
  std::size_t name_end = 0;
  while (name_end < value.size() && is_letter(value[name_end])) ++name_end;
  // The name is the leading ASCII letters, compared without case, so IVL>3 names ivl.
  std::string name(value.substr(0, name_end));
  std::transform(name.begin(), name.end(), name.begin(), lower);
  std::string_view rest = value.substr(name_end);
  const std::optional<term_kind> field = field_of(name);
  if (typed.quoted_start || name.empty()) return {};
  // An unknown name followed by ':' is an error, as in foo:bar. Without the ':', as in hello, the
  // term is words.
  if (!field) return rest.starts_with(':') ? unknown_filter : bilingual_text{};
  if (!rest.empty() && std::string_view("<>=!:").find(rest.front()) == std::string_view::npos)
    return {};  // a word that starts like a filter: "newt", "cats"
  // Alone, only due and new are filters: "grade" is a word to look for.
  if (rest.empty() && *field != term_kind::due && *field != term_kind::queued) return {};
  out.kind = *field;
  switch (*field) {
    case term_kind::queued:
      return rest.empty() ? bilingual_text{} : takes_no_value;
    case term_kind::due: {
      if (rest.empty()) return {};
      // due alone keeps number 0, which means due today or earlier. due:7 reads 7, and anything
      // else after due, such as due=7 or due:x, is an error.
      const auto days = rest.starts_with(':') ? read_number(rest.substr(1)) : std::nullopt;
      if (!days) return needs_days;
      out.number = *days;
      return {};
    }
    case term_kind::category:
      // Alone, cat is already words. When cat is followed by a sign other than ':', or by ':' with
      // nothing after it, it needs a path.
      if (!rest.starts_with(':') || rest.size() == 1) return needs_path;
      out.in_categories = categories_under(rest.substr(1));
      return out.in_categories.empty() ? no_such_category : bilingual_text{};
    default: {
      // For ivl>30, the sign > is taken off rest, leaving 30 for read_number. With no sign, or no
      // number after it, the term is an error.
      const auto op = read_comparison(rest);
      const auto number = op ? read_number(rest) : std::nullopt;
      if (!number) return needs_number;
      out.op = *op;
      out.number = *number;
      return {};
    }
  }
}

bool compare(std::uint32_t value, comparison op, std::uint32_t number) {
  switch (op) {
    case comparison::less:
      return value < number;
    case comparison::less_equal:
      return value <= number;
    case comparison::equal:
      return value == number;
    case comparison::not_equal:
      return value != number;
    case comparison::greater_equal:
      return value >= number;
    case comparison::greater:
      return value > number;
  }
  return false;
}

// Filters first: they are cheaper than folding the texts.
bool before(const term& a, const term& b) {
  return a.kind != term_kind::words && b.kind == term_kind::words;
}

// A category beyond the table read when the query was parsed is never selected.
bool in_selection(const term& t, std::uint16_t category) {
  return category < t.in_categories.size() && t.in_categories[category];
}

}  // namespace

std::string error_text(const query_error& error, text_language language) {
  return "\"" + error.term + "\": " + in_language(error.reason, language);
}

// today_ is read once here, so a due filter counts from the day the query was parsed.
item_query::item_query(std::string_view typed) : today_(get_today()) {
  for (std::size_t at = 0; at < typed.size();) {
    if (is_space(typed[at])) {
      ++at;
      continue;
    }
    typed_term read;
    term t;
    const bilingual_text reason =
        read_term(typed, at, read) ? read_filter(read, t) : unclosed_quote;
    // The error keeps the term as typed, and clearing the terms leaves no partial query behind.
    if (reason) {
      error_ = {reason, read.raw};
      terms_.clear();
      return;
    }
    t.negated = read.negated;
    if (t.kind == term_kind::words) t.needle = folded(read.value);
    terms_.push_back(std::move(t));
  }
  std::stable_sort(terms_.begin(), terms_.end(), before);
}

item_query::item_query(item_query&&) noexcept = default;
item_query& item_query::operator=(item_query&&) noexcept = default;
item_query::~item_query() = default;

bool item_query::words_hold(const term& t, const text& q, const text& a) {
  // The answer is searched, and so folded, only when the question does not hold the needle.
  return text_holds(t.needle, q, question_) || text_holds(t.needle, a, answer_);
}

// kept caches one item's folded text. Its buffer only grows and is reused from item to item, and
// the view covers the length fold_for_search returns. When may_contain_folded rules the text out,
// nothing is folded.
bool item_query::text_holds(std::string_view needle, const text& source, folded_text& kept) {
  if (!may_contain_folded(source.view(), needle)) return false;
  if (!kept.ready) {
    if (kept.buffer.size() < source.size()) kept.buffer.resize(source.size());
    kept.folded = {kept.buffer.data(), fold_for_search(source.view(), kept.buffer.data())};
    kept.ready = true;
  }
  return kept.folded.find(needle) != std::string_view::npos;
}

template <typename Item>
bool item_query::all_hold(const Item& item) {
  if (!valid()) return false;
  // The cached folds belong to the previous item. Marking them unready makes the first word term
  // fold this item's texts.
  question_.ready = false;
  answer_.ready = false;
  for (const term& t : terms_) {
    bool holds = false;
    if (t.kind == term_kind::words) {
      holds = words_hold(t, item.q, item.a);
    } else if (t.kind == term_kind::category) {
      holds = in_selection(t, item.ctgr);
    } else if constexpr (std::is_same_v<Item, element>) {
      switch (t.kind) {
        case term_kind::due:
          // Widened to 32 bits so today plus the days cannot wrap: with today 500, due:7 holds for
          // tm_t_rpt up to 507.
          holds = item.tm_t_rpt <= std::uint32_t{today_} + t.number;
          break;
        case term_kind::interval:
          holds = compare(item.ivl, t.op, t.number);
          break;
        case term_kind::grade:
          holds = compare(item.gr, t.op, t.number);
          break;
        case term_kind::repetitions:
          holds = compare(item.rp, t.op, t.number);
          break;
        default:
          break;
      }
    } else {
      holds = t.kind == term_kind::queued;
    }
    // A term fails when it holds under negation, or misses without negation.
    if (holds == t.negated) return false;
  }
  return true;
}

bool item_query::matches(const element& e) { return all_hold(e); }

bool item_query::matches(const queue_entry& entry) { return all_hold(entry); }

}  // namespace mnemara
