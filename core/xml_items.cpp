// The items of elements.xml, in either layout: attributes, texts, the end of
// an item, and the element list they make.
#include <algorithm>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_blocks.h"
#include "core/element_list.h"
#include "core/error_log.h"
#include "core/xml_file.h"

namespace mnemara {
namespace {

constexpr std::string_view item_end = "</item>";

std::uint16_t low_bits(std::uint32_t value) { return static_cast<std::uint16_t>(value); }

std::uint16_t interval(std::uint32_t value) { return std::min(low_bits(value), max_interval); }

}  // namespace

// What an item has given so far; its element is made at the item's end.
struct xml_item_reader::pending {
  element_carver carver;
  std::uint32_t id = 0, sstick = 0, hstick = 0;
  std::uint16_t tm_t_rpt = 0, stm_t_rpt = 0, ctgr = 0, l_ivl = 0, rl_l_ivl = 0, ivl = 0, rp = 0,
                gr = 0;
  std::string q;
  std::string a;
};

xml_item_reader::xml_item_reader(xml_line_reader& file, const std::string& path,
                                 const xml_item_layout& layout, category_finder& categories)
    : file_(file),
      path_(path),
      layout_(layout),
      categories_(categories),
      item_(std::make_unique<pending>()) {}

xml_item_reader::~xml_item_reader() = default;

void xml_item_reader::start(std::uint16_t ctgr) {
  pending& item = *item_;
  item.id = item.sstick = item.hstick = 0;
  item.tm_t_rpt = item.stm_t_rpt = item.l_ivl = item.rl_l_ivl = item.ivl = item.rp = item.gr = 0;
  item.ctgr = ctgr;
  item.q.clear();
  item.a.clear();
  in_item_ = true;
  expected_ = 0;
}

bool xml_item_reader::line(std::string_view line) {
  const std::string_view rest = line.substr(read_attributes(line));
  if (const std::size_t tag = rest.find('<'); tag != std::string_view::npos) {
    const std::string_view from_tag = rest.substr(tag);
    if (from_tag.starts_with(layout_.question_tag))
      return read_text(from_tag.substr(layout_.question_tag.size()), true);
    if (from_tag.starts_with(layout_.answer_tag))
      return read_text(from_tag.substr(layout_.answer_tag.size()), false);
  }
  if (line.find(item_end) != std::string_view::npos) finish_item();
  return true;
}

// Looks for the attributes in the layout's order, each after the one before;
// the first one missing ends the look, and the next line goes on from it.
std::size_t xml_item_reader::read_attributes(std::string_view line) {
  std::size_t at = 0;
  while (expected_ < layout_.attributes.size()) {
    const xml_attribute& attribute = layout_.attributes[expected_];
    const std::size_t found = line.find(attribute.pattern, at);
    if (found == std::string_view::npos) break;
    at = set_field(attribute.field, line, found + attribute.pattern.size());
    ++expected_;
  }
  return at;
}

std::size_t xml_item_reader::set_field(xml_field field, std::string_view line,
                                       std::size_t value_at) {
  pending& item = *item_;
  if (field == xml_field::ctgr_name) {
    // The older layout names the category: the text between the next two
    // double quotes, a root category of that name, 0 when empty.
    const std::size_t quote = line.find('"', value_at);
    const xml_value name =
        quoted_value(line, quote == std::string_view::npos ? line.size() : quote + 1);
    item.ctgr = static_cast<std::uint16_t>(
        name.text.empty() ? 0 : categories_.find_or_add(name.text, no_parent));
    return name.end;
  }
  const std::uint32_t value = read_a_number(line.substr(value_at));
  switch (field) {
    case xml_field::id:
      item.id = value;
      break;
    case xml_field::tm_t_rpt:
      item.tm_t_rpt = low_bits(value);
      break;
    case xml_field::stm_t_rpt:
      item.stm_t_rpt = low_bits(value);
      break;
    case xml_field::l_ivl:
      item.l_ivl = interval(value);
      break;
    case xml_field::rl_l_ivl:
      item.rl_l_ivl = interval(value);
      break;
    case xml_field::ivl:
      if (low_bits(value) > max_interval)
        error_log("WARNING: e->ivl out of scale (%hu), correcting\n", low_bits(value));
      item.ivl = interval(value);
      break;
    case xml_field::rp:
      item.rp = low_bits(std::min<std::uint32_t>(value, max_repetitions));
      break;
    case xml_field::gr:
      item.gr = low_bits(value);
      break;
    case xml_field::sstick:
      item.sstick = value;
      break;
    case xml_field::hstick:
      item.hstick = value;
      break;
    case xml_field::ctgr_name:
      break;
  }
  return value_at;
}

bool xml_item_reader::read_text(std::string_view start, bool question) {
  std::string& text = question ? item_->q : item_->a;
  if (extract_cdata(start, file_, question ? layout_.question_end : layout_.answer_end, text))
    return true;
  if (question) {
    error_log("ERROR: a problem while reading a question in elements.xml - aborting reading %s\n",
              path_.c_str());
  } else {
    error_log("ERROR: a problem while reading an answer in elements.xml - aborting reading %s\n",
              path_.c_str());
  }
  return false;
}

void xml_item_reader::finish_item() {
  if (layout_.root_for_first_element && db.category_table.empty()) create_root_category();
  const pending& item = *item_;
  element* e = item_->carver.make(item.q, item.a);
  e->id = item.id;
  e->tm_t_rpt = item.tm_t_rpt;
  e->stm_t_rpt = item.stm_t_rpt;
  e->ctgr = item.ctgr;
  e->l_ivl = item.l_ivl;
  e->rl_l_ivl = item.rl_l_ivl;
  e->ivl = item.ivl;
  e->rp = item.rp;
  e->gr = item.gr;
  e->sstick = item.sstick;
  e->hstick = item.hstick;
  // insert_element, which puts a second element in front of a first one of
  // the same day; from then on appending is the same and costs no search
  // for an element that comes in order.
  if (db.element_count < 2) {
    insert_element(e);
  } else {
    append_element(e);
  }
  ++db.element_count;
  in_item_ = false;
}

}  // namespace mnemara
