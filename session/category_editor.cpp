/*
 * Gives a front end's category_editor access to the global database's category table. Reads index
 * db.category_table directly or forward to core's category functions. Each change first calls
 * leave_review, then edits the table through core.
 */
#include "session/category_editor.h"

#include "core/category_deletion.h"
#include "core/database.h"
#include "core/records.h"
#include "session/learning_session.h"

namespace mnemara {
namespace {

// `index` must be a valid position in the table; nothing here checks it.
const category& category_at(int index) {
  return *db.category_table[static_cast<std::size_t>(index)];
}

}  // namespace

// Ties the editor's published 127-byte limit to core's limit, so a change to either one fails to
// compile.
static_assert(category_editor::longest_name == max_category_name);

int category_editor::count() const { return category_count(); }

const std::string& category_editor::name(int index) const { return category_at(index).name; }

int category_editor::parent(int index) const { return category_at(index).parent; }

bool category_editor::is_root(int index) const { return is_root_category(index); }

std::uint16_t category_editor::id(int index) const { return category_at(index).cat_id; }

int category_editor::index_of(std::uint16_t id) const { return category_index_by_id(id); }

std::vector<category_count_record> category_editor::counts() const { return category_counts(); }

bool category_editor::name_exists(std::string_view name, int parent) const {
  return category_name_exists(name, parent);
}

std::string category_editor::clean_name(std::string_view name) { return clean_category_name(name); }

// The review ends before the last grade is forgotten, and both happen before any change to the
// table.
void category_editor::leave_review() {
  session_->end_review();
  session_->forget_last_grade();
}

created_category category_editor::create(std::string_view name, int parent) {
  leave_review();
  // add_category answers with the index of an existing category of that name. An index other than
  // the old count (the slot a new one gets) means nothing was added, and only a real addition
  // marks the database modified.
  const int before = category_count();
  const int index = add_category(name, parent);
  if (index != before) return {index, false};
  mark_modified();
  return {index, true};
}

void category_editor::rename(int index, std::string_view name) {
  leave_review();
  rename_category(index, name);
}

void category_editor::remove(int index) {
  leave_review();
  delete_category(index);
}

}  // namespace mnemara
