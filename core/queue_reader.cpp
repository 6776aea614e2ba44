// Reading queue.txt, the queue in a file the user may edit with any editor.
//
// Layout: UTF-8 text, optionally starting with the byte-order mark EF BB BF.
// A line feed (0A) ends a line. Carriage returns (0D) and zero bytes are
// dropped wherever they stand. A line longer than max_text_bytes bytes is
// read as several lines. Only a line's first column is meaningful:
//
//   <category name="NAME">   opens a block: NAME up to the next '"', or
//                            written without quotes, up to the next '>'
//   </category>              closes the innermost block
//   <q>QUESTION</q>          a question; "</q>" may come on a later line
//   <a>ANSWER</a>            its answer, on a line of its own after the
//                            question; "</a>" may come on a later line
//
// Every other line is a comment, unless a question or an answer is open: then
// it belongs to the text, and the line feeds between the lines are kept. A
// text holds at most max_text_bytes bytes. While an answer is awaited,
// every line not starting with "<a>" is skipped, block tags included. An item
// belongs to the category of the innermost block, found or created by name
// under the enclosing block's (category_stack), or outside every block to the
// reader's default category. An item unfinished at the end of the file is
// dropped.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "core/category_stack.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/error_log.h"
#include "core/files.h"
#include "core/queue.h"

namespace mnemara {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::size_t category_tag_length = 15;  // "<category name="

bool read_whole_file(const std::string& path, std::string& bytes) {
  std::FILE* file = fopen_utf8(path, "rb");
  if (!file) return false;
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  std::fclose(file);
  return true;
}

// Dropped before the lines are split, so that no text can end up holding its
// own end tag: a zero byte that cut its line (as it would a C string) would
// also cut the line feed, and "</\0a>" would join "</" and "a>" into "</a>";
// the same goes for a carriage return left out of a text. Carriage returns
// before line feeds are what editors write; others and zero bytes are noise.
void drop_carriage_returns_and_zero_bytes(std::string& bytes) {
  // Most files hold neither: two scans beat a rewrite of every byte.
  if (!std::memchr(bytes.data(), '\r', bytes.size()) &&
      !std::memchr(bytes.data(), '\0', bytes.size()))
    return;
  std::erase_if(bytes, [](char c) { return c == '\r' || c == '\0'; });
}

// Splits the bytes into lines of at most max_text_bytes bytes, each with
// its line feed when it has one.
class line_splitter {
 public:
  explicit line_splitter(std::string_view bytes) : rest_(bytes) {}

  bool next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t feed = rest_.substr(0, max_text_bytes).find('\n');
    std::size_t n =
        feed == std::string_view::npos ? std::min(rest_.size(), max_text_bytes) : feed + 1;
    if (feed == std::string_view::npos && n < rest_.size()) n = keep_end_tag_whole(n);
    line = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return true;
  }

 private:
  // A cut inside "</q>" or "</a>" would hide the end of a long text and
  // merge it with the items after it; such a cut moves before the tag.
  std::size_t keep_end_tag_whole(std::size_t cut) const {
    for (std::size_t k = 1; k <= 3; ++k) {
      const std::string_view around = rest_.substr(cut - k, 4);
      if (around == "</q>" || around == "</a>") return cut - k;
    }
    return cut;
  }

  std::string_view rest_;
};

std::string_view block_name(std::string_view line) {
  std::string_view name = line.substr(category_tag_length);
  if (!name.empty() && name.front() == '"') name.remove_prefix(1);
  std::size_t end = name.find('"');
  if (end == std::string_view::npos) end = name.find('>');
  return name.substr(0, end);  // the category finder cuts it at a line feed
}

// A complete item; its texts point into the file's bytes.
struct read_item {
  std::string_view q;
  std::string_view a;
  std::uint16_t ctgr;
};
using item_list = std::vector<read_item>;

// The state machine over the lines of one file. The lines are consecutive
// views of one buffer, so a text that spans lines (the lines joined with
// their line feeds) is the run of bytes from its opening tag to its end tag.
class queue_parser {
 public:
  explicit queue_parser(std::uint16_t default_category) : default_category_(default_category) {}

  void feed(std::string_view line) {
    switch (state_) {
      case state::between_items:
        between_items(line);
        break;
      case state::in_question:
        if (find_end(line, "</q>", question_)) state_ = state::expecting_answer;
        break;
      case state::expecting_answer:
        if (!line.starts_with("<a>")) break;
        text_begin_ = line.data() + 3;
        state_ = state::in_answer;
        [[fallthrough]];
      case state::in_answer:
        if (find_end(line, "</a>", answer_)) complete_item();
        break;
    }
  }

