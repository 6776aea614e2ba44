// The categories dialog: the category tree with its counts, to choose a
// review filter (check boxes) or the one category for new items, and to
// create, rename and delete categories from a context menu.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "dialogs/category_tree_model.h"
#include "platform/bilingual_text.h"
#include "session/category_editor.h"
#include "settings/category_selection.h"
#include "settings/settings.h"

class QAction;
class QPushButton;
class QTreeWidgetItem;

namespace mnemara {

class category_item_delegate;
class category_tree_widget;

struct categories_dialog_result {
  bool accepted = false;
  category_selection filter;  // filter role: indices, ended by -1
  int chosen = 0;             // choose-one role: the category for new items
};

// Opens the dialog modally over parent, the size of its window. Mode
// new_items chooses the category for new items (kept in acs3 as soon as one
// is selected, whether the dialog then ends with OK or not); the other modes
// choose the filter of that review mode, kept in its selection on OK.
// Category changes reach the database at once in both roles, through the
// editor (which ends a review first). A dialog that was not accepted leaves
// the filter empty: the caller drops its filter.
categories_dialog_result run_categories_dialog(QWidget* parent, category_editor editor, settings& s,
                                               selection_mode mode, text_language language);

class categories_dialog : public QDialog {
  Q_OBJECT

 public:
  categories_dialog(QWidget* parent, category_editor editor, settings& s, selection_mode mode,
                    text_language language);

  category_tree_widget* tree() const { return tree_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }
  // The filter of an accepted dialog in the filter role; empty otherwise.
  const category_selection& filter() const { return filter_; }

  // While a name is edited, OK ends the edit with the typed name and Cancel
  // ends it unchanged; the dialog stays open either way.
  void accept() override;
  void reject() override;

 private:
  void build_actions();
  void fill(const std::vector<int>& expand = {});
  QTreeWidgetItem* make_item(const category_row& row) const;
  void attach(const std::vector<category_row>& rows);
  void show_current_choice();

  void show_menu(QTreeWidgetItem* item, const QPoint& global_pos);
  QTreeWidgetItem* target() const;
  bool busy_editing() const;

  void create(QTreeWidgetItem* parent);
  void start_rename(QTreeWidgetItem* item);
  void end_rename();
  void remove(QTreeWidgetItem* item);
  bool confirm_delete(const std::string& question);
  std::vector<int> expanded_categories() const;
  std::vector<int> checked_categories() const;

  category_tree_model model_;
  text_language language_;
  category_tree_widget* tree_;
  category_item_delegate* delegate_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QAction* create_category_;
  QAction* create_subcategory_;
  QAction* rename_category_;
  QAction* delete_category_;

  std::vector<QTreeWidgetItem*> items_;        // by category index; none when not shown
  std::optional<QTreeWidgetItem*> menu_item_;  // while the context menu is open
  QTreeWidgetItem* renaming_ = nullptr;
  category_selection filter_;
};

}  // namespace mnemara
