// Reading the current layout of elements.xml (described in xml_file.h).
#include <array>
#include <memory>
#include <optional>

#include "core/category_stack.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "core/error_log.h"
#include "core/files.h"
#include "core/xml_load_frame.h"

namespace mnemara {
namespace {

// The only root tag this layout takes; it is passed to the frame's load together with
// core_version.
constexpr std::string_view root_tags[] = {"<mnemara"};

// Each pattern starts with a space and ends with "=", so one name cannot match inside a longer
// one: " ivl=" is not found within " livl=" or " rllivl=".
constexpr xml_attribute item_attributes[] = {
    {" id=", xml_field::id},
    {" tmtrpt=", xml_field::tm_t_rpt},
    {" stmtrpt=", xml_field::stm_t_rpt},
    {" livl=", xml_field::l_ivl},
    {" rllivl=", xml_field::rl_l_ivl},
    {" ivl=", xml_field::ivl},
    {" rp=", xml_field::rp},
    {" gr=", xml_field::gr},
    {" sstick=", xml_field::sstick},
    {" hstick=", xml_field::hstick},
};

// The question and answer tags are lower case here, and the last member that the older layout sets
// is left out.
constexpr xml_item_layout item_layout{item_attributes, "<q>", "</q>", "<a>", "</a>"};

// The attributes of a category line, in the order they are looked for.
constexpr std::array<std::string_view, 9> category_attributes = {
    "name=\"",   " qbgclr=\"", " abgclr=\"", " qfntclr=\"", " afntclr=\"",
    " qfont=\"", " afont=\"",  " qimg=\"",   " aimg=\""};
// Indexes into category_attributes and values; the order must stay the same as the array's, since
// apply_looks reads values[qbgclr] and the rest by these names.
enum { name, qbgclr, abgclr, qfntclr, afntclr, qfont, afont, qimg, aimg };

// Returned by load when the frame meets the older layout, so that load_xml reads the same path
// again with load_xml_old. It differs from 0 (loaded) and 1 (refused).
constexpr int older_layout = 2;

// An empty value leaves the field absent, as an empty text of elements.bin does.
void set_text(text& field, std::string_view value) {
  if (value.empty()) {
    field.reset();
  } else {
    field = value;
  }
}

// The frame is made a friend below, which lets it reach the private between_items.
class xml_loader : public xml_load_frame<xml_loader> {
 public:
  xml_loader(std::FILE* file, const std::string& path) : xml_load_frame(file, path, item_layout) {}

  // 0 loaded, 1 refused, older_layout for load_xml_old.
  int load() {
    // The third text warns of a missing </mnemara>; between_items sets end_tag_seen_ when it meets
    // that tag.
    return xml_load_frame::load(
        {root_tags, true, core_version}, older_layout,
        {"ERROR: problem while reading ", ", aborting reading it.\n",
         "WARNING: </mnemara> tag in elements.xml file not found, some elements could be "
         "lost.\n"});
  }

 private:
  friend class xml_load_frame<xml_loader>;

  // The category part of a line is handled first, and only the rest after its attributes is
  // checked again. For example, in "<category name=\"A\"></category>" block A is opened and then
  // closed by the remaining "></category>". The result is the item reader's when an item starts,
  // and true otherwise.
  bool between_items(std::string_view line) {
    if (const std::size_t at = line.find("<category "); at != std::string_view::npos)
      line = line.substr(category_start(line, at));
    if (line.find("</mnemara>") != std::string_view::npos) {
      end_tag_seen_ = true;
    } else if (line.find("</category>") != std::string_view::npos) {
      // A close with no open block is only logged, and loading goes on.
      if (!stack_.close()) error_log("WARNING: excessive </category> tag detected.\n");
    } else if (const std::size_t at = line.find("<item "); at != std::string_view::npos) {
      // An item belongs to the innermost open category, and to category 0 when no block is open.
      items_.start(static_cast<std::uint16_t>(stack_.current() < 0 ? 0 : stack_.current()));
      // From the space after the tag: every attribute pattern starts with one.
      return items_.line(line.substr(at + 5));
    }
    return true;
  }

  // Opens the block of a category line; returns where its attributes end.
  std::size_t category_start(std::string_view line, std::size_t at) {
    // An optional tells an absent attribute, which leaves the field unchanged, from an empty one,
    // which set_text turns into an absent text.
    std::array<std::optional<std::string_view>, category_attributes.size()> values;
    for (std::size_t i = 0; i < category_attributes.size(); ++i) {
      // The search starts at at, which moves past each value found. Text inside a value is
      // therefore never taken for a later attribute, and an attribute written before one found
      // earlier is not seen.
      const std::size_t found = line.find(category_attributes[i], at);
      if (found == std::string_view::npos) continue;
      const xml_value value = quoted_value(line, found + category_attributes[i].size());
      values[i] = value.text;
      at = value.end;
    }
    const int index =
        categories_.find_or_add(values[name].value_or(""), stack_.parent_for_new_block());
    // The block is opened even for an empty name, so that its </category> still closes this block
    // and not its parent.
    stack_.open(index);
    // An empty name gives category 0, which an empty table does not have yet.
    if (static_cast<std::size_t>(index) < db.category_table.size())
      apply_looks(*db.category_table[static_cast<std::size_t>(index)], values);
    // This is the end of the last value found, or the position of "<category " when no attribute
    // was found.
    return at;
  }

  template <typename Values>
  static void apply_looks(category& cat, const Values& values) {
    const std::pair<std::uint32_t*, int> colours[] = {{&cat.qbgclr, qbgclr},
                                                      {&cat.abgclr, abgclr},
                                                      {&cat.qfntclr, qfntclr},
                                                      {&cat.afntclr, afntclr}};
    for (auto [field, i] : colours) {
      if (values[i]) *field = parse_colour(*values[i]);
    }
    const std::pair<text*, int> texts[] = {
        {&cat.qfont, qfont}, {&cat.afont, afont}, {&cat.qimg, qimg}, {&cat.aimg, aimg}};
    for (auto [field, i] : texts) {
      if (values[i]) set_text(*field, *values[i]);
    }
  }

  category_stack stack_;
};

}  // namespace

// The older loader passes 1 as its own older-layout code, so the reading passes on at most once.
int load_xml(const std::string& path) {
  const int result = read_xml_file<xml_loader>(path);
  return result == older_layout ? load_xml_old(path) : result;
}

}  // namespace mnemara
