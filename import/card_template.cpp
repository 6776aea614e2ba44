/*
 * Renders one side of a card from a template. render_template scans the source for {{...}} tags:
 * "#" and "^" open a section shown when the named field is non-empty or empty, "/" closes one by
 * name, and any other tag is replaced by a field's value after its filters run. Output is held to
 * rendered_limit bytes and filter reading to work_limit; once either is passed the result is
 * marked cut and nothing more is added. Cloze deletions are parsed by cloze_of with a stack of
 * open frames, and is_empty_field also decides section visibility through the renderer's per-field
 * cache.
 */
#include "import/card_template.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>

namespace mnemara {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Case-insensitive search from `from`, which must not exceed text.size(); returns npos when
// absent.
std::size_t find_no_case(std::string_view text, std::string_view what, std::size_t from = 0) {
  const auto found =
      std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), what.begin(),
                  what.end(), [](char a, char b) { return lower(a) == lower(b); });
  return found == text.end() ? std::string_view::npos
                             : static_cast<std::size_t>(found - text.begin());
}

// Drops every "<...>" run and keeps the rest, e.g. "a<b>c" gives "ac"; when open is npos, open -
// at is huge, so substr takes the remaining text.
std::string without_tags(std::string_view html) {
  std::string text;
  for (std::size_t at = 0; at < html.size();) {
    const std::size_t open = html.find('<', at);
    text.append(html.substr(at, open - at));
    if (open == std::string_view::npos) break;
    const std::size_t close = html.find('>', open);
    if (close == std::string_view::npos) {
      text.append(html.substr(open));  // a lone "<" is text
      break;
    }
    at = close + 1;
  }
  return text;
}

// ---- cloze deletions: {{c1::text}}, {{c1::text::hint}}, {{c1,2::text}}, nested

struct cloze_frame {
  std::string opener;  // as written, for one never closed
  bool own = false;    // numbers the card's
  std::string text;
  std::string hint;
  bool in_hint = false;
  // Text goes to the hint once the frame's first "::" after its opener has been met.
  std::string& buffer() { return in_hint ? hint : text; }
};

constexpr std::size_t deepest_cloze = 16;
// Bounds the bytes filters may read, in total over one render, at 64 times the output limit.
constexpr std::size_t work_limit = 64 * rendered_limit;

struct cloze_result {
  std::string html;
  std::vector<std::string> answers;  // the card's own deletions' texts
  bool found = false;
};

// The length of a cloze opener at `at` ("{{c12::", "{{c1,3::"), 0 for none;
// `own` says whether it names `number`.
std::size_t cloze_opener(std::string_view text, std::size_t at, int number, bool& own) {
  // For "{{c1,3::" this returns 8 and sets own when number is 1 or 3; each number's digits stop
  // accumulating past 1,000,000, so int never overflows.
  if (text.compare(at, 3, "{{c") != 0 && text.compare(at, 3, "{{C") != 0) return 0;
  std::size_t i = at + 3;
  own = false;
  for (;;) {
    int value = 0;
    const std::size_t digits = i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
      if (value < 1'000'000) value = value * 10 + (text[i] - '0');  // none is this high
    if (i == digits) return 0;
    own = own || value == number;
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    return text.compare(i, 2, "::") == 0 ? i + 2 - at : 0;
  }
}

