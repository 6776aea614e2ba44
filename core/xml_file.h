// elements.xml, the text form of the learning database: read when it is
// newer than elements.bin or elements.bin cannot be read; written only on
// request (mnemara export-xml), never into the data directory by itself.
//
// Current layout (core_version 11 and 12), one construct per line. The
// readers are line-oriented pattern matchers, not XML parsers: they look for
// the fixed texts below, in this order, within lines.
//
//   <!-- ... -->        only at the start of a line; may span lines
//   <mnemara core_version="12" time_of_start="1170000000">
//                       the two numbers may follow on later lines
//   <category name="n" qbgclr="#RRGGBB" abgclr=".." qfntclr=".." afntclr=".."
//             qfont="f" afont="f" qimg="p" aimg="p">     (all on one line)
//                       any attribute may be missing; values end at the next
//                       double quote and keep at most 128 bytes; an empty
//                       text leaves the field absent. Blocks nest (63 levels
//                       are kept); a block's category is found or created by
//                       name under the enclosing block's category.
//   <item id="u32" tmtrpt="" stmtrpt="" livl="" rllivl="" ivl="" rp="" gr=""
//         sstick="u32" hstick="u32">
//                       decimal values; a line break may separate attributes;
//                       an item outside every block belongs to category 0
//   <q>text</q>         the text is taken literally (no references decoded)
//   <q><![CDATA[text]]></q>
//                       either may run over several lines; everything from the
//                       end of <q> (markers included) is at most 8,191 bytes
//   <a>text</a>         the answer, in the same forms
//   </item>
//   </category>
//   </mnemara>
//
// Older layout (core_version up to 10): root "<mnemara" or "<lumora"; flat
// categories: <category name="n" bgcolor="decimal">, no "</category>"; items
// <item id="" tm_t_rpt="" stm_t_rpt="" ctgr="category name" l_ivl=""
// rl_l_ivl="" ivl="" rp="" gr="">, texts in <Q>..</Q> and <A>..</A>.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/category_tree.h"
#include "core/records.h"

namespace mnemara {

// Loads the current layout (or the older one, through load_xml_old) into a
// fresh database; 0 loaded, 1 not loaded. A file that cannot be opened
// changes nothing; any other refusal leaves no categories and no elements.
// A loaded database has at least one category and a valid ctgr everywhere.
int load_xml(const std::string& path);
int load_xml_old(const std::string& path);

// Writes the database in the current layout through a temporary file in the
// target's directory, committed and renamed over path; 0 written, 1 not
// written (errno tells why, and the target is untouched). Orders the
// categories first, as saving does. load_xml reads back the same categories
// and elements, with the exceptions that xml_writer.cpp lists.
int write_xml(const std::string& path);

// Writes the same text to an open stream; 0 written, 1 write error.
int write_xml_to(std::FILE* out);

// ---- Pieces shared by the two readers ---------------------------------

// Longest line read at once, as a 16,384-byte buffer with its terminator
// holds; a longer line is read as several.
constexpr std::size_t xml_line_limit = 16383;

// Reads a file line by line through a large window, as fgets would: a line
// ends after its line feed or at the limit, and like a C string it ends at
// a NUL byte (the bytes after it, up to the line feed, are skipped).
class xml_line_reader {
 public:
  explicit xml_line_reader(std::FILE* file);

  // The next line, at most `limit` bytes with its line feed; false when the
  // file holds no more. The view lasts until the next call.
  bool next(std::string_view& line, std::size_t limit = xml_line_limit);

  // The next line that is not inside a comment: a line beginning "<!--"
  // starts one, which takes every line up to the one holding the next "-->".
  bool next_outside_comments(std::string_view& line);

  // A read has met the end of the file (as feof after fgets).
  bool ended() const { return ended_; }
  bool failed() const { return std::ferror(file_) != 0; }
  // Bytes taken so far (as ftell).
  long position() const { return static_cast<long>(window_offset_ + at_); }

 private:
  void fill(std::size_t wanted);

