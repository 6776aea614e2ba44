#include "import/html_markup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace mnemara {
namespace {

// Our own media tags are written with this byte in place of their "<" until
// the end, so that text which only looks like one (from "&lt;img&gt;") can
// be told apart and never names a file.
constexpr char own_tag = '\x01';

struct named_entity {
  std::string_view name;
  std::string_view text;
};

// The entities card editors write; any other stays as typed.
constexpr std::array<named_entity, 27> named_entities{{
    {"amp", "&"},         {"lt", "<"},         {"gt", ">"},         {"quot", "\""},
    {"apos", "'"},        {"nbsp", " "},       {"ndash", "\u2013"}, {"mdash", "\u2014"},
    {"hellip", "\u2026"}, {"lsquo", "\u2018"}, {"rsquo", "\u2019"}, {"ldquo", "\u201C"},
    {"rdquo", "\u201D"},  {"bdquo", "\u201E"}, {"laquo", "\u00AB"}, {"raquo", "\u00BB"},
    {"copy", "\u00A9"},   {"reg", "\u00AE"},   {"trade", "\u2122"}, {"deg", "\u00B0"},
    {"middot", "\u00B7"}, {"bull", "\u2022"},  {"times", "\u00D7"}, {"divide", "\u00F7"},
    {"euro", "\u20AC"},   {"shy", ""},         {"sect", "\u00A7"},
}};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != prefix[i]) return false;
  return true;
}

void append_utf8(std::string& out, std::uint32_t code) {
  // Not a character, or a control byte that could fake our own tags.
  const bool control = code < 0x20 && code != '\t' && code != '\n' && code != '\r';
  if (control || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// "&#65;", "&#x41;": the code point, none when malformed.
std::optional<std::uint32_t> numeric_entity(std::string_view body) {
  const bool hex = !body.empty() && (body[0] == 'x' || body[0] == 'X');
  if (hex) body.remove_prefix(1);
  if (body.empty() || body.size() > 8) return std::nullopt;
  std::uint32_t code = 0;
  for (const char c : body) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && lower(c) >= 'a' && lower(c) <= 'f') {
      digit = lower(c) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  return code;
}

// Entities decoded, control bytes dropped (they could fake our own tags).
std::string decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x20 && !is_space(c)) continue;
    const std::size_t end = c == '&' ? text.find(';', i) : std::string_view::npos;
    if (end == std::string_view::npos || end - i > 12) {
      out += c;
      continue;
    }
    const std::string_view body = text.substr(i + 1, end - i - 1);
    if (!body.empty() && body[0] == '#') {
      if (const auto code = numeric_entity(body.substr(1))) {
        append_utf8(out, *code);
        i = end;
        continue;
      }
    }
    const auto* named = std::find_if(named_entities.begin(), named_entities.end(),
                                     [&](const named_entity& e) { return e.name == body; });
    if (named == named_entities.end()) {
      out += c;
      continue;
    }
    out += named->text;
    i = end;
  }
  return out;
}

// One tag: its lower-case name, whether it closes, and its attributes' text.
struct html_tag {
  std::string name;
  bool closing = false;
  std::string_view attributes;
};

html_tag parse_tag(std::string_view inside) {
  html_tag tag;
  if (!inside.empty() && inside[0] == '/') {
    tag.closing = true;
    inside.remove_prefix(1);
  }
  std::size_t n = 0;
  while (n < inside.size() && !is_space(inside[n]) && inside[n] != '/') {
    tag.name += lower(inside[n]);
    ++n;
  }
  tag.attributes = inside.substr(n);
  return tag;
}

// The value of attribute `name` ("src"), entities decoded; none when absent.
std::optional<std::string> attribute(std::string_view attributes, std::string_view name) {
  std::size_t i = 0;
  while (i < attributes.size()) {
    while (i < attributes.size() && (is_space(attributes[i]) || attributes[i] == '/')) ++i;
    const std::size_t name_start = i;
    while (i < attributes.size() && !is_space(attributes[i]) && attributes[i] != '=') ++i;
    std::string key;
    for (std::size_t k = name_start; k < i; ++k) key += lower(attributes[k]);
    while (i < attributes.size() && is_space(attributes[i])) ++i;
    if (i >= attributes.size() || attributes[i] != '=') {
      if (key == name) return std::string();
      continue;
    }
    ++i;
    while (i < attributes.size() && is_space(attributes[i])) ++i;
    std::string_view value;
    if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
      const char quote = attributes[i++];
      const std::size_t end = std::min(attributes.find(quote, i), attributes.size());
      value = attributes.substr(i, end - i);
      i = end + 1;
    } else {
      const std::size_t start = i;
      while (i < attributes.size() && !is_space(attributes[i])) ++i;
      value = attributes.substr(start, i - start);
    }
    if (key == name) return decoded(value);
  }
  return std::nullopt;
}

