/*
 * Turns a text into raised or lowered characters by looking each one up in a table. When any
 * character lacks a form, it falls back to a mark followed by the plain text.
 */
#include "import/raised_text.h"

#include <algorithm>
#include <array>
#include <optional>

namespace mnemara {
namespace {

// A plain character paired with the UTF-8 text that replaces it.
struct raised_form {
  char plain;
  std::string_view form;
};

constexpr std::array<raised_form, 17> superscripts{{
    {'0', "\u2070"},
    {'1', "\u00B9"},
    {'2', "\u00B2"},
    {'3', "\u00B3"},
    {'4', "\u2074"},
    {'5', "\u2075"},
    {'6', "\u2076"},
    {'7', "\u2077"},
    {'8', "\u2078"},
    {'9', "\u2079"},
    {'+', "\u207A"},
    {'-', "\u207B"},
    {'=', "\u207C"},
    {'(', "\u207D"},
    {')', "\u207E"},
    {'n', "\u207F"},
    {'i', "\u2071"},
}};

constexpr std::array<raised_form, 28> subscripts{{
    {'0', "\u2080"}, {'1', "\u2081"}, {'2', "\u2082"}, {'3', "\u2083"}, {'4', "\u2084"},
    {'5', "\u2085"}, {'6', "\u2086"}, {'7', "\u2087"}, {'8', "\u2088"}, {'9', "\u2089"},
    {'+', "\u208A"}, {'-', "\u208B"}, {'=', "\u208C"}, {'(', "\u208D"}, {')', "\u208E"},
    {'a', "\u2090"}, {'e', "\u2091"}, {'o', "\u2092"}, {'x', "\u2093"}, {'h', "\u2095"},
    {'k', "\u2096"}, {'l', "\u2097"}, {'m', "\u2098"}, {'n', "\u2099"}, {'p', "\u209A"},
    {'s', "\u209B"}, {'t', "\u209C"}, {'j', "\u2C7C"},
}};

// All or nothing: one character without a form gives none, so forms and plain characters are never
// mixed. For example, superscript("x+1") finds no 'x' and becomes "^(x+1)", while subscript("x+1")
// finds all three.
template <std::size_t n>
std::optional<std::string> in_forms(std::string_view text,
                                    const std::array<raised_form, n>& forms) {
  std::string out;
  for (const char c : text) {
    const auto* found = std::find_if(forms.begin(), forms.end(),
                                     [c](const raised_form& f) { return f.plain == c; });
    if (found == forms.end()) return std::nullopt;
    out += found->form;
  }
  return out;
}

// "^2", "^(x+1)": brackets keep a longer text from reading as one character.
std::string marked(char mark, std::string_view text) {
  // One character goes bare: subscript("y") has no form for 'y' and gives "_y".
  if (text.size() == 1) return std::string(1, mark) + std::string(text);
  return std::string(1, mark) + "(" + std::string(text) + ")";
}

template <std::size_t n>
std::string raised(std::string_view text, const std::array<raised_form, n>& forms, char mark) {
  if (text.empty()) return {};
  // value_or takes the marked form only when in_forms met a character without a form.
  return in_forms(text, forms).value_or(marked(mark, text));
}

}  // namespace

std::string superscript(std::string_view text) { return raised(text, superscripts, '^'); }

std::string subscript(std::string_view text) { return raised(text, subscripts, '_'); }

}  // namespace mnemara