  std::FILE* file_;
  std::size_t capacity_;
  std::unique_ptr<char[]> window_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  std::uint64_t window_offset_ = 0;  // file position of window_[0]
  bool file_exhausted_ = false;
  bool ended_ = false;
};

// The run of decimal digits at or after p, as an unsigned 32-bit number that
// wraps on overflow; 0 and a warning when p holds no digit, or is no text
// (a default view).
std::uint32_t read_a_number(std::string_view p);

// A colour text ("#RGB" or "#RRGGBB", the "#" not looked at) as a colour
// value with bits 24-31 set; missing or non-hex digits count as 0.
std::uint32_t parse_colour(std::string_view value);

// Reads the text of a question or answer that begins at `start`, the rest of
// the line after its opening tag, and goes on over the next lines of `file`
// up to `closing_tag`. A CDATA text loses its markers. A text that reaches
// 8,191 bytes is cut there (logged); the rest of a first line goes with
// it, what follows in later lines is read on as ordinary lines. False
// (logged) when the file ends first or cannot be read.
bool extract_cdata(std::string_view start, xml_line_reader& file, std::string_view closing_tag,
                   std::string& text);

// A value that runs from `from` to the next double quote or the end of the
// line, kept to its first 128 bytes, and where the reading goes on.
struct xml_value {
  std::string_view text;
  std::size_t end = 0;
};
xml_value quoted_value(std::string_view line, std::size_t from);

// How the header ends: time_of_start read, the older layout, a version too
// new, or the end of the file.
enum class xml_header { read, older_layout, refused, ended };

struct xml_header_rules {
  std::span<const std::string_view> root_tags;
  bool older_layout_exists = false;  // versions up to 10 belong to it
  std::uint32_t newest_version = core_version;
};

// Reads lines up to the one that yields time_of_start, logging a version
// that belongs to the older layout or is too new.
xml_header read_xml_header(xml_line_reader& file, const xml_header_rules& rules);

// The item fields a layout names, in the order of its attributes.
enum class xml_field {
  id,
  tm_t_rpt,
  stm_t_rpt,
  ctgr_name,  // the older layout's category name
  l_ivl,
  rl_l_ivl,
  ivl,
  rp,
  gr,
  sstick,
  hstick,
};

struct xml_attribute {
  std::string_view pattern;
  xml_field field;
};

struct xml_item_layout {
  std::span<const xml_attribute> attributes;
  std::string_view question_tag, question_end, answer_tag, answer_end;
  // The older layout gives the first element a root category to belong to
  // when the file defined none before it.
  bool root_for_first_element = false;
};

// Builds the elements of one file: an item's attributes, its texts and its
// end.
class xml_item_reader {
 public:
  xml_item_reader(xml_line_reader& file, const std::string& path, const xml_item_layout& layout,
                  category_finder& categories);
  ~xml_item_reader();
  xml_item_reader(const xml_item_reader&) = delete;
  xml_item_reader& operator=(const xml_item_reader&) = delete;

  bool in_item() const { return in_item_; }

  // An item starts: every field 0, texts empty, the given category.
  void start(std::uint16_t ctgr);

  // A line of the open item: its attributes from the expected one on, then a
  // question, an answer or the item's end, which links the element into the
  // list as insert_element does. False when a text cannot be read.
  bool line(std::string_view line);

 private:
  std::size_t read_attributes(std::string_view line);
  std::size_t set_field(xml_field field, std::string_view line, std::size_t value_at);
  bool read_text(std::string_view start, bool question);
  void finish_item();

  xml_line_reader& file_;
  const std::string& path_;
  const xml_item_layout& layout_;
  category_finder& categories_;
  struct pending;
  std::unique_ptr<pending> item_;
  bool in_item_ = false;
  std::size_t expected_ = 0;  // index of the next attribute to look for
};

// The end of a successful load: a root category when there is none, parent
// chains that reach a root.
void finish_xml_categories();

// The end of a failed load: no categories, no elements.
void abandon_xml_load();

}  // namespace mnemara