// Where a tag that starts at `at` ends (its ">"), quotes in attributes
// respected; npos when it never does.
std::size_t tag_end(std::string_view html, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

class converter {
 public:
  explicit converter(const media_resolver& resolve) : resolve_(resolve) {}

  std::string run(std::string_view html) {
    std::size_t i = 0;
    while (i < html.size()) {
      const std::size_t lt = html.find('<', i);
      text(html.substr(i, lt == std::string_view::npos ? lt : lt - i));
      if (lt == std::string_view::npos) break;
      i = markup(html, lt);
    }
    return finished();
  }

 private:
  // The position after the markup starting at `at`.
  std::size_t markup(std::string_view html, std::size_t at) {
    const std::string_view rest = html.substr(at);
    if (rest.starts_with("<!--")) {
      const std::size_t end = html.find("-->", at + 4);
      return end == std::string_view::npos ? html.size() : end + 3;
    }
    const char next = rest.size() > 1 ? rest[1] : '\0';
    const std::size_t end = tag_end(html, at);
    if (!(is_letter(next) || next == '/' || next == '!' || next == '?') ||
        end == std::string_view::npos) {
      text("<");  // not a tag: a "<" of the text
      return at + 1;
    }
    const html_tag tag = parse_tag(html.substr(at + 1, end - at - 1));
    if (!tag.closing && (tag.name == "script" || tag.name == "style")) {
      std::size_t close = end;
      while ((close = html.find('<', close)) != std::string_view::npos) {
        if (starts_with_nocase(html.substr(close), "</" + tag.name)) break;
        ++close;
      }
      if (close == std::string_view::npos) return html.size();
      const std::size_t after = tag_end(html, close);
      return after == std::string_view::npos ? html.size() : after + 1;
    }
    element(tag);
    return end + 1;
  }

  void element(const html_tag& tag) {
    const std::string& name = tag.name;
    if (name == "b" || name == "i" || name == "u" || name == "s") {
      emit(std::string(tag.closing ? "</" : "<") + name + ">");
    } else if (name == "br") {
      line_break();
    } else if (name == "div" || name == "p") {
      block_boundary();
    } else if (name == "img" && !tag.closing) {
      if (const auto src = attribute(tag.attributes, "src")) media(*src, media_kind::image);
    }
  }

  void text(std::string_view raw) {
    if (raw.empty()) return;
    const std::string plain = decoded(raw);
    std::size_t i = 0;
    while (i < plain.size()) {
      const std::size_t sound = plain.find("[sound:", i);
      const std::size_t close =
          sound == std::string::npos ? std::string::npos : plain.find(']', sound);
      if (close == std::string::npos) {
        words(std::string_view(plain).substr(i));
        return;
      }
      words(std::string_view(plain).substr(i, sound - i));
      media(plain.substr(sound + 7, close - sound - 7), media_kind::sound);
      i = close + 1;
    }
  }

  // Runs of white space are one space, as a browser shows them.
  void words(std::string_view plain) {
    for (const char c : plain) {
      if (is_space(c))
        space_ = true;
      else
        emit(std::string(1, c));
    }
  }

  void media(const std::string& name, media_kind kind) {
    const std::optional<std::string> path = resolve_(name, kind);
    if (!path) return;
    const char* tag = kind == media_kind::image ? "img>" : "snd>";
    emit(own_tag + std::string(tag) + *path + own_tag + "/" + tag);
  }

  void line_break() {
    pending_break_ = pending_break_ && !out_.empty();
    if (pending_break_) out_ += '\n';
    pending_break_ = false;
    space_ = false;
    out_ += '\n';
  }

  void block_boundary() {
    if (!out_.empty() && out_.back() != '\n') pending_break_ = true;
    space_ = false;
  }

  void emit(const std::string& piece) {
    if (pending_break_) {
      out_ += '\n';
      pending_break_ = false;
      space_ = false;
    }
    if (space_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
    space_ = false;
    out_ += piece;
  }

  std::string finished() {
    // No spaces at the ends of lines, no empty lines at the ends.
    std::string text;
    text.reserve(out_.size());
    for (const char c : out_) {
      if (c == '\n')
        while (!text.empty() && text.back() == ' ') text.pop_back();
      text += c;
    }
    const std::size_t first = text.find_first_not_of("\n ");
    if (first == std::string::npos) return {};
    text = text.substr(first, text.find_last_not_of("\n ") - first + 1);
    return with_own_tags(std::move(text));
  }

  // Text that spells one of our media tags is broken up, so that only the
  // tags written here name files; then ours get their "<".
  static std::string with_own_tags(std::string text) {
    for (const std::string_view fake : {"<img>", "</img>", "<snd>", "</snd>"}) {
      for (std::size_t at; (at = text.find(fake)) != std::string::npos;) text.insert(at + 1, " ");
    }
    std::replace(text.begin(), text.end(), own_tag, '<');
    return text;
  }

  const media_resolver& resolve_;
  std::string out_;
  bool space_ = false;
  bool pending_break_ = false;
};

}  // namespace

std::string markup_from_html(std::string_view html, const media_resolver& resolve) {
  return converter(resolve).run(html);
}

}  // namespace mnemara