  // The complete items, in file order.
  item_list take_items() { return std::move(items_); }

 private:
  enum class state { between_items, in_question, expecting_answer, in_answer };

  void between_items(std::string_view line) {
    if (line.starts_with("</category>")) {
      if (!blocks_.close()) error_log("WARNING: excessive </category> tag detected.\n");
    } else if (line.starts_with("<category name=")) {
      blocks_.open(categories_.find_or_add(block_name(line), blocks_.parent_for_new_block()));
    } else if (line.starts_with("<q>")) {
      text_begin_ = line.data() + 3;
      state_ = find_end(line, "</q>", question_) ? state::expecting_answer : state::in_question;
    }
  }

  // Looks for the end tag of the open text in line, after the text's start;
  // true, with the text cut to max_text_bytes bytes, when it is there.
  bool find_end(std::string_view line, std::string_view end_tag, std::string_view& text) const {
    const auto from = static_cast<std::size_t>(std::max(text_begin_, line.data()) - line.data());
    const std::size_t end = line.find(end_tag, from);
    if (end == std::string_view::npos) return false;
    const auto length = static_cast<std::size_t>(line.data() + end - text_begin_);
    text = std::string_view(text_begin_, std::min(length, max_text_bytes));
    return true;
  }

  void complete_item() {
    const int current = blocks_.current();
    items_.push_back({question_, answer_,
                      current < 0 ? default_category_ : static_cast<std::uint16_t>(current)});
    state_ = state::between_items;
  }

  std::uint16_t default_category_;
  state state_ = state::between_items;
  category_stack blocks_;
  category_finder categories_;
  const char* text_begin_ = nullptr;  // first byte of the open text
  std::string_view question_;
  std::string_view answer_;
  item_list items_;
};

using item_key = std::tuple<std::uint16_t, std::string_view, std::string_view>;

item_key key_of(const read_item& item) { return {item.ctgr, item.q, item.a}; }

template <typename Record>
item_key key_of(const Record& record) {
  return {record.ctgr, record.q.view(), record.a.view()};
}

// Drops the items equal (category and both texts) to a queued entry, a taken
// one, an element or an earlier item, keeping the file order. Sorted once
// and looked up, so a large file against a large database stays fast.
void drop_known_items(item_list& items) {
  if (items.empty()) return;
  std::vector<std::uint32_t> order(items.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    return key_of(items[x]) < key_of(items[y]);
  });
  std::vector<bool> known(items.size());
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (key_of(items[order[k]]) == key_of(items[order[k - 1]])) known[order[k]] = true;
  }
  // The first of equal items stands for the rest, which are dropped already.
  auto drop_equal = [&](const auto& record) {
    const item_key wanted = key_of(record);
    const auto found = std::lower_bound(
        order.begin(), order.end(), wanted,
        [&](std::uint32_t x, const item_key& key) { return key_of(items[x]) < key; });
    if (found != order.end() && key_of(items[*found]) == wanted) known[*found] = true;
  };
  for (const queue_entry* e = db.queue_list; e; e = e->next) drop_equal(*e);
  for (const queue_entry* e = db.taken_list; e; e = e->next) drop_equal(*e);
  for (const element* e = db.element_list; e; e = e->next) drop_equal(*e);

  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!known[i]) items[kept++] = items[i];
  }
  items.resize(kept);
}

int append_to_queue(const item_list& items) {
  queue_entry** tail = &db.queue_list;
  while (*tail) tail = &(*tail)->next;
  for (const read_item& item : items) {
    auto* entry = new queue_entry{};
    entry->q = item.q;
    entry->a = item.a;
    entry->ctgr = item.ctgr;
    *tail = entry;
    tail = &entry->next;
    ++db.queue_count;
  }
  return static_cast<int>(items.size());
}

}  // namespace

int read_queue_file(const std::string& path, std::uint16_t default_category, bool check_dups) {
  std::string bytes;
  if (!read_whole_file(path, bytes)) return 0;
  drop_carriage_returns_and_zero_bytes(bytes);

  queue_parser parser(default_category);
  line_splitter lines(bytes);
  std::string_view line;
  for (bool first = true; lines.next(line); first = false) {
    if (first && line.starts_with(byte_order_mark)) line.remove_prefix(byte_order_mark.size());
    parser.feed(line);
  }
  item_list items = parser.take_items();
  if (check_dups) drop_known_items(items);
  return append_to_queue(items);
}

int load_queue() {
  free_queue();
  return read_queue_file(data_path("queue.txt"), 0, false);
}

}  // namespace mnemara
