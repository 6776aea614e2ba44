#include "dialogs/category_tree_model.h"

#include <algorithm>
#include <cstdint>

#include "core/category_deletion.h"
#include "core/database.h"
#include "core/records.h"
#include "dialogs/categories_texts.h"
#include "dialogs/utf8_cut.h"
#include "session/formatted.h"

namespace mnemara {
namespace {

const category& category_at(int index) {
  return *db.category_table[static_cast<std::size_t>(index)];
}

// As the core cleans a name, but never cutting a character in two.
std::string tidy_name(std::string_view name) {
  name = name.substr(0, name.find('\n'));
  return clean_category_name(utf8_prefix_of_bytes(name, max_category_name));
}

bool sibling_named(std::string_view name, int parent) {
  if (parent == no_parent) return category_name_exists(name, no_parent);
  // A root names itself as parent: its own name is no sibling's.
  for (int k = next_child(parent, -1); k >= 0; k = next_child(parent, k)) {
    if (category_at(k).name == name) return true;
  }
  return false;
}

int parent_or_none(int index) {
  return is_root_category(index) ? no_parent : category_at(index).parent;
}

int as_int(std::uint32_t count) { return static_cast<int>(count); }

}  // namespace

bool opens_expanded(const std::vector<category_row>& rows) {
  return std::count_if(rows.begin(), rows.end(),
                       [](const category_row& row) { return row.parent < 0; }) == 1;
}

category_tree_model::category_tree_model(settings& s, selection_mode mode)
    : settings_(s), mode_(mode) {}

std::vector<category_row> category_tree_model::rows() {
  counts_ = category_counts();
  const int count = category_count();
  counts_.resize(static_cast<std::size_t>(count));
  const std::vector<std::uint8_t> selection =
      bits_to_selection(settings_, mode_, static_cast<std::size_t>(count));
  std::vector<category_row> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    if (!shown(k)) continue;
    rows.push_back({k, parent_row(k), label(k),
                    !chooses_one() && selection[static_cast<std::size_t>(k)] != 0});
  }
  return rows;
}

bool category_tree_model::shown(int index) const {
  if (mode_ != selection_mode::scheduled_reviews) return true;
  const category_count_record& counts = counts_of(index);
  return counts.due > 0 || counts.due_below > 0;
}

// A parent out of range or not shown puts the row at the top level.
int category_tree_model::parent_row(int index) const {
  const int parent = category_at(index).parent;
  if (parent == index || parent >= category_count() || !shown(parent)) return -1;
  return parent;
}

const category_count_record& category_tree_model::counts_of(int index) const {
  static const category_count_record none;
  const auto k = static_cast<std::size_t>(index);
  return k < counts_.size() ? counts_[k] : none;
}

std::string category_tree_model::label(int index) const {
  const category_count_record& counts = counts_of(index);
  const std::string label =
      formatted(categories_text::label, name(index).c_str(), as_int(counts.items),
                as_int(counts.due + counts.due_below), as_int(counts.queued));
  return std::string(utf8_prefix_of_utf16_units(label, max_label_units));
}

const std::string& category_tree_model::name(int index) const { return category_at(index).name; }

created_category category_tree_model::create(std::string_view name, int parent) {
  const int before = category_count();
  const int index = add_category(tidy_name(name), parent);
  if (index != before) return {index, false};
  if (parent != no_parent) count_new_subcategory(parent);
  mark_modified();
  return {index, true};
}

// The deletion question counts subcategories made since the last rows().
void category_tree_model::count_new_subcategory(int parent) {
  // Bounded walk: a damaged parent chain cannot loop.
  for (int k = parent, steps = 0; k < category_count() && steps < category_count(); ++steps) {
    if (static_cast<std::size_t>(k) < counts_.size()) {
      ++counts_[static_cast<std::size_t>(k)].subcategories;
    }
    if (is_root_category(k)) break;
    k = category_at(k).parent;
  }
}

rename_outcome category_tree_model::rename(int index, std::string_view name) {
  const std::string clean = tidy_name(name);
  if (clean.empty() || clean == this->name(index)) return rename_outcome::kept;
  if (sibling_named(clean, parent_or_none(index))) return rename_outcome::refused;
  rename_category(index, clean);
  return rename_outcome::renamed;
}

bool category_tree_model::offers_delete() const { return category_count() > 1; }

std::optional<std::string> category_tree_model::delete_question(int index,
                                                                text_language language) const {
  const category_count_record& counts = counts_of(index);
  if (counts.items == 0 && counts.queued == 0 && counts.subcategories == 0) return std::nullopt;
  return formatted(in_language(categories_text::deleting_question, language), name(index).c_str(),
                   as_int(counts.items), as_int(counts.queued), as_int(counts.subcategories));
}

std::vector<int> category_tree_model::remove(int index, const std::vector<int>& expanded) {
  std::vector<std::uint16_t> ids;
  for (int k : expanded) ids.push_back(category_at(k).cat_id);
  delete_category(index);
  if (index < category_count()) unselect(index);
  std::vector<int> still_there;
  for (std::uint16_t id : ids) {
    if (const int k = category_index_by_id(id); k >= 0) still_there.push_back(k);
  }
  return still_there;
}

void category_tree_model::unselect(int index) {
  std::vector<std::uint8_t> selection =
      bits_to_selection(settings_, mode_, static_cast<std::size_t>(category_count()));
  selection[static_cast<std::size_t>(index)] = 0;
  selection_to_bits(settings_, mode_, selection);
}

category_selection category_tree_model::accept(const std::vector<int>& checked) {
  std::vector<std::uint8_t> selection(category_count(), 0);
  for (int k : checked) {
    if (k >= 0 && static_cast<std::size_t>(k) < selection.size()) {
      selection[static_cast<std::size_t>(k)] = 1;
    }
  }
  selection_to_bits(settings_, mode_, selection);
  category_selection filter;
  for (int k = category_count() - 1; k >= 0; --k) {
    if (selection[static_cast<std::size_t>(k)] != 0) filter.push_back(k);
  }
  filter.push_back(-1);
  return filter;
}

}  // namespace mnemara
