// What the categories dialog shows and does, without a widget: the rows of
// the tree with their counts, creating, renaming and deleting categories
// through the session's category editor, and the choices kept in the
// settings record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bilingual_text.h"
#include "session/category_editor.h"
#include "settings/category_selection.h"
#include "settings/settings.h"

namespace mnemara {

// Longest label of a tree item, in UTF-16 code units.
constexpr std::size_t max_label_units = 143;

struct category_row {
  int index = 0;
  int parent = -1;  // the parent's index; -1 at the top level
  std::string label;
  bool checked = false;  // filter role only
};

// A single top-level row is shown with its subcategories open.
bool opens_expanded(const std::vector<category_row>& rows);

enum class rename_outcome {
  renamed,
  kept,     // empty or the same name: the label only gets its counts back
  refused,  // a sibling has that name
};

class category_tree_model {
 public:
  // The new-items mode chooses one category; the others choose a filter.
  category_tree_model(category_editor editor, settings& s, selection_mode mode);

  bool chooses_one() const { return mode_ == selection_mode::new_items; }
  // Categories in the table, shown or not.
  int category_count() const { return editor_.count(); }

  // Counts every category once and lists the rows to show, by index. For
  // scheduled reviews only categories with something due in or below them.
  std::vector<category_row> rows();

  // The category for new items (acs3), valid after rows().
  int chosen() const { return settings_.acs3; }
  void choose(int index) { settings_.acs3 = index; }

  // With the counts of the last rows(); a category made since counts nothing.
  std::string label(int index) const;
  // The label's counts spelled out, for its tooltip.
  std::string counts_tip(int index, text_language language) const;
  const std::string& name(int index) const;

  // parent: no_parent for a root.
  created_category create(std::string_view name, int parent);
  rename_outcome rename(int index, std::string_view name);

  bool offers_delete() const;
  // None when the category holds no items, queue entries or subcategories.
  std::optional<std::string> delete_question(int index, text_language language) const;
  // Deletes the category with all it holds. Categories move down to fill
  // its place, so every kept index follows its category: the stored choice
  // of the mode, and the expanded and checked categories the tree shows,
  // returned with their new indices (those that still exist).
  struct kept_after_removal {
    std::vector<int> expanded;
    std::vector<int> checked;
  };
  kept_after_removal remove(int index, const std::vector<int>& expanded,
                            const std::vector<int>& checked);

  // Filter role, on OK: the checked categories from the highest index down,
  // ended by -1, also kept as the mode's selection.
  category_selection accept(const std::vector<int>& checked);

 private:
  bool shown(int index) const;
  int parent_row(int index) const;
  const category_count_record& counts_of(int index) const;
  void count_new_subcategory(int parent);
  std::string tidy_name(std::string_view name) const;
  int parent_or_none(int index) const;
  std::vector<std::uint16_t> ids_of(const std::vector<int>& indices) const;
  std::vector<int> indices_of(const std::vector<std::uint16_t>& ids) const;
  void keep_stored_choice_of(const std::vector<std::uint16_t>& selected_ids,
                             const std::vector<std::uint16_t>& chosen_id);

  category_editor editor_;
  settings& settings_;
  selection_mode mode_;
  std::vector<category_count_record> counts_;  // subtree records of the last rows()
};

}  // namespace mnemara