// Example for number 1: "{{c1::Paris::city}} is" gives "[city] is" on the front and "Paris is" on
// the back, with answers ["Paris"]. Frames of other numbers give their text on both sides, which
// lands in the enclosing frame or the html.
cloze_result cloze_of(std::string_view text, int number, card_side side) {
  cloze_result result;
  std::vector<cloze_frame> open;
  const auto out = [&]() -> std::string& {
    return open.empty() ? result.html : open.back().buffer();
  };
  const auto close = [&]() {
    cloze_frame frame = std::move(open.back());
    open.pop_back();
    if (frame.own) {
      result.found = true;
      result.answers.push_back(frame.text);
    }
    if (frame.own && side == card_side::front)
      out() += frame.hint.empty() ? "[...]" : "[" + frame.hint + "]";
    else
      out() += frame.text;
  };
  for (std::size_t at = 0; at < text.size();) {
    bool own = false;
    std::size_t opener = 0;
    // Deeper ones are text: closing copies each level's text into the next.
    if (open.size() < deepest_cloze && (opener = cloze_opener(text, at, number, own))) {
      open.push_back({std::string(text.substr(at, opener)), own, {}, {}, false});
      at += opener;
    } else if (!open.empty() && !open.back().in_hint && text.compare(at, 2, "::") == 0) {
      open.back().in_hint = true;
      at += 2;
    } else if (!open.empty() && text.compare(at, 2, "}}") == 0) {
      close();
      at += 2;
    } else {
      // Starting the search at at + 1 always advances at least one byte, so a lone "{" or ":"
      // cannot stall the loop.
      const std::size_t next = text.find_first_of("{:}", at + 1);
      out().append(text.substr(at, next - at));
      at = next == std::string_view::npos ? text.size() : next;
    }
  }
  // Never closed: its text as written.
  while (!open.empty()) {
    cloze_frame frame = std::move(open.back());
    open.pop_back();
    // Innermost first, each unclosed frame is written back into its parent, so nothing of the
    // input is lost.
    out() += frame.opener + frame.text + (frame.in_hint ? "::" + frame.hint : "");
  }
  return result;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// ---- the template

class template_renderer {
 public:
  explicit template_renderer(const template_input& input) : input_(input) {}

  rendered_side render(std::string_view source) {
    for (std::size_t at = 0; at < source.size() && !result_.cut;) {
      const std::size_t open = source.find("{{", at);
      // The closing "}}" is looked for only after the opening pair, so "{{}}" is an empty tag.
      const std::size_t close = open == std::string_view::npos ? open : source.find("}}", open + 2);
      if (close == std::string_view::npos) {
        emit(source.substr(at));  // an unclosed "{{" is text
        break;
      }
      emit(source.substr(at, open - at));
      tag(trimmed(source.substr(open + 2, close - open - 2)));
      at = close + 2;
    }
    return std::move(result_);
  }

 private:
  struct section {
    std::string name;
    bool shown;
  };

  // The tag's first character picks the kind; for sections the rest, trimmed, is the field name,
  // while a plain tag goes to replace whole.
  void tag(std::string_view tag) {
    if (tag.empty()) return;
    const std::string_view name = trimmed(tag.substr(1));
    switch (tag.front()) {
      case '#':
        return open_section(name, !is_empty(name));
      case '^':
        return open_section(name, is_empty(name));
      case '/':
        return close_section(name);
      default:
        return replace(tag);
    }
  }

  // hidden_ counts open sections that are not shown; while it is above zero, emit and replace do
  // nothing, so a shown section inside a hidden one stays hidden.
  void open_section(std::string_view name, bool shown) {
    sections_.push_back({std::string(name), shown});
    ++open_[sections_.back().name];
    if (!shown) ++hidden_;
  }

  // Closes the innermost section of that name with every one inside it.
  void close_section(std::string_view name) {
    // A close whose name has no open section is ignored; count above zero guarantees sections_
    // holds a matching entry, so the pop loop ends.
    const auto count = open_.find(std::string(name));
    if (count == open_.end() || count->second == 0) return;
    for (;;) {
      section last = std::move(sections_.back());
      sections_.pop_back();
      --open_[last.name];
      if (!last.shown) --hidden_;
      if (last.name == name) return;
    }
  }

  void replace(std::string_view tag) {
    if (hidden_ > 0) return;
    std::vector<std::string_view> filters;
    // "text:cloze:Body" gives filters ["text", "cloze"] and name "Body"; the loop below applies
    // them right to left, cloze first.
    for (std::size_t colon; (colon = tag.find(':')) != std::string_view::npos;) {
      filters.push_back(trimmed(tag.substr(0, colon)));
      tag.remove_prefix(colon + 1);
    }
    const std::string_view name = trimmed(tag);
    if (name == "FrontSide") {
      if (input_.side == card_side::back) emit(input_.front);
      return;
    }
    const std::string_view value = field(name);
    const bool cloze = std::find(filters.begin(), filters.end(), "cloze") != filters.end();
    if (std::find(filters.begin(), filters.end(), "type") != filters.end()) {
      // The type filter shows nothing on the front; on the back it shows the field, or with cloze
      // only the card's own deletions joined by ", ".
      if (input_.side == card_side::front || !afford(value.size())) return;
      emit(cloze ? joined(cloze_of(value, input_.cloze, card_side::back).answers, ", ")
                 : std::string(value));
      return;
    }
    std::string text(value);
    bool gave = !is_empty(name);
    for (auto filter = filters.rbegin(); filter != filters.rend(); ++filter) {
      // Each filter is charged for the text it reads; once the budget is spent the tag emits
      // nothing.
      if (!afford(text.size())) return;
      if (*filter == "cloze") {
        cloze_result deletions = cloze_of(text, input_.cloze, input_.side);
        text = std::move(deletions.html);
        gave = deletions.found;
      } else if (*filter == "text") {
        text = without_tags(text);
      }
    }
    // A cloze card is there for its own number only.
    if (input_.cloze == 0 || cloze) result_.filled = result_.filled || gave;
    emit(text);
  }

  std::size_t field_index(std::string_view name) const {
    const auto found = std::find(input_.names.begin(), input_.names.end(), name);
    // Yields names.size() for an unknown name, which field and is_empty treat as an empty field
    // when fields is no longer than names.
    return static_cast<std::size_t>(found - input_.names.begin());
  }

  std::string_view field(std::string_view name) const {
    const std::size_t index = field_index(name);
    return index < input_.fields.size() ? std::string_view(input_.fields[index])
                                        : std::string_view();
  }

  // Worked out once a field: a template may ask many times.
  bool is_empty(std::string_view name) {
    const std::size_t index = field_index(name);
    if (index >= input_.fields.size()) return true;
    // The cache grows lazily to the field count; a disengaged optional means not yet worked out.
    if (empty_.size() < input_.fields.size()) empty_.resize(input_.fields.size());
    if (!empty_[index]) empty_[index] = is_empty_field(input_.fields[index]);
    return *empty_[index];
  }

  // Filters read their input whole, and one may give nothing back (text:
  // of a field of tags): their reading is bounded as the output is.
  bool afford(std::size_t bytes) {
    work_ += bytes;
    if (work_ > work_limit) result_.cut = true;
    return !result_.cut;
  }

  void emit(std::string_view text) {
    if (hidden_ > 0 || result_.cut) return;
    // html never exceeds rendered_limit because every append is clipped here, so room cannot wrap
    // below zero.
    const std::size_t room = rendered_limit - result_.html.size();
    if (text.size() > room) {
      text = text.substr(0, room);
      result_.cut = true;
    }
    result_.html.append(text);
  }

  const template_input& input_;
  rendered_side result_;
  std::vector<section> sections_;
  std::unordered_map<std::string, std::size_t> open_;  // sections open by name
  std::size_t hidden_ = 0;                             // open sections not shown
  std::vector<std::optional<bool>> empty_;             // by field
  std::size_t work_ = 0;
};

}  // namespace

