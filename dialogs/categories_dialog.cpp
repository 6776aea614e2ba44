/*
 * Shows the category model's rows as a tree with one QTreeWidgetItem per category index, kept in
 * items_ at that index, in one of two roles: choose-one, where moving the current item chooses its
 * category at once, or filter, where check boxes become a filter when OK is pressed. Create,
 * rename and delete go through the model. A creation adds one item in place, while a deletion
 * refills the whole tree from the model and keeps the expanded and checked categories it hands
 * back. While a name is being edited, the commands and the menu are held back, and OK and Cancel
 * end the edit rather than the dialog. run_categories_dialog runs the dialog modally and collects
 * its outcome.
 */
#include "dialogs/categories_dialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "dialogs/categories_texts.h"
#include "dialogs/category_item_delegate.h"
#include "dialogs/category_tree_widget.h"

namespace mnemara {
namespace {

// The category's index is stored in column 0 under this role, so an item still finds its category
// while its text holds a typed name or a label with counts.
constexpr int index_role = Qt::UserRole;

QString qt_text(const std::string& text) { return QString::fromStdString(text); }

QString qt_text(bilingual_text text, text_language language) {
  return QString::fromUtf8(in_language(text, language));
}

int index_of(const QTreeWidgetItem* item) { return item->data(0, index_role).toInt(); }

// Returns nullopt only on Cancel. An accepted empty text comes back as an empty string, and
// model_.create decides what to do with it.
std::optional<std::string> ask_name(QWidget* parent, bilingual_text title, bilingual_text prompt,
                                    text_language language) {
  QInputDialog dialog(parent);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(qt_text(title, language));
  dialog.setLabelText(qt_text(prompt, language));
  dialog.setOkButtonText(qt_text(categories_text::ok, language));
  dialog.setCancelButtonText(qt_text(categories_text::cancel, language));
  // The line edit is reached through findChild; without one, the dialog is shown as it is.
  if (auto* line = dialog.findChild<QLineEdit*>()) {
    line->setMaxLength(max_name_chars);
    // Room for a name of some words, within the window.
    const int wanted = line->fontMetrics().averageCharWidth() * 36;
    // With an average character width of 7 the wanted width is 252, and with a parent 300 wide it
    // becomes min(252, 225) = 225.
    line->setMinimumWidth(parent ? std::min(wanted, parent->width() * 3 / 4) : wanted);
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

}  // namespace

categories_dialog_result run_categories_dialog(QWidget* parent, category_editor editor, settings& s,
                                               selection_mode mode, text_language language) {
  categories_dialog dialog(parent, editor, s, mode, language);
  categories_dialog_result result;
  // filter and the settings' acs3 are read after exec whatever the outcome; filter_ is set only by
  // accept in the filter role.
  result.accepted = dialog.exec() == QDialog::Accepted;
  result.filter = dialog.filter();
  result.chosen = s.acs3;
  return result;
}

categories_dialog::categories_dialog(QWidget* parent, category_editor editor, settings& s,
                                     selection_mode mode, text_language language)
    : QDialog(parent),
      model_(editor, s, mode),
      language_(language),
      tree_(new category_tree_widget(this)),
      delegate_(new category_item_delegate(this)) {
  setWindowTitle(qt_text(categories_text::title, language_));
  // Dialogs cover the main window's client area, as its panes do.
  if (parent) setGeometry(parent->window()->geometry());

  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->setUniformRowHeights(true);
  // Long names give way in the middle, so that the counts stay in sight.
  tree_->setTextElideMode(Qt::ElideMiddle);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Names are edited only through the menu, which first shows the bare name.
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setItemDelegate(delegate_);
  connect(delegate_, &QAbstractItemDelegate::closeEditor, this, &categories_dialog::end_rename);
  connect(tree_, &category_tree_widget::menu_requested, this, &categories_dialog::show_menu);
  // In the choose-one role every change of the current item chooses its category, whether it comes
  // from the keyboard, a click, create or show_current_choice after a fill.
  if (model_.chooses_one()) {
    // current is null while the tree is being cleared, and then nothing is chosen.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
      if (current) model_.choose(index_of(current));
    });
  }

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(qt_text(categories_text::ok, language_), QDialogButtonBox::AcceptRole);
  cancel_ =
      buttons->addButton(qt_text(categories_text::cancel, language_), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  // A click leaves the focus in a name being edited, so that OK and Cancel
  // end the edit rather than the focus change committing it.
  ok_->setFocusPolicy(Qt::TabFocus);
  cancel_->setFocusPolicy(Qt::TabFocus);
  connect(buttons, &QDialogButtonBox::accepted, this, &categories_dialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &categories_dialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(tree_);
  auto* legend = new QLabel(qt_text(categories_text::legend, language_), this);
  legend->setObjectName("legend");
  legend->setWordWrap(true);
  layout->addWidget(legend);
  layout->addWidget(buttons);

  build_actions();
  fill();
  tree_->setFocus();
}

void categories_dialog::build_actions() {
  // Each action belongs to the dialog with a WidgetWithChildrenShortcut context, so its keys work
  // wherever the focus is inside the dialog. A trigger does nothing while a name is edited, and
  // the command receives target(): the menu's item while the menu is open, otherwise the current
  // item.
  auto make = [this](bilingual_text label, const QKeySequence& keys,
                     std::function<void(QTreeWidgetItem*)> command) {
    auto* action = new QAction(qt_text(label, language_), this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, command = std::move(command)] {
      if (!busy_editing()) command(target());
    });
    return action;
  };
  create_category_ = make(categories_text::create_category, QKeySequence(Qt::CTRL | Qt::Key_N),
                          [this](QTreeWidgetItem*) { create(nullptr); });
  create_subcategory_ =
      make(categories_text::create_subcategory, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
           [this](QTreeWidgetItem* item) {
             if (item) create(item);
           });
  rename_category_ = make(categories_text::rename_category, QKeySequence(Qt::Key_F2),
                          [this](QTreeWidgetItem* item) {
                            if (item) start_rename(item);
                          });
  delete_category_ = make(categories_text::delete_category, QKeySequence(QKeySequence::Delete),
                          [this](QTreeWidgetItem* item) {
                            // offers_delete is checked again here because the key reaches this
                            // command even though show_menu leaves the action out of the menu.
                            if (item && model_.offers_delete()) remove(item);
                          });
}

// items_ holds one null slot for each category count, so indexes missing from rows stay null.
// Every lookup by an index from expand therefore checks both the range and null.
void categories_dialog::fill(const std::vector<int>& expand) {
  tree_->clear();
  const std::vector<category_row> rows = model_.rows();
  items_.assign(static_cast<std::size_t>(model_.category_count()), nullptr);
  for (const category_row& row : rows) items_[static_cast<std::size_t>(row.index)] = make_item(row);
  attach(rows);
  if (opens_expanded(rows)) tree_->topLevelItem(0)->setExpanded(true);
  for (int k : expand) {
    if (static_cast<std::size_t>(k) < items_.size() && items_[static_cast<std::size_t>(k)]) {
      items_[static_cast<std::size_t>(k)]->setExpanded(true);
    }
  }
  show_current_choice();
}

QTreeWidgetItem* categories_dialog::make_item(const category_row& row) const {
  auto* item = new QTreeWidgetItem(QStringList{qt_text(row.label)});
  item->setData(0, index_role, row.index);
  item->setToolTip(0, QString::fromStdString(model_.counts_tip(row.index, language_)));
  // ItemIsEditable is needed for editItem in start_rename, even though no edit trigger opens an
  // editor by itself.
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
  if (!model_.chooses_one()) {
    flags |= Qt::ItemIsUserCheckable;
    item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
  }
  item->setFlags(flags);
  return item;
}

// Children are hung under their parents before anything enters the tree, so
// the tree takes all of them in one insertion.
void categories_dialog::attach(const std::vector<category_row>& rows) {
  // Items without a parent are gathered here and inserted together at the end.
  QList<QTreeWidgetItem*> top_level;
  for (const category_row& row : rows) {
    QTreeWidgetItem* item = items_[static_cast<std::size_t>(row.index)];
    if (row.parent < 0) {
      top_level.append(item);
    } else {
      items_[static_cast<std::size_t>(row.parent)]->addChild(item);
    }
  }
  tree_->addTopLevelItems(top_level);
}

// The choose-one role shows its category selected; the filter role puts the
// keyboard on the first item without selecting it.
void categories_dialog::show_current_choice() {
  if (!model_.chooses_one()) {
    if (QTreeWidgetItem* first = tree_->topLevelItem(0)) {
      tree_->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
    }
    return;
  }
  // Making the chosen item current also fires currentItemChanged, which chooses the same index
  // again.
  QTreeWidgetItem* chosen = items_[static_cast<std::size_t>(model_.chosen())];
  tree_->setCurrentItem(chosen);
  tree_->scrollToItem(chosen);
}

void categories_dialog::show_menu(QTreeWidgetItem* item, const QPoint& global_pos) {
  if (busy_editing()) return;
  QMenu menu(this);
  menu.addAction(create_category_);
  if (item) {
    menu.addAction(create_subcategory_);
    menu.addAction(rename_category_);
    if (model_.offers_delete()) menu.addAction(delete_category_);
  }
  // menu_item_ is an optional: opened over empty space it holds nullptr, so the commands get no
  // item rather than falling back to the current one.
  menu_item_ = item;
  menu.exec(global_pos);
  // Cleared after exec, so keys pressed later act on the current item again.
  menu_item_.reset();
}

// The menu's commands act on the item it was opened for, their keys on the
// current item.
QTreeWidgetItem* categories_dialog::target() const {
  return menu_item_ ? *menu_item_ : tree_->currentItem();
}

bool categories_dialog::busy_editing() const { return renaming_ || delegate_->editing(); }

void categories_dialog::create(QTreeWidgetItem* parent) {
  const std::optional<std::string> name =
      parent ? ask_name(this, categories_text::create_subcategory,
                        categories_text::new_subcategory_name, language_)
             : ask_name(this, categories_text::create_category, categories_text::new_category_name,
                        language_);
  if (!name) return;
  const int parent_index = parent ? index_of(parent) : no_parent;
  const created_category made = model_.create(*name, parent_index);
  // When the model refuses the creation, the tree stays as it was.
  if (!made.created) return;
  QTreeWidgetItem* item = make_item({made.index, parent_index, model_.label(made.index), false});
  const auto slot = static_cast<std::size_t>(made.index);
  // A new index can lie past the end of items_, so items_ grows with null slots.
  if (items_.size() <= slot) items_.resize(slot + 1, nullptr);
  items_[slot] = item;
  if (parent) {
    parent->addChild(item);
    // The parent is opened so that the new child can be seen and made current.
    parent->setExpanded(true);
  } else {
    tree_->addTopLevelItem(item);
  }
  tree_->setCurrentItem(item);
  tree_->scrollToItem(item);
}

void categories_dialog::start_rename(QTreeWidgetItem* item) {
  // renaming_ is set before the editor opens, so busy_editing holds during the edit and
  // end_rename, connected to closeEditor, knows which item it was.
  renaming_ = item;
  // Editing starts from the bare name, not from the label shown in the tree.
  item->setText(0, qt_text(model_.name(index_of(item))));
  tree_->editItem(item);
  // When no editor opened, the rename ends at once and the label is restored from the model.
  if (!delegate_->editing()) end_rename();
}

void categories_dialog::end_rename() {
  // exchange clears renaming_ first, so a second closeEditor signal returns at the first check.
  QTreeWidgetItem* item = std::exchange(renaming_, nullptr);
  if (!item) return;
  const int index = index_of(item);
  // For any outcome but refused, the item takes the model's label and counts tip back.
  if (model_.rename(index, item->text(0).toStdString()) != rename_outcome::refused) {
    item->setText(0, qt_text(model_.label(index)));
    item->setToolTip(0, QString::fromStdString(model_.counts_tip(index, language_)));
    return;
  }
  // The item keeps the typed name until the tree is filled again. The box
  // waits until the editor has gone, which may have been a focus change.
  QMetaObject::invokeMethod(
      this,
      [this] {
        QMessageBox box(
            QMessageBox::Warning, qt_text(categories_text::name_exists_caption, language_),
            qt_text(categories_text::name_exists, language_), QMessageBox::NoButton, this);
        box.addButton(qt_text(categories_text::ok, language_), QMessageBox::AcceptRole);
        box.exec();
      },
      Qt::QueuedConnection);
}

void categories_dialog::remove(QTreeWidgetItem* item) {
  const int index = index_of(item);
  const std::optional<std::string> question = model_.delete_question(index, language_);
  // Without a question from the model, the category is deleted without asking.
  if (question && !confirm_delete(*question)) return;
  // The model receives the present expanded and checked indexes and returns the ones to keep,
  // which fill then uses.
  const auto kept = model_.remove(index, expanded_categories(), checked_categories());
  fill(kept.expanded);
  // Checks not confirmed with OK yet stay with their categories.
  if (!model_.chooses_one()) {
    // fill set checks from the model's rows; these loops replace them with the kept checks that
    // were not yet confirmed.
    for (QTreeWidgetItem* item : items_) {
      if (item) item->setCheckState(0, Qt::Unchecked);
    }
    for (int k : kept.checked) {
      if (QTreeWidgetItem* item = items_[static_cast<std::size_t>(k)]) {
        item->setCheckState(0, Qt::Checked);
      }
    }
  }
}

bool categories_dialog::confirm_delete(const std::string& question) {
  QMessageBox box(QMessageBox::Question, qt_text(categories_text::deleting_caption, language_),
                  qt_text(question), QMessageBox::NoButton, this);
  QPushButton* yes = box.addButton(qt_text(categories_text::yes, language_), QMessageBox::YesRole);
  QPushButton* no = box.addButton(qt_text(categories_text::no, language_), QMessageBox::NoRole);
  // Enter alone never deletes.
  box.setDefaultButton(no);
  box.exec();
  // Closing the box without a button leaves clickedButton different from yes, which counts as a
  // refusal.
  return box.clickedButton() == yes;
}

std::vector<int> categories_dialog::expanded_categories() const {
  std::vector<int> expanded;
  for (std::size_t k = 0; k < items_.size(); ++k) {
    if (items_[k] && items_[k]->isExpanded()) expanded.push_back(static_cast<int>(k));
  }
  return expanded;
}

void categories_dialog::accept() {
  // During an edit, OK only finishes the edit, and a second OK closes the dialog.
  if (busy_editing()) {
    delegate_->finish();
    return;
  }
  // Only the filter role turns the checked indexes into filter_ through the model.
  if (!model_.chooses_one()) filter_ = model_.accept(checked_categories());
  QDialog::accept();
}

std::vector<int> categories_dialog::checked_categories() const {
  std::vector<int> checked;
  for (std::size_t k = 0; k < items_.size(); ++k) {
    if (items_[k] && items_[k]->checkState(0) == Qt::Checked)
      checked.push_back(static_cast<int>(k));
  }
  return checked;
}

void categories_dialog::reject() {
  // During an edit, Cancel only drops the edit and the dialog stays open.
  if (busy_editing()) {
    delegate_->cancel();
    return;
  }
  QDialog::reject();
}

}  // namespace mnemara
