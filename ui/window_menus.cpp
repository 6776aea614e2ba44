// The main window's menu bar: File, Edit, Sync and Help with their keys, and
// the Stop and Skip buttons of the bar itself.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "sync/sync_engine.h"
#include "ui/main_window.h"
#include "ui/window_texts.h"

namespace mnemara {

// Every menu command is built here. The action shows its label in the current language and gets
// its key, and it is stored in actions_ at its command's enum value, where the Sync menu below
// looks it up again. A second call with the same command would overwrite the stored pointer.
QAction* main_window::add_command(QMenu* menu, window_command command, const bilingual_text& label,
                                  const QKeySequence& key, std::function<void()> handler) {
  QAction* a = menu->addAction(tr_text(label));
  a->setShortcut(key);
  // WindowShortcut makes the key work whenever this window is active, even while the menu is
  // closed.
  a->setShortcutContext(Qt::WindowShortcut);
  // The guard is checked at each trigger, not when the menu is built: once screen_ is gone or the
  // window is closed, a key or a click does nothing.
  connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] {
    if (screen_ && !closed_) handler();
  });
  actions_[static_cast<std::size_t>(command)] = a;
  return a;
}

void main_window::build_menus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(tr_text(window_text::file_menu));
  add_command(file, window_command::settings, window_text::settings, QKeySequence("Ctrl+,"),
              [this] { settings_box(); });
  add_command(file, window_command::fonts, window_text::fonts, QKeySequence("Ctrl+Shift+F"),
              [this] { fonts_box(); });
  add_command(file, window_command::import_file, window_text::import_from_file,
              QKeySequence("Ctrl+O"), [this] { import_from_file(); });
  QMenu* network =
      file->addMenu(tr_text(window_text::import_export))->addMenu(tr_text(window_text::network));
  add_command(network, window_command::autosync, window_text::autosync, QKeySequence("F5"),
              [this] { run_sync(sync_command::autosync, SYNC_AUTO); });
  network->addSeparator();
  add_command(network, window_command::import_database, window_text::import_database,
              QKeySequence("Ctrl+Shift+I"),
              [this] { run_sync(sync_command::import_database, SYNC_IMPORT); });
  network->addSeparator();
  add_command(network, window_command::sync_account, window_text::sync_account,
              QKeySequence("Ctrl+Shift+A"), [this] { sync_account_box(); });
  network->addSeparator();
  add_command(network, window_command::export_database, window_text::export_database,
              QKeySequence("Ctrl+Shift+E"),
              [this] { run_sync(sync_command::export_database, SYNC_EXPORT); });
  file->addSeparator();
  QAction* exit = add_command(file, window_command::exit, window_text::exit, QKeySequence("Ctrl+Q"),
                              [this] { close(); });
  // add_command set Ctrl+Q alone, and setShortcuts replaces that list, so Ctrl+Q is given again
  // beside Alt+F4.
  exit->setShortcuts({QKeySequence("Ctrl+Q"), QKeySequence("Alt+F4")});

  edit_menu_ = bar->addMenu(tr_text(window_text::edit_menu));
  // With an empty key sequence the action owns no shortcut. The text set next only shows the key
  // after a tab, in the menu's key column.
  QAction* del =
      add_command(edit_menu_, window_command::delete_item, window_text::delete_item, QKeySequence(),
                  [this] { screen_->request_delete(delete_origin::edit_menu); });
  // Delete itself goes through the key handling (its own wording and dead
  // time): the menu shows the key without claiming it.
  del->setText(tr_text(window_text::delete_item) + "\t" +
               QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText));
  add_command(edit_menu_, window_command::cancel_last_grade, window_text::cancel_last_grade,
              QKeySequence("Ctrl+Z"), [this] {
                // finish_start_up runs before the grade is undone, as it also does at the start of
                // browse_items.
                finish_start_up();
                screen_->cancel_last_grade();
              });
  QAction* edit = add_command(edit_menu_, window_command::edit_mode, window_text::edit_mode,
                              QKeySequence("Ctrl+E"), [this] {
                                // The refresh follows the toggle so the edit menu matches the new
                                // mode at once, not only when the menu next opens.
                                screen_->toggle_edit_mode();
                                update_edit_menu();
                              });
  // Because the action is checkable, Qt flips its check mark itself on each trigger, before the
  // handler runs.
  edit->setCheckable(true);
  add_command(edit_menu_, window_command::browse_items, window_text::browse_items,
              QKeySequence("Ctrl+B"), [this] { browse_items(); });
  add_command(edit_menu_, window_command::categories, window_text::categories, QKeySequence(),
              [this] { categories_box(); });
  // The Edit menu is refreshed each time it opens, so its state also follows changes made without
  // the menu.
  connect(edit_menu_, &QMenu::aboutToShow, this, &main_window::update_edit_menu);

  // The network's commands at the top as well: the same actions, so one key
  // each still reaches them.
  QMenu* sync = bar->addMenu(tr_text(window_text::sync_menu));
  // These lines must come after the network entries, whose add_command calls filled the actions_
  // slots read here.
  sync->addAction(action(window_command::autosync));
  sync->addSeparator();
  sync->addAction(action(window_command::import_database));
  sync->addAction(action(window_command::export_database));
  sync->addSeparator();
  sync->addAction(action(window_command::sync_account));

  QMenu* help = bar->addMenu(tr_text(window_text::help_menu));
  add_command(help, window_command::about, window_text::about, QKeySequence("Alt+/"),
              [this] { about(); });
  add_command(help, window_command::statistics, window_text::statistics, QKeySequence("Ctrl+I"),
              [this] { statistics(); });

  // The two buttons of the menu bar itself.
  QAction* stop = bar->addAction(tr_text(window_text::stop));
  stop->setToolTip(tr_text(window_text::stop_tip));
  connect(stop, &QAction::triggered, this, [this] {
    if (screen_ && !closed_) screen_->stop();
  });
  // Stored by hand in the slot add_command would have filled, so Stop is found by its command like
  // the rest.
  actions_[static_cast<std::size_t>(window_command::stop)] = stop;
  QAction* skip = bar->addAction(tr_text(window_text::skip));
  skip->setToolTip(tr_text(window_text::skip_tip));
  // Only Skip gets a key here, the Ctrl+Right its tip names; Stop gets none, and only its tip
  // names Esc.
  skip->setShortcut(QKeySequence("Ctrl+Right"));
  skip->setShortcutContext(Qt::WindowShortcut);
  connect(skip, &QAction::triggered, this, [this] {
    if (screen_ && !closed_) screen_->skip();
  });
  actions_[static_cast<std::size_t>(window_command::skip)] = skip;
  // Both buttons start disabled; nothing in this function turns them on.
  stop->setEnabled(false);
  skip->setEnabled(false);
}

}  // namespace mnemara
