// The category tree as a front end reads and edits it. Every change goes
// through the session: it ends a review and forgets the last grade first,
// so that no item the session points at (the one on screen, those set aside
// by skips, the graded one) lives through a change of the table, and a
// deletion frees what it holds safely.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// For the callers: category_count_record, no_parent, category_selection.
#include "core/category_tree.h"

namespace mnemara {

class learning_session;

struct created_category {
  int index = 0;
  bool created = false;  // false: one of that name was there; nothing changed
};

class category_editor {
 public:
  explicit category_editor(learning_session& session) : session_(&session) {}

  // Reading, by index in the table.
  int count() const;
  const std::string& name(int index) const;
  // The parent's index; a root names itself.
  int parent(int index) const;
  bool is_root(int index) const;
  // Indices move when a category is deleted; identifiers stay.
  std::uint16_t id(int index) const;
  int index_of(std::uint16_t id) const;  // -1 when none has it
  // As core/category_tree.h's category_counts: subtree records first.
  std::vector<category_count_record> counts() const;
  // Whether a sibling under parent (no_parent: a root) has that exact name.
  bool name_exists(std::string_view name, int parent) const;
  // The name as a category holds it (see clean_category_name).
  static std::string clean_name(std::string_view name);
  static constexpr std::size_t longest_name = 127;  // bytes

  // Changing: the name is cleaned as clean_name does.
  created_category create(std::string_view name, int parent);
  void rename(int index, std::string_view name);
  // Deletes the category with its subcategories, items and queued items.
  void remove(int index);

 private:
  void leave_review();

  learning_session* session_;
};

}  // namespace mnemara
