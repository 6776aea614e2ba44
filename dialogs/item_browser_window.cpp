/*
 * A top-level window for finding and editing a learning_session's items. A search field and a
 * category tree feed item_browser, whose rows an item_table_model shows in a sortable table; two
 * panes edit the current row's question and answer, and buttons run item actions on the selected
 * rows. The panes keep the item (edited_) and its texts as they were loaded (loaded_); save_edit
 * writes only when the panes differ from those texts, and it runs before a change of row, a model
 * reset, an action and closing. Every write happens between hooks_.before_change, which may
 * refuse, and hooks_.after_change. follow_changes and activation events keep the rows in step with
 * changes made elsewhere, and keep the panes' item when it can still be found.
 */
#include "dialogs/item_browser_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "dialogs/browser_texts.h"
#include "dialogs/item_table_model.h"
#include "dialogs/natural_size.h"
#include "session/category_editor.h"
#include "session/learning_session.h"
#include "session/line_feeds.h"

namespace mnemara {
namespace {

QString qt_text(const std::string& text) { return QString::fromStdString(text); }

// The order of the buttons on screen. action_button finds a button by its position in this array,
// because buttons_ is filled in the same order.
constexpr item_action button_actions[] = {item_action::move, item_action::remove,
                                          item_action::forget, item_action::review_tomorrow,
                                          item_action::due_today};

bilingual_text button_text(item_action action) {
  switch (action) {
    case item_action::move:
      return browser_text::move;
    case item_action::remove:
      return browser_text::remove;
    case item_action::forget:
      return browser_text::forget;
    case item_action::review_tomorrow:
      return browser_text::review_tomorrow;
    case item_action::due_today:
      // due_today leaves the switch, so the single return after it also covers any other value.
      break;
  }
  return browser_text::due_today;
}

// Each tree item stores its category index under this role; the "all categories" item stores -1.
constexpr int category_role = Qt::UserRole;

}  // namespace

item_browser_window::item_browser_window(QWidget* parent, learning_session& session,
                                         text_language language, browser_hooks hooks)
    : QWidget(parent, Qt::Window),
      session_(session),
      language_(language),
      hooks_(std::move(hooks)),
      browser_(session),
      actions_(session) {
  setWindowTitle(text(browser_text::title));
  // The model is created before build_layout, because the table and its header widths read from
  // it.
  model_ = new item_table_model(browser_, language_, this);
  // A search, a filter or a sort replaces the rows: an edit in the panes
  // reaches its own item first, and the panes follow the view, which
  // forgets its current row silently. Rows found again after a change
  // elsewhere keep the panes as they are.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    // keep_panes_ is true only inside reload_keeping_panes. There show_edited_item restores the
    // panes after the reset, instead of saving and clearing them here.
    if (!keep_panes_) save_edit();
  });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    if (!keep_panes_) current_row_changed(-1);
  });
  build_layout();
  build_keys();
  fill_category_tree();
  // A first search with empty text loads the rows and sets the match count.
  search({});
  // Room for the columns and the panes, within the screen (1024x600, 200 %).
  fit_natural_size(*this, parent, {960, 640});
}

item_browser_window::~item_browser_window() = default;

QString item_browser_window::text(bilingual_text t) const {
  return QString::fromUtf8(in_language(t, language_));
}

QPushButton* item_browser_window::action_button(item_action action) const {
  const auto at = std::find(std::begin(button_actions), std::end(button_actions), action);
  // Every item_action appears in button_actions, so find always hits and the index points into
  // buttons_.
  return buttons_[static_cast<std::size_t>(at - std::begin(button_actions))];
}

