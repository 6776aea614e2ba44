#include "import/html_markup.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>
#include <utility>
#include <vector>

#include "import/raised_text.h"

namespace mnemara {
namespace {

// Our own media tags are written with this byte in place of their "<" until
// the end, so that text which only looks like one (from "&lt;img&gt;") can
// be told apart and never names a file.
constexpr char own_tag = '\x01';

constexpr std::string_view no_break_space = "\u00A0";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Control bytes could fake our own tags; a browser shows none of them.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 && !is_space(c); }

// A field's parse tree: gumbo allocates each node and buffer on its own,
// so they come from one arena instead, freed whole (a large import parses
// tens of thousands of fields).
class parsed_html {
 public:
  explicit parsed_html(std::string_view html) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = [](void* arena, std::size_t size) {
      return static_cast<std::pmr::monotonic_buffer_resource*>(arena)->allocate(
          size, alignof(std::max_align_t));
    };
    options.deallocator = [](void*, void*) {};
    options.userdata = &arena_;
    // Parsed as a whole document (what would go to its head is hidden
    // anyway): gumbo's fragment mode reads memory it never set around
    // tables. Nobody reads the parse errors.
    options.max_errors = 0;
    output_ = gumbo_parse_with_options(&options, html.data(), html.size());
  }
  parsed_html(const parsed_html&) = delete;
  parsed_html& operator=(const parsed_html&) = delete;

  const GumboNode& root() const { return *output_->root; }

 private:
  std::array<std::byte, 16384> first_block_;
  std::pmr::monotonic_buffer_resource arena_{first_block_.data(), first_block_.size()};
  GumboOutput* output_ = nullptr;
};

bool is_block(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_UL:
      return true;
    default:
      return false;
  }
}

// Content nobody sees on the card.
bool is_hidden(GumboTag tag) {
  return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_TITLE ||
         tag == GUMBO_TAG_NOSCRIPT || tag == GUMBO_TAG_TEMPLATE || tag == GUMBO_TAG_HEAD;
}

struct markup_pair {
  std::string_view open;
  std::string_view close;
};

constexpr markup_pair bold{"<b>", "</b>"};
constexpr markup_pair italic{"<i>", "</i>"};
constexpr markup_pair underline{"<u>", "</u>"};
constexpr markup_pair strike{"<s>", "</s>"};

// The tags of our markup an element stands for, none when it has none.
const markup_pair* markup_tag(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_B:
    case GUMBO_TAG_STRONG:
      return &bold;
    case GUMBO_TAG_I:
    case GUMBO_TAG_EM:
      return &italic;
    case GUMBO_TAG_U:
    case GUMBO_TAG_INS:
      return &underline;
    case GUMBO_TAG_S:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_DEL:
      return &strike;
    default:
      return nullptr;
  }
}

const GumboVector& children(const GumboNode& node) { return node.v.element.children; }

const GumboNode& child(const GumboVector& nodes, unsigned i) {
  return *static_cast<const GumboNode*>(nodes.data[i]);
}

// The text of an element and everything in it, white space as one space.
void append_plain_text(const GumboNode& node, std::string& out) {
  if (node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_CDATA ||
      node.type == GUMBO_NODE_WHITESPACE) {
    for (const char* c = node.v.text.text; *c; ++c) {
      if (is_control(*c)) continue;
      if (!is_space(*c))
        out += *c;
      else if (!out.empty() && out.back() != ' ')
        out += ' ';
    }
  } else if (node.type == GUMBO_NODE_ELEMENT && !is_hidden(node.v.element.tag)) {
    for (unsigned i = 0; i < children(node).length; ++i)
      append_plain_text(child(children(node), i), out);
  }
}

std::string without_control_bytes(std::string_view html) {
  std::string kept(html);
  std::erase_if(kept, is_control);
  return kept;
}

