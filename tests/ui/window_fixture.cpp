/*
 * Runs the real application shell for UI tests, with XDG_CONFIG_HOME and XDG_DOCUMENTS_DIR pointed
 * into the fixture's temporary dir. Tests write data and settings first, then call start, which
 * builds the shell and waits for its window to become active. press, question_text and
 * close_window dereference app, so they need start to have run.
 */
#include "tests/ui/window_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdlib>

#include "tests/support/bin_builder.h"
#include "tests/support/modal_answer.h"

namespace mnemara::testing {

scoped_env::scoped_env(const char* name, const std::string& value) : name_(name) {
  // The old value is copied at once because a later setenv may reuse the storage that getenv
  // returned.
  if (const char* old = std::getenv(name)) old_ = old;
  setenv(name, value.c_str(), 1);
}

scoped_env::~scoped_env() {
  // Restores a variable that existed before, otherwise removes the one this object added.
  if (old_)
    setenv(name_, old_->c_str(), 1);
  else
    unsetenv(name_);
}

window_fixture::window_fixture()
    : config_("XDG_CONFIG_HOME", dir.file("config")),
      documents_("XDG_DOCUMENTS_DIR", dir.file("documents")) {}

// Resetting in the body destroys the shell before any member is torn down, including the scoped
// environment variables.
window_fixture::~window_fixture() { app.reset(); }

main_window& window_fixture::start(text_language language) {
  shell_options options;
  options.settings_file = settings_file();
  options.single_instance = false;
  options.language = language;
  // Each call replaces any earlier shell, so start may follow close_window in the same test.
  app = std::make_unique<shell>(options);
  EXPECT_EQ(app->start(), std::nullopt);
  main_window& w = app->window();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w, wait_ceiling_ms));
  return w;
}

void window_fixture::close_window() {
  app->window().close();
  app.reset();
}

void window_fixture::press(int key, Qt::KeyboardModifiers modifiers) {
  main_window& w = app->window();
  if (!w.isActiveWindow()) w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, wait_ceiling_ms));
  // Keys go to the focused widget, or to the window if none has focus, and pending events are
  // processed so their effects show on return.
  QWidget* target = QApplication::focusWidget();
  QTest::keyClick(target ? target : &w, static_cast<Qt::Key>(key), modifiers);
  QCoreApplication::processEvents();
}

void window_fixture::answer_next_box(const QString& button, std::string* said) {
  // Arms a handler for the next shown message box. said gets title|text, plus |informative text
  // when there is some. The button whose text matches exactly, mnemonic ampersand included, is
  // clicked.
  when_shown<QMessageBox>(nullptr, [button, said](QMessageBox* box) {
    if (said) {
      *said = (box->windowTitle() + "|" + box->text()).toStdString();
      if (!box->informativeText().isEmpty()) *said += "|" + box->informativeText().toStdString();
    }
    for (QAbstractButton* b : box->buttons())
      if (b->text() == button) b->click();
  });
}

std::string window_fixture::question_text() const {
  return app->window().pane_widget(pane::question)->toPlainText().toStdString();
}

void window_fixture::write_one_due_item(const std::string& q, const std::string& a) {
  const auto start = static_cast<std::uint32_t>(clock.now() - 100 * 86400);
  dir.write("data/elements.bin", bin_builder()
                                     .header(start, 1)
                                     .category(0, "root")
                                     .element({.tm_t_rpt = 95,
                                               .stm_t_rpt = 85,
                                               .id = 1,
                                               .q = q,
                                               .a = a,
                                               .l_ivl = 10,
                                               .rl_l_ivl = 10,
                                               .ivl = 10,
                                               .rp = 3,
                                               .gr = 4})
                                     .bytes());
}

}  // namespace mnemara::testing