void item_browser_window::build_layout() {
  search_ = new QLineEdit(this);
  search_->setPlaceholderText(text(browser_text::search_hint));
  search_->setClearButtonEnabled(true);
  matches_ = new QLabel(this);
  connect(search_, &QLineEdit::textChanged, this, &item_browser_window::search);

  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // No current item, or "all categories", gives -1 and removes the category filter.
    const int category = item ? item->data(0, category_role).toInt() : -1;
    model_->reload(
        [&] { browser_.filter_category(category < 0 ? std::nullopt : std::optional(category)); });
    show_matches();
  });

  // Before the table: its first sort clears them.
  question_ = new QPlainTextEdit(this);
  answer_ = new QPlainTextEdit(this);
  // The panes stay disabled until a row is loaded. The event filter gives them Ctrl+Enter to save
  // and Escape to revert.
  for (QPlainTextEdit* pane : {question_, answer_}) {
    pane->setToolTip(text(browser_text::edit_hint));
    pane->installEventFilter(this);
    pane->setEnabled(false);
  }
  table_ = new QTableView(this);
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  // Rows of one height: the view never measures rows it does not show.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  // Widths from the titles (both languages' fit), not from the rows: a
  // million rows are not measured.
  const QFontMetrics metrics = table_->horizontalHeader()->fontMetrics();
  for (int column = 0; column < browser_column_count; ++column) {
    const QString title = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // The first two columns get 20 average character widths, the next two 13, and the rest only
    // their title. Every column is at least its title plus three characters. Example: with 8-pixel
    // characters and a 60-pixel title, column 0 gets max(160, 84) = 160.
    const int texts = (column < 2 ? 20 : column < 4 ? 13 : 0) * metrics.averageCharWidth();
    table_->horizontalHeader()->resizeSection(
        column, std::max(texts, metrics.horizontalAdvance(title) + 3 * metrics.averageCharWidth()));
  }
  // No order until a header is clicked: the lists' own.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table_->setSortingEnabled(true);
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { current_row_changed(current.row()); });

  auto* splitter = new QSplitter(this);
  splitter->addWidget(tree_);
  splitter->addWidget(table_);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({200, 760});

  auto* panes = new QHBoxLayout;
  for (const auto& [label, pane] :
       {std::pair{browser_text::question, question_}, std::pair{browser_text::answer, answer_}}) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(text(label), this));
    column->addWidget(pane);
    panes->addLayout(column);
  }

  // Two rows of three: one row of six is wider than a 1280x800 screen at
  // 200 % in Polish.
  auto* buttons = new QGridLayout;
  constexpr int per_row = 3;
  const auto place = [buttons](QPushButton* button) {
    // A button's place comes from the number of widgets already in the grid. The sixth (at = 5)
    // goes to row 1, column 2, so five actions and "select all" fill two rows of three.
    const int at = buttons->count();
    buttons->addWidget(button, at / per_row, at % per_row);
  };
  for (const item_action action : button_actions) {
    auto* button = new QPushButton(text(button_text(action)), this);
    connect(button, &QPushButton::clicked, this, [this, action] { act(action); });
    place(button);
    buttons_.push_back(button);
  }
  auto* select_all = new QPushButton(text(browser_text::select_all), this);
  connect(select_all, &QPushButton::clicked, table_, &QTableView::selectAll);
  place(select_all);
  // The empty stretching column after the buttons keeps them packed to the left.
  buttons->setColumnStretch(per_row, 1);

  status_ = new QLabel(this);
  auto* top = new QHBoxLayout;
  top->addWidget(search_, 1);
  top->addWidget(matches_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(splitter, 3);
  layout->addLayout(panes, 1);
  layout->addLayout(buttons);
  layout->addWidget(status_);
  // The table's filter handles Delete, F2 and Enter.
  table_->installEventFilter(this);
}

void item_browser_window::build_keys() {
  auto* find = new QShortcut(QKeySequence("Ctrl+F"), this);
  connect(find, &QShortcut::activated, this, [this] {
    search_->setFocus();
    search_->selectAll();
  });
  auto* move = new QShortcut(QKeySequence(Qt::Key_F2), this);
  connect(move, &QShortcut::activated, this, [this] { act(item_action::move); });
}

void item_browser_window::fill_category_tree() {
  const QTreeWidgetItem* current = tree_->currentItem();
  // The current category is remembered so it can be selected again once the tree is rebuilt.
  const int kept = current ? current->data(0, category_role).toInt() : -1;
  // While the tree is blocked, clearing it and setting its current item send no
  // currentItemChanged, so the table's filter is left as it was.
  const QSignalBlocker quiet(tree_);
  tree_->clear();
  auto* all = new QTreeWidgetItem(tree_, QStringList{text(browser_text::all_categories)});
  all->setData(0, category_role, -1);
  const category_editor categories(session_);
  std::vector<QTreeWidgetItem*> items;
  for (int k = 0; k < categories.count(); ++k) {
    // All items are created before any is attached, because a category's parent may have a higher
    // index than the category itself.
    items.push_back(new QTreeWidgetItem(QStringList{qt_text(categories.name(k))}));
    items.back()->setData(0, category_role, k);
  }
  for (int k = 0; k < categories.count(); ++k) {
    QTreeWidgetItem* parent =
        categories.is_root(k) ? all : items[static_cast<std::size_t>(categories.parent(k))];
    parent->addChild(items[static_cast<std::size_t>(k)]);
  }
  tree_->expandItem(all);
  // The remembered category is selected again only if its index still exists; otherwise "all
  // categories" is selected.
  tree_->setCurrentItem(
      kept >= 0 && kept < categories.count() ? items[static_cast<std::size_t>(kept)] : all);
}

void item_browser_window::search(const QString& typed) {
  model_->reload([&] { browser_.search(typed.toStdString()); });
  show_matches();
}

