// Edit > Browse items: the item browser beside the main window. It closes
// a running review (the screen leaves it as before a sync) when it opens
// and before each change it makes, and follows the changes made here.
#include <QAbstractEventDispatcher>

#include "dialogs/categories_dialog.h"
#include "dialogs/item_browser_window.h"
#include "session/category_editor.h"
#include "ui/main_window.h"

namespace mnemara {

void main_window::browse_items() {
  finish_start_up();
  if (browser_) {
    browser_->show();
    browser_->raise();
    browser_->activateWindow();
    return;
  }
  if (!screen_->leave_for_command()) return;
  browser_hooks hooks;
  hooks.before_change = [this] { return screen_ && !closed_ && screen_->leave_for_command(); };
  hooks.after_change = [this] {
    if (screen_ && !closed_) screen_->counts_changed();
  };
  hooks.choose_category = [this]() -> std::optional<int> {
    // A copy: the choice is the items' category, not the one for new items.
    settings scratch = settings_;
    const categories_dialog_result chosen = run_categories_dialog(
        browser_, category_editor(*session_), scratch, selection_mode::new_items, language_);
    if (!chosen.accepted) return std::nullopt;
    return chosen.chosen;
  };
  browser_ = new item_browser_window(this, *session_, language_, std::move(hooks));
  browser_->setAttribute(Qt::WA_DeleteOnClose);
  // The change notice: each time this window has done its work (a grade,
  // an edit, a sync, an import, a deletion) and waits for the next event.
  // Nothing changed costs two comparisons; not inside a session call.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, browser_,
          [this] {
            if (browser_ && !busy() && !closed_) browser_->follow_changes();
          });
  browser_->show();
}

}  // namespace mnemara
