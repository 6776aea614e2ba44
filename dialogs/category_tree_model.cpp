/*
 * Builds the dialog's tree rows and carries out its edits through the category editor, keeping
 * each mode's choice in the settings. rows() must come first: it takes the counts snapshot that
 * shown, label, counts_tip and delete_question read, and create patches that snapshot for new
 * subcategories. remove works through category identifiers because indices shift when a category
 * goes, and accept writes the checked filter into the settings before returning it.
 */
#include "dialogs/category_tree_model.h"

#include <algorithm>
#include <cstdint>

#include "dialogs/categories_texts.h"
#include "dialogs/utf8_cut.h"
#include "session/formatted.h"
#include "session/markup.h"

namespace mnemara {
namespace {

// Counts are unsigned 32-bit; the texts print them with %d, which takes an int.
int as_int(std::uint32_t count) { return static_cast<int>(count); }

}  // namespace

bool opens_expanded(const std::vector<category_row>& rows) {
  // True only for exactly one top-level row; no rows or two roots give false.
  return std::count_if(rows.begin(), rows.end(),
                       [](const category_row& row) { return row.parent < 0; }) == 1;
}

category_tree_model::category_tree_model(category_editor editor, settings& s, selection_mode mode)
    : editor_(editor), settings_(s), mode_(mode) {}

// As the session cleans a name, but never cutting a character in two.
std::string category_tree_model::tidy_name(std::string_view name) const {
  // Only text before the first newline is kept; with no newline, npos keeps the whole name.
  name = name.substr(0, name.find('\n'));
  return category_editor::clean_name(cut_at_character(name, category_editor::longest_name));
}

int category_tree_model::parent_or_none(int index) const {
  // A root's siblings are the other roots, so the name check looks under no_parent.
  return editor_.is_root(index) ? no_parent : editor_.parent(index);
}

// Indices move when a category is deleted; identifiers stay.
std::vector<std::uint16_t> category_tree_model::ids_of(const std::vector<int>& indices) const {
  std::vector<std::uint16_t> ids;
  for (int k : indices) {
    if (k >= 0 && k < editor_.count()) ids.push_back(editor_.id(k));
  }
  return ids;
}

std::vector<int> category_tree_model::indices_of(const std::vector<std::uint16_t>& ids) const {
  std::vector<int> indices;
  for (std::uint16_t id : ids) {
    // An identifier that index_of does not find, k below zero, is dropped.
    if (const int k = editor_.index_of(id); k >= 0) indices.push_back(k);
  }
  return indices;
}

std::vector<category_row> category_tree_model::rows() {
  counts_ = editor_.counts();
  const int count = editor_.count();
  // Sized to the table whether the editor gives more or fewer records, so every index reads its
  // own record; padded ones are default records.
  counts_.resize(static_cast<std::size_t>(count));
  const std::vector<std::uint8_t> selection =
      bits_to_selection(settings_, mode_, static_cast<std::size_t>(count));
  std::vector<category_row> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    // shown reads counts_, assigned just above.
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
  const int parent = editor_.parent(index);
  // A category that names itself as parent is also drawn at the top level.
  if (parent == index || parent >= editor_.count() || !shown(parent)) return -1;
  return parent;
}

const category_count_record& category_tree_model::counts_of(int index) const {
  // A category made since the last rows() has no record and reads this default one.
  static const category_count_record none;
  const auto k = static_cast<std::size_t>(index);
  return k < counts_.size() ? counts_[k] : none;
}

std::string category_tree_model::counts_tip(int index, text_language language) const {
  const category_count_record& counts = counts_of(index);
  return formatted(in_language(categories_text::counts_tip, language), as_int(counts.items),
                   as_int(counts.due + counts.due_below), as_int(counts.queued));
}

std::string category_tree_model::label(int index) const {
  const category_count_record& counts = counts_of(index);
  // r adds due reviews in the category and below: due 2 and due_below 3 print r:5.
  const std::string label =
      formatted(categories_text::label, name(index).c_str(), as_int(counts.items),
                as_int(counts.due + counts.due_below), as_int(counts.queued));
  // A long name can push the label past 143 units, cutting off the end of its counts.
  return std::string(utf8_prefix_of_utf16_units(label, max_label_units));
}

const std::string& category_tree_model::name(int index) const { return editor_.name(index); }

created_category category_tree_model::create(std::string_view name, int parent) {
  const created_category made = editor_.create(tidy_name(name), parent);
  if (made.created && parent != no_parent) count_new_subcategory(parent);
  return made;
}

// The deletion question counts subcategories made since the last rows().
void category_tree_model::count_new_subcategory(int parent) {
  // Bounded walk: a damaged parent chain cannot loop.
  for (int k = parent, steps = 0; k < editor_.count() && steps < editor_.count(); ++steps) {
    if (static_cast<std::size_t>(k) < counts_.size()) {
      ++counts_[static_cast<std::size_t>(k)].subcategories;
    }
    if (editor_.is_root(k)) break;
    k = editor_.parent(k);
  }
}

rename_outcome category_tree_model::rename(int index, std::string_view name) {
  const std::string clean = tidy_name(name);
  // Nothing is written when the tidied name is empty or unchanged.
  if (clean.empty() || clean == this->name(index)) return rename_outcome::kept;
  if (editor_.name_exists(clean, parent_or_none(index))) return rename_outcome::refused;
  editor_.rename(index, clean);
  return rename_outcome::renamed;
}

// The last category left is never offered for deletion.
bool category_tree_model::offers_delete() const { return editor_.count() > 1; }

std::optional<std::string> category_tree_model::delete_question(int index,
                                                                text_language language) const {
  const category_count_record& counts = counts_of(index);
  if (counts.items == 0 && counts.queued == 0 && counts.subcategories == 0) return std::nullopt;
  return formatted(in_language(categories_text::deleting_question, language), name(index).c_str(),
                   as_int(counts.items), as_int(counts.queued), as_int(counts.subcategories));
}

category_tree_model::kept_after_removal category_tree_model::remove(
    int index, const std::vector<int>& expanded, const std::vector<int>& checked) {
  const std::vector<std::uint8_t> stored =
      bits_to_selection(settings_, mode_, static_cast<std::size_t>(editor_.count()));
  std::vector<int> selected;
  for (std::size_t k = 0; k < stored.size(); ++k) {
    if (stored[k] != 0) selected.push_back(static_cast<int>(k));
  }
  const std::vector<std::uint16_t> selected_ids = ids_of(selected);
  // An acs3 out of range gives an empty list, so in the new-items mode the choice falls back to
  // category 0.
  const std::vector<std::uint16_t> chosen_id = ids_of({chosen()});
  const std::vector<std::uint16_t> expanded_ids = ids_of(expanded);
  const std::vector<std::uint16_t> checked_ids = ids_of(checked);
  // Identifiers are taken before this call, since the categories after index move down.
  editor_.remove(index);
  keep_stored_choice_of(selected_ids, chosen_id);
  return {indices_of(expanded_ids), indices_of(checked_ids)};
}

void category_tree_model::keep_stored_choice_of(const std::vector<std::uint16_t>& selected_ids,
                                                const std::vector<std::uint16_t>& chosen_id) {
  if (mode_ == selection_mode::new_items) {
    // A deleted choice falls back to the first category.
    const std::vector<int> chosen = indices_of(chosen_id);
    settings_.acs3 = chosen.empty() ? 0 : chosen.front();
    return;
  }
  // The filter is rewritten for the shorter table: the deleted category's bit goes, and every
  // other bit follows its category.
  std::vector<std::uint8_t> selection(static_cast<std::size_t>(editor_.count()), 0);
  for (int k : indices_of(selected_ids)) selection[static_cast<std::size_t>(k)] = 1;
  selection_to_bits(settings_, mode_, selection);
}

category_selection category_tree_model::accept(const std::vector<int>& checked) {
  std::vector<std::uint8_t> selection(static_cast<std::size_t>(editor_.count()), 0);
  for (int k : checked) {
    // Checked indices outside the table are ignored.
    if (k >= 0 && static_cast<std::size_t>(k) < selection.size()) {
      selection[static_cast<std::size_t>(k)] = 1;
    }
  }
  selection_to_bits(settings_, mode_, selection);
  category_selection filter;
  // Highest first: checked {1, 4} gives {4, 1, -1}; a duplicate index appears once.
  for (int k = editor_.count() - 1; k >= 0; --k) {
    if (selection[static_cast<std::size_t>(k)] != 0) filter.push_back(k);
  }
  filter.push_back(-1);
  return filter;
}

}  // namespace mnemara