rendered_side render_template(std::string_view source, const template_input& input) {
  return template_renderer(input).render(source);
}

// Example: front "Q", back "Q<hr id=answer>A" gives "A". When the trimmed back does not start with
// the trimmed front, back is returned untouched.
std::string_view answer_part(std::string_view back, std::string_view front) {
  front = trimmed(front);
  const std::string_view rest = trimmed(back);
  if (front.empty() || !rest.starts_with(front)) return back;
  // The copy of the front, and the rule that sets the answer off from it.
  std::string_view answer = trimmed(rest.substr(front.size()));
  // Matches only when the answer begins with "<hr" in any case; without a later ">" the answer
  // keeps the tag.
  if (find_no_case(answer.substr(0, 3), "<hr") == 0) {
    const std::size_t end = answer.find('>');
    if (end != std::string_view::npos) answer = answer.substr(end + 1);
  }
  return answer;
}

bool is_empty_field(std::string_view html) {
  // An image anywhere makes the field non-empty, checked before the tags are stripped.
  if (find_no_case(html, "<img") != std::string_view::npos) return false;
  const std::string text = without_tags(html);
  const std::string_view rest(text);
  // Whitespace and "&nbsp;" entities count as empty, so "<p>&nbsp; </p>" is empty and any other
  // character is not.
  for (std::size_t at = 0; at < rest.size(); ++at) {
    if (rest.compare(at, 6, "&nbsp;") == 0)
      at += 5;
    else if (!std::isspace(static_cast<unsigned char>(rest[at])))
      return false;
  }
  return true;
}

}  // namespace mnemara
