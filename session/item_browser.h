// The item browser's rows without widgets: the items a query and a category
// pick, in the order of a column, and what each cell shows. A window's
// table model reads rows from here on demand; the rows are pointers into the
// database (item_listing.h), so nothing of an item is copied per row.
//
// Rows are found under one removal generation: after anything is freed
// (an action here, a sync, a category deletion) stale() says so, and the
// owner calls refresh() (or follow()) before it reads a row again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/item_actions.h"
#include "session/item_listing.h"
#include "session/item_query.h"

namespace mnemara {

enum class browser_column {
  question,
  answer,
  category,
  state,
  next_review,
  interval,
  repetitions,
  grade
};
inline constexpr int browser_column_count = 8;

// A column's header in both languages.
bilingual_text browser_column_title(browser_column column);
// A state's name in both languages.
bilingual_text item_state_name(item_state state);

// The texts of an item as edit mode shows them: formatting tags in, media
// tags kept apart so that they stay at the end when the texts are saved.
struct item_edit {
  std::string question;
  std::string answer;
  std::string question_media;
  std::string answer_media;
};

// What follow() did about changes made elsewhere.
enum class browser_follow {
  nothing,  // nothing changed
  cells,    // the same items, other values (a grade, an edit): cells read them anew
  rows      // items were freed or added: the rows were found again
};

// What save() did with an edit.
enum class browser_save { saved, gone };

class item_browser {
 public:
  explicit item_browser(learning_session& session);

  // Reads the query against the database and fills the rows in the
  // current order; false (and no rows) when it cannot be read: error()
  // says why.
  bool search(std::string_view typed);
  const query_error& error() const { return query_.error(); }
  // Only the items of this category and its subcategories; none: all.
  void filter_category(std::optional<int> category);
  void sort(std::optional<browser_column> column, bool descending);
  // The last search again (after an edit elsewhere, a removal, a sync).
  void refresh();
  bool stale() const;
  // Stale, or anything changed in the database since the rows were found
  // (an import, a grade, an edit).
  bool outdated() const;
  // Catches up with a change made elsewhere as cheaply as it can: items
  // freed or added find the rows again; a change of values alone (a grade)
  // keeps them, and the query and the order are applied anew at the next
  // refresh() (outdated() stays true until then).
  browser_follow follow();
  // Whether follow() will find the rows again.
  bool rows_outdated() const;

  std::size_t row_count() const { return rows_.size(); }
  const item_ref& row(std::size_t index) const { return rows_[index]; }
  std::string cell(std::size_t index, browser_column column, text_language language) const;
  // The rows at these indices, for an action of item_actions.
  item_selection selection(const std::vector<std::size_t>& indices) const;
  // The row of an item after a refresh or a sort; none when it is gone.
  std::optional<std::size_t> index_of(const item_ref& item) const;

  item_edit edit(std::size_t index) const;
  static item_edit edit_of(const item_ref& item);
  // Whether the item still exists and holds the texts it was loaded with:
  // walks the lists, so a freed item (or another one at its address) is
  // never touched.
  bool holds(const item_ref& item, const item_edit& loaded) const;
  // Writes the edited texts back (media tags at the end), as edit mode
  // does; ends a running review first. Gone when the item was deleted or
  // its texts changed elsewhere since they were loaded: nothing is written.
  browser_save save(const item_ref& item, const item_edit& loaded, const item_edit& edited);
  // Texts whose item is gone, kept as a new item at the end of the queue.
  void keep_as_new(const item_edit& edited, int category);

 private:
  void order_rows();

  learning_session* session_;
  std::string typed_;
  item_query query_{""};
  std::optional<int> category_;
  std::vector<char> in_category_;
  // None: the lists' own order (elements by review day, then the queue).
  std::optional<browser_column> column_;
  bool descending_ = false;
  std::vector<item_ref> rows_;
  std::uint64_t found_under_ = 0;
  std::uint64_t changes_ = 0;  // the database's change count then
  std::uint32_t items_ = 0;    // the number of items then
  bool values_changed_ = false;
  std::uint16_t today_ = 0;
};

}  // namespace mnemara