std::string trimmed_plain_text(const GumboNode& node) {
  std::string text;
  append_plain_text(node, text);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class converter {
 public:
  explicit converter(const media_resolver& resolve) : resolve_(resolve) {}

  std::string run(std::string_view html) {
    const std::string input = without_control_bytes(html);
    if (input.find_first_of("<&") == std::string::npos) {
      text(input);  // nothing for the parser: no tag, no entity
    } else {
      const parsed_html parsed(input);
      node(parsed.root());
    }
    return finished();
  }

 private:
  // A list being walked: its items' next number, none for bullets.
  struct open_list {
    bool numbered = false;
    int next = 1;
  };

  void node(const GumboNode& n) {
    switch (n.type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        text(n.v.text.text);
        break;
      case GUMBO_NODE_ELEMENT:
        element(n);
        break;
      default:  // comments, templates
        break;
    }
  }

  void element(const GumboNode& n) {
    const GumboTag tag = n.v.element.tag;
    if (is_hidden(tag)) return;
    if (tag == GUMBO_TAG_BR) return line_break();
    if (tag == GUMBO_TAG_IMG) return image(n);
    if (tag == GUMBO_TAG_SUP) return emit(superscript(trimmed_plain_text(n)));
    if (tag == GUMBO_TAG_SUB) return emit(subscript(trimmed_plain_text(n)));
    const bool block = is_block(tag);
    if (block) block_boundary();
    if (tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL) lists_.push_back({tag == GUMBO_TAG_OL});
    if (tag == GUMBO_TAG_LI) list_item_mark();
    if (tag == GUMBO_TAG_TR) cells_.push_back(0);
    if ((tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) && !cells_.empty() && cells_.back()++ > 0)
      cell_separator();
    if (tag == GUMBO_TAG_PRE) ++preformatted_;
    const markup_pair* markup = markup_tag(tag);
    if (markup) emit(markup->open);
    for (unsigned i = 0; i < children(n).length; ++i) node(child(children(n), i));
    if (markup) emit(markup->close);
    if (tag == GUMBO_TAG_PRE) --preformatted_;
    if (tag == GUMBO_TAG_TR) cells_.pop_back();
    if (tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL) lists_.pop_back();
    if (block) block_boundary();
  }

  void list_item_mark() {
    if (lists_.empty()) return emit("\u2022 ");
    open_list& list = lists_.back();
    const std::string indent(2 * (lists_.size() - 1), ' ');
    emit(indent + (list.numbered ? std::to_string(list.next++) + ". " : "\u2022 "));
  }

  void cell_separator() {
    space_ = false;
    if (!out_.empty() && out_.back() == ' ') out_.pop_back();
    emit(" | ");
  }

  void image(const GumboNode& n) {
    if (const GumboAttribute* src = gumbo_get_attribute(&n.v.element.attributes, "src"))
      media(src->value, media_kind::image);
  }

  void text(std::string_view plain) {
    std::size_t i = 0;
    while (i < plain.size()) {
      const std::size_t sound = plain.find("[sound:", i);
      const std::size_t close =
          sound == std::string::npos ? std::string::npos : plain.find(']', sound);
      if (close == std::string::npos) {
        words(plain.substr(i));
        return;
      }
      words(plain.substr(i, sound - i));
      media(std::string(plain.substr(sound + 7, close - sound - 7)), media_kind::sound);
      i = close + 1;
    }
  }

  // Runs of white space are one space, as a browser shows them; inside
  // <pre> they stay as typed.
  void words(std::string_view plain) {
    std::size_t run = 0;  // where the current word began
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const char c = plain[i];
      const bool no_break = plain.substr(i).starts_with(no_break_space);
      const bool line_end = preformatted_ > 0 && c == '\n';
      const bool space = no_break || (preformatted_ == 0 && is_space(c));
      // A control byte (from "&#1;") is dropped.
      if (!space && !line_end && !is_control(c)) continue;
      emit(plain.substr(run, i - run));
      if (line_end) line_break();
      // Editors write a no-break space for any space; our texts keep plain ones.
      if (space) space_ = true;
      if (no_break) i += no_break_space.size() - 1;
      run = i + 1;
    }
    emit(plain.substr(run));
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

  void emit(std::string_view piece) {
    if (piece.empty()) return;
    if (pending_break_) {
      out_ += '\n';
      pending_break_ = false;
      space_ = false;
    }
    if (space_ && !out_.empty() && out_.back() != '\n' && out_.back() != ' ') out_ += ' ';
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
  int preformatted_ = 0;
  std::vector<open_list> lists_;
  std::vector<int> cells_;  // per open table row, the cells seen
};

}  // namespace

std::string markup_from_html(std::string_view html, const media_resolver& resolve) {
  return converter(resolve).run(html);
}

}  // namespace mnemara
