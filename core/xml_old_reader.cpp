// Reading the older layout of elements.xml (core_version up to 10, described
// in xml_file.h): flat categories named by the items themselves.
#include <memory>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/error_log.h"
#include "core/files.h"
#include "core/xml_load_frame.h"

namespace mnemara {
namespace {

constexpr std::string_view root_tags[] = {"<mnemara", "<lumora"};
constexpr std::uint32_t newest_old_version = 11;

constexpr xml_attribute item_attributes[] = {
    {" id=", xml_field::id},
    {" tm_t_rpt=", xml_field::tm_t_rpt},
    {" stm_t_rpt=", xml_field::stm_t_rpt},
    {" ctgr=", xml_field::ctgr_name},
    {" l_ivl=", xml_field::l_ivl},
    {" rl_l_ivl=", xml_field::rl_l_ivl},
    {" ivl=", xml_field::ivl},
    {" rp=", xml_field::rp},
    {" gr=", xml_field::gr},
};

constexpr xml_item_layout item_layout{item_attributes, "<Q>", "</Q>", "<A>", "</A>", true};

class xml_old_loader : public xml_load_frame<xml_old_loader> {
 public:
  xml_old_loader(std::FILE* file, const std::string& path)
      : xml_load_frame(file, path, item_layout) {}

  int load() {
    return xml_load_frame::load(
        {root_tags, false, newest_old_version}, 1,
        {"ERROR: error while reading ", "\n",
         "WARNING: </mnemara> tag in elements.xml file not found, some items could be missed.\n"});
  }

 private:
  friend class xml_load_frame<xml_old_loader>;

  bool between_items(std::string_view line) {
    if (const std::size_t at = line.find("<category "); at != std::string_view::npos) {
      const std::size_t end = add_category_of(line, at);
      if (end == std::string_view::npos) return true;  // no name: the line is skipped
      line = line.substr(end);
    }
    if (line.find("</mnemara>") != std::string_view::npos) {
      end_tag_seen_ = true;
    } else if (const std::size_t at = line.find("<item "); at != std::string_view::npos) {
      items_.start(0);
      // From the space after the tag: every attribute pattern starts with one.
      return items_.line(line.substr(at + 5));
    }
    return true;
  }

  // Adds the root category a category line names, with its colour when the
  // line gives one above 0; returns where its name ends, npos without one.
  std::size_t add_category_of(std::string_view line, std::size_t at) {
    constexpr std::string_view name_attribute = "name=\"";
    constexpr std::string_view colour_attribute = "bgcolor=";
    const std::size_t name_at = line.find(name_attribute, at);
    if (name_at == std::string_view::npos) return std::string_view::npos;
    const xml_value name = quoted_value(line, name_at + name_attribute.size());
    if (name.text.empty()) return std::string_view::npos;
    const int index = categories_.find_or_add(name.text, no_parent);
    const std::size_t colour_at = line.find(colour_attribute, at);
    if (colour_at == std::string_view::npos) return name.end;
    const std::uint32_t colour = read_a_number(line.substr(colour_at + colour_attribute.size()));
    if (colour > 0 && static_cast<std::size_t>(index) < db.category_table.size()) {
      category& cat = *db.category_table[static_cast<std::size_t>(index)];
      cat.qbgclr = cat.abgclr = colour;
    }
    return name.end;
  }
};

}  // namespace

int load_xml_old(const std::string& path) { return read_xml_file<xml_old_loader>(path); }

}  // namespace mnemara
