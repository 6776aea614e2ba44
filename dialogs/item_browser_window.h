// The item browser: a window beside the main one listing items and queue
// entries, with the category tree, a search field that searches as one
// types, the selected item's texts to edit below the table, and the
// actions on a selection (item_actions.h), each confirmed first.
//
// It closes reviews rather than pausing them: opening it and each change
// it makes first end whatever the main window runs (browser_hooks).
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "platform/bilingual_text.h"
#include "session/item_actions.h"
#include "session/item_browser.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTreeWidget;

namespace mnemara {

class item_table_model;
class learning_session;

struct browser_hooks {
  // Before a change: ends whatever the main window runs; false when the
  // change must not happen (the user keeps a typed item).
  std::function<bool()> before_change = [] { return true; };
  // After a change: the main window's counts follow.
  std::function<void()> after_change = [] {};

  // The category for a move (the categories dialog in its choose-one
  // role); none when the user cancelled.
  std::function<std::optional<int>()> choose_category = [] { return std::nullopt; };
};

class item_browser_window : public QWidget {
  Q_OBJECT

 public:
  item_browser_window(QWidget* parent, learning_session& session, text_language language,
                      browser_hooks hooks);
  ~item_browser_window() override;

  QLineEdit* search_field() const { return search_; }
  QLabel* match_label() const { return matches_; }
  QLabel* status_label() const { return status_; }
  QTableView* table() const { return table_; }
  QTreeWidget* category_tree() const { return tree_; }
  QPlainTextEdit* question_edit() const { return question_; }
  QPlainTextEdit* answer_edit() const { return answer_; }
  QPushButton* action_button(item_action action) const;

  // The rows again, after the database changed elsewhere (a sync, an
  // import); the selection is lost, the item in the panes is kept.
  void refresh();
  // The change notice: the main window changed the database (a grade, an
  // edit, a sync, an import, a deletion). Cells show the new values at
  // once; rows are found again only when items were freed or added. Text
  // typed in the panes stays, also when its item is gone.
  void follow_changes();
  // An action on the selected rows, asked first.
  void act(item_action action);
  // The edit panes' texts to the selected item, or back to what it holds.
  // False when the change was refused (the main window keeps a typed
  // item): the panes then keep their text.
  bool save_edit();
  void revert_edit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_layout();
  void build_keys();
  void fill_category_tree();
  void search(const QString& typed);
  void show_matches();
  void current_row_changed(int row);
  // Rows found again; the panes keep their item and what was typed.
  void reload_keeping_panes(const std::function<void()>& change);
  void show_edited_item();
  void load_panes(const item_ref& item);
  bool panes_changed() const;
  void clear_panes();
  void offer_to_keep(const item_edit& edited);
  std::vector<std::size_t> selected_rows() const;
  bool confirm(item_action action, std::size_t n);
  std::optional<std::size_t> run(item_action action, const item_selection& selection,
                                 std::optional<int> category);
  QString text(bilingual_text t) const;

  learning_session& session_;
  text_language language_;
  browser_hooks hooks_;
  item_browser browser_;
  item_actions actions_;
  item_table_model* model_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* matches_ = nullptr;
  QLabel* status_ = nullptr;
  QTableView* table_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QPlainTextEdit* question_ = nullptr;
  QPlainTextEdit* answer_ = nullptr;
  std::vector<QPushButton*> buttons_;
  // The item whose texts the panes hold, those texts as loaded, and its
  // category (for keeping the texts when it is deleted elsewhere).
  std::optional<item_ref> edited_;
  item_edit loaded_;
  int edited_category_ = 0;
  // Deleted elsewhere while the panes held typed text.
  bool edited_gone_ = false;
  bool keep_panes_ = false;
};

}  // namespace mnemara
