// The line reading and the small parsers both elements.xml readers share;
// the layouts are described in xml_file.h.
#include <algorithm>
#include <cstring>

#include "core/byte_io.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "core/error_log.h"
#include "core/xml_file.h"

namespace mnemara {
namespace {

// Large enough that a file of millions of short lines costs few reads, and
// at least twice the longest line, so a line never needs a second slide.
constexpr std::size_t window_size = std::size_t{1} << 20;
static_assert(window_size >= 2 * xml_line_limit);

constexpr std::string_view comment_start = "<!--";
constexpr std::string_view comment_end = "-->";
constexpr std::string_view cdata_start = "<![CDATA[";
constexpr std::string_view cdata_end = "]]>";
constexpr std::size_t max_value_length = 128;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One hex digit at i, 0 when there is none.
std::uint32_t hex_digit_at(std::string_view value, std::size_t i) {
  return i < value.size() ? static_cast<std::uint32_t>(std::max(hex_value(value[i]), 0)) : 0;
}

// Up to two hex digits from i, as "%2x" reads them; 0 when there is none.
std::uint32_t hex_pair_at(std::string_view value, std::size_t i) {
  if (i >= value.size() || hex_value(value[i]) < 0) return 0;
  std::uint32_t pair = static_cast<std::uint32_t>(hex_value(value[i]));
  if (i + 1 < value.size() && hex_value(value[i + 1]) >= 0)
    pair = pair * 16 + static_cast<std::uint32_t>(hex_value(value[i + 1]));
  return pair;
}

std::string_view without_line_end(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// Appends a line, its trailing carriage return and line feed as a line feed.
void append_line(std::string& text, std::string_view line) {
  if (line.ends_with("\r\n")) {
    text.append(line.substr(0, line.size() - 2));
    text += '\n';
  } else {
    text.append(line);
  }
}

// Where a text being gathered ends. Each look covers only what was added
// since the last one (less a pattern's length, for a pattern cut between
// two reads); a CDATA text ends at the first closing tag after its first
// "]]>".
class text_end_finder {
 public:
  text_end_finder(bool cdata, std::string_view closing_tag)
      : cdata_(cdata), closing_tag_(closing_tag) {}

  std::size_t find(const std::string& text) {
    std::size_t from = back_off(closing_tag_.size());
    if (cdata_) {
      if (cdata_end_at_ == std::string::npos) {
        cdata_end_at_ = text.find(cdata_end, back_off(cdata_end.size()));
        if (cdata_end_at_ == std::string::npos) {
          searched_ = text.size();
          return std::string::npos;
        }
      }
      from = std::max(from, cdata_end_at_ + cdata_end.size());
    }
    searched_ = text.size();
    return text.find(closing_tag_, from);
  }

  std::size_t cdata_end_at() const { return cdata_end_at_; }

 private:
  std::size_t back_off(std::size_t pattern) const {
    return searched_ >= pattern - 1 ? searched_ - (pattern - 1) : 0;
  }

  bool cdata_;
  std::string_view closing_tag_;
  std::size_t searched_ = 0;
  std::size_t cdata_end_at_ = std::string::npos;
};

}  // namespace

// A file smaller than the window gets a window of its size (and one byte
// more, so that the first read meets the end): a small file costs a small
// buffer, and the whole of it is read at once either way.
xml_line_reader::xml_line_reader(std::FILE* file)
    : file_(file), capacity_(std::min(window_size, std::min(bytes_left(file), window_size) + 1)) {
  window_ = std::make_unique_for_overwrite<char[]>(capacity_);
  // The window is the only buffer: the file's bytes are copied once.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

void xml_line_reader::fill(std::size_t wanted) {
  if (end_ - at_ >= wanted || file_exhausted_) return;
  std::memmove(window_.get(), window_.get() + at_, end_ - at_);
  window_offset_ += at_;
  end_ -= at_;
  at_ = 0;
  for (;;) {
    const std::size_t room = capacity_ - end_;
    const std::size_t got = std::fread(window_.get() + end_, 1, room, file_);
    end_ += got;
    file_exhausted_ = got < room;
    if (file_exhausted_ || capacity_ == window_size) return;
    // The file grew past the size it had: on with the full window.
    auto full = std::make_unique_for_overwrite<char[]>(window_size);
    std::memcpy(full.get(), window_.get(), end_);
    window_ = std::move(full);
    capacity_ = window_size;
  }
}

bool xml_line_reader::next(std::string_view& line, std::size_t limit) {
  fill(limit);
  const std::size_t available = end_ - at_;
  const char* start = window_.get() + at_;
  std::size_t length;
  if (const void* feed = std::memchr(start, '\n', std::min(available, limit))) {
    length = static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1;
  } else if (available >= limit) {
    length = limit;
  } else {
    ended_ = true;  // the file ends inside this line, or before it
    if (available == 0) return false;
    length = available;
  }
  at_ += length;
  const void* nul = std::memchr(start, '\0', length);
  line = std::string_view(
      start, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : length);
  return true;
}

bool xml_line_reader::next_outside_comments(std::string_view& line) {
  while (next(line)) {
    if (!line.starts_with(comment_start)) return true;
    std::size_t from = comment_start.size();
    while (line.find(comment_end, from) == std::string_view::npos) {
      if (!next(line)) return false;
      from = 0;
    }
  }
  return false;
}

std::uint32_t read_a_number(std::string_view p) {
  if (!p.data()) {
    error_log("WARNING: read_a_number(): got NULL\n");
    return 0;
  }
  std::size_t i = 0;
  while (i < p.size() && !is_digit(p[i])) ++i;
  if (i == p.size()) {
    error_log("WARNING: read_a_number(): cannot find any digit in string!\n");
    return 0;
  }
  std::uint32_t value = 0;
  for (; i < p.size() && is_digit(p[i]); ++i)
    value = value * 10 + static_cast<std::uint32_t>(p[i] - '0');
  return value;
}

std::uint32_t parse_colour(std::string_view value) {
  std::uint32_t red, green, blue;
  if (value.size() == 4) {
    red = hex_digit_at(value, 1);
    green = hex_digit_at(value, 2);
    blue = hex_digit_at(value, 3);
  } else {
    red = hex_pair_at(value, 1);
    green = hex_pair_at(value, 3);
    blue = hex_pair_at(value, 5);
  }
  return red | green << 8 | blue << 16 | 0xFF000000u;
}

bool extract_cdata(std::string_view start, xml_line_reader& file, std::string_view closing_tag,
                   std::string& text) {
  const long noted = file.position();
  // A first line longer than the limit is cut with the rest of that line,
  // which the line buffer holds whole: read again, a stray "</item>" in it
  // would end the item before its answer.
  text.clear();
  append_line(text, start.substr(0, max_text_bytes));
  const bool cdata = text.starts_with(cdata_start);
  text_end_finder finder(cdata, closing_tag);
  for (;;) {
    if (file.ended()) {
      error_log("ERROR: extract_cdata() hit EOF; your elements.xml file doesn't look well.\n");
      return false;
    }
    if (const std::size_t end = finder.find(text); end != std::string::npos) {
      text.resize(end);
      if (cdata) {
        text.erase(finder.cdata_end_at(), cdata_end.size());
        text.erase(0, cdata_start.size());
      }
      return true;
    }
    if (text.size() >= max_text_bytes) {
      error_log(
          "WARNING: Too long question (or answer) in the XML file (limit is %dB per question and "
          "%dB per answer); current position in the file: %ld, start position of offending tag: "
          "%ld, it will be truncated.\n",
          static_cast<int>(max_text_bytes), static_cast<int>(max_text_bytes), file.position(),
          noted);
      text.resize(max_text_bytes);
      if (cdata) text.erase(0, cdata_start.size());
      return true;
    }
    std::string_view line;
    if (!file.next(line, max_text_bytes - text.size())) {
      error_log("ERROR: an error in extract_cdata().\n");
      return false;
    }
    append_line(text, line);
  }
}

xml_value quoted_value(std::string_view line, std::size_t from) {
  const std::string_view body = without_line_end(line);
  from = std::min(from, body.size());
  const std::size_t quote = body.find('"', from);
  const std::size_t stop = quote == std::string_view::npos ? body.size() : quote;
  return {body.substr(from, std::min(stop - from, max_value_length)),
          quote == std::string_view::npos ? body.size() : quote + 1};
}

xml_header read_xml_header(xml_line_reader& file, const xml_header_rules& rules) {
  constexpr std::string_view version_attribute = " core_version=";
  constexpr std::string_view start_attribute = " time_of_start=";
  bool root_seen = false;
  bool version_seen = false;
  std::string_view line;
  while (file.next_outside_comments(line)) {
    std::size_t from = 0;
    if (!root_seen) {
      for (std::string_view tag : rules.root_tags) {
        if (const std::size_t at = line.find(tag); at != std::string_view::npos) {
          root_seen = true;
          from = at + tag.size();
          break;
        }
      }
      if (!root_seen) continue;
    }
    const std::size_t version_at =
        version_seen ? std::string_view::npos : line.find(version_attribute, from);
    if (version_at != std::string_view::npos) {
      version_seen = true;
      const std::uint32_t version =
          read_a_number(line.substr(version_at + version_attribute.size()));
      if (rules.older_layout_exists && version <= 10) {
        error_log(
            "WARNING: old (pre MN-1-3) elements.xml file detected, will read using old "
            "routines\n");
        return xml_header::older_layout;
      }
      if (version > rules.newest_version) {
        error_log(
            "ERROR: your 'Mnemara core version'=%d, while elements.xml file I'm just reading was "
            "saved using %d version. I'm not prepared to this version! Please upgrade me.\n",
            static_cast<int>(core_version), static_cast<int>(version));
        return xml_header::refused;
      }
    }
    if (const std::size_t at = line.find(start_attribute, from); at != std::string_view::npos) {
      db.time_of_start = read_a_number(line.substr(at + start_attribute.size()));
      return xml_header::read;
    }
  }
  return xml_header::ended;
}

void finish_xml_categories() {
  // Items outside every block belong to category 0, which must exist.
  if (db.category_table.empty()) create_root_category();
  repair_category_parents();
  db.categories_ordered = false;
}

void abandon_xml_load() {
  db.category_table.clear();
  erase_memory_after_ll();
}

}  // namespace mnemara