void item_browser_window::refresh() {
  reload_keeping_panes([this] { browser_.refresh(); });
  show_matches();
}

void item_browser_window::follow_changes() {
  // Not under an open question: its answer acts on the rows it was asked
  // about. The change is caught once it is answered.
  if (QApplication::activeModalWidget()) return;
  if (browser_.rows_outdated()) {
    reload_keeping_panes([this] { browser_.follow(); });
    show_matches();
    return;
  }
  // The result is cells when the rows are the same ones and only their contents may differ.
  if (browser_.follow() != browser_follow::cells) return;
  // The same rows: only the visible cells are read again.
  model_->all_changed();
  // The panes reload the item's new texts only when nothing was typed and the item was not lost.
  if (edited_ && !edited_gone_ && !panes_changed()) load_panes(*edited_);
}

void item_browser_window::reload_keeping_panes(const std::function<void()>& change) {
  // The flag stops the reset handlers from saving and clearing the panes during this reload.
  // show_edited_item then brings the item back into view.
  keep_panes_ = true;
  model_->reload(change);
  keep_panes_ = false;
  show_edited_item();
}

void item_browser_window::show_edited_item() {
  if (!edited_ || edited_gone_) return;
  const bool typed = panes_changed();
  // An address among the rows may be another item's now: the texts decide.
  if (!browser_.holds(*edited_, loaded_)) {
    if (!typed) {
      clear_panes();
      return;
    }
    edited_gone_ = true;
    status_->setText(text(browser_text::edited_item_gone));
    return;
  }
  const std::optional<std::size_t> row = browser_.index_of(*edited_);
  if (!row) return;  // no longer among the matches: the panes keep it
  const QModelIndex index = model_->index(static_cast<int>(*row), 0);
  {
    const QSignalBlocker quiet(table_->selectionModel());
    // Blocking the selection model stops current_row_changed, which would save and reload the
    // panes.
    table_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  table_->viewport()->update();
  if (!typed) load_panes(*edited_);
}

void item_browser_window::show_matches() {
  const query_error& error = browser_.error();
  if (error.reason) {
    matches_->setText(qt_text(error_text(error, language_)));
    search_->setToolTip(matches_->text());
  } else {
    // The text is built in a 128-byte buffer; snprintf cuts anything longer.
    char line[128];
    std::snprintf(line, sizeof line, in_language(browser_text::matches, language_),
                  browser_.row_count());
    matches_->setText(QString::fromUtf8(line));
    search_->setToolTip({});
  }
}

void item_browser_window::current_row_changed(int row) {
  // A refused save keeps the panes and their item as they are.
  if (!save_edit()) return;
  // A row is shown only when it is within the rows and the browser is not stale; otherwise the
  // panes are cleared.
  const bool shown =
      row >= 0 && static_cast<std::size_t>(row) < browser_.row_count() && !browser_.stale();
  if (shown) {
    load_panes(browser_.row(static_cast<std::size_t>(row)));
  } else {
    clear_panes();
  }
}

void item_browser_window::load_panes(const item_ref& item) {
  edited_ = item;
  edited_gone_ = false;
  // The category is kept so that offer_to_keep can add typed text as a new item in the same
  // category.
  edited_category_ = item.category();
  loaded_ = item_browser::edit_of(item);
  revert_edit();
  question_->setEnabled(true);
  answer_->setEnabled(true);
}

void item_browser_window::clear_panes() {
  edited_.reset();
  edited_gone_ = false;
  loaded_ = {};
  revert_edit();
  question_->setEnabled(false);
  answer_->setEnabled(false);
}

void item_browser_window::revert_edit() {
  question_->setPlainText(qt_text(with_line_feeds(loaded_.question)));
  answer_->setPlainText(qt_text(with_line_feeds(loaded_.answer)));
}

bool item_browser_window::panes_changed() const {
  return question_->toPlainText().toStdString() != with_line_feeds(loaded_.question) ||
         answer_->toPlainText().toStdString() != with_line_feeds(loaded_.answer);
}

bool item_browser_window::save_edit() {
  // Nothing loaded or nothing typed counts as saved, and nothing is written.
  if (!edited_ || !panes_changed()) return true;
  item_edit edited = loaded_;
  edited.question = question_->toPlainText().toStdString();
  edited.answer = answer_->toPlainText().toStdString();
  // A refusal returns false. current_row_changed then keeps the panes, and closeEvent keeps the
  // window open.
  if (!hooks_.before_change()) return false;
  // Asked again even when it looked gone: an item a review had set aside
  // is back once the review ended.
  if (browser_.save(*edited_, loaded_, edited) == browser_save::saved) {
    // loaded_ is read again from the stored item, so later comparisons and holds checks use what
    // is now stored.
    loaded_ = item_browser::edit_of(*edited_);
    edited_gone_ = false;
    if (const std::optional<std::size_t> row = browser_.index_of(*edited_))
      model_->row_changed(static_cast<int>(*row));
    status_->setText(text(browser_text::saved));
  } else {
    // When the save does not succeed, the user chooses between keeping the typed text as a new
    // item and dropping it. Either way the panes are cleared and true is returned.
    offer_to_keep(edited);
  }
  hooks_.after_change();
  return true;
}

void item_browser_window::offer_to_keep(const item_edit& edited) {
  QMessageBox box(QMessageBox::Question, text(browser_text::edited_item_gone_caption),
                  text(browser_text::keep_typed_text), QMessageBox::NoButton, this);
  QPushButton* keep = box.addButton(text(browser_text::keep), QMessageBox::YesRole);
  box.addButton(text(browser_text::discard), QMessageBox::NoRole);
  // Enter alone keeps what was typed.
  box.setDefaultButton(keep);
  box.exec();
  const bool kept = box.clickedButton() == keep;
  if (kept) browser_.keep_as_new(edited, edited_category_);
  clear_panes();
  status_->setText(kept ? text(browser_text::kept_as_new) : QString());
}

std::vector<std::size_t> item_browser_window::selected_rows() const {
  std::vector<std::size_t> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows())
    rows.push_back(static_cast<std::size_t>(index.row()));
  // Sorted, because selectedRows follows the order of selection rather than the order of the rows.
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool item_browser_window::confirm(item_action action, std::size_t n) {
  QMessageBox box(QMessageBox::Question, qt_text(action_caption(action, language_)),
                  qt_text(action_question(action, n, language_)), QMessageBox::NoButton, this);
  QPushButton* yes = box.addButton(text(browser_text::yes), QMessageBox::YesRole);
  QPushButton* no = box.addButton(text(browser_text::no), QMessageBox::NoRole);
  // Enter alone changes nothing.
  box.setDefaultButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

std::optional<std::size_t> item_browser_window::run(item_action action,
                                                    const item_selection& selection,
                                                    std::optional<int> category) {
  switch (action) {
    case item_action::move:
      // A move always comes with a category, because act returns early when none was chosen.
      return actions_.move(selection, *category);
    case item_action::remove:
      return actions_.remove(selection);
    case item_action::forget:
      return actions_.forget(selection);
    case item_action::review_tomorrow:
      return actions_.review_tomorrow(selection);
    case item_action::due_today:
      break;
  }
  return actions_.due_today(selection);
}

void item_browser_window::act(item_action action) {
  // The panes are saved first, so the action works on the stored texts.
  save_edit();
  const std::vector<std::size_t> rows = selected_rows();
  // First: the categories dialog below may change the database too.
  if (rows.empty() || !hooks_.before_change()) return;
  std::optional<int> category;
  if (action == item_action::move) {
    category = hooks_.choose_category();
    fill_category_tree();  // the dialog may have created categories
    if (!category) return;
  }
  if (!confirm(action, rows.size())) return;
  // No count back means the rows had changed, and the status says so instead of giving a number
  // done.
  const std::optional<std::size_t> changed = run(action, browser_.selection(rows), category);
  // refresh reloads the rows but keeps the panes' item where it can still be found.
  refresh();
  status_->setText(changed ? qt_text(action_done(action, *changed, language_))
                           : text(browser_text::list_changed));
  hooks_.after_change();
}

bool item_browser_window::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (watched == table_) {
    if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_F2) {
      // Delete removes and F2 moves the selected rows. Returning true stops the table from
      // handling the key itself.
      act(key->key() == Qt::Key_Delete ? item_action::remove : item_action::move);
      return true;
    }
    // Enter moves to the question pane only when an item is loaded; otherwise the table gets the
    // key.
    if (enter && edited_) {
      question_->setFocus();
      return true;
    }
  } else if (watched == question_ || watched == answer_) {
    // Ctrl+Enter saves; a plain Enter still starts a new line in the pane.
    if (enter && (key->modifiers() & Qt::ControlModifier)) {
      save_edit();
      return true;
    }
    // Escape puts back the texts as they were loaded and throws away what was typed.
    if (key->key() == Qt::Key_Escape) {
      revert_edit();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void item_browser_window::closeEvent(QCloseEvent* event) {
  // What was typed reaches its item (or is offered to be kept) first.
  if (!save_edit()) {
    // Ignoring the event leaves the window open with its panes unchanged.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void item_browser_window::changeEvent(QEvent* event) {
  // A review's grade, a sync or an import in the main window may have
  // changed the lists meanwhile.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && browser_.outdated())
    refresh();
  QWidget::changeEvent(event);
}

}  // namespace mnemara
