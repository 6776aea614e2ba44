// The real window on the offscreen platform, started by the shell with its
// own settings and documents folders: keys go in as the keyboard sends
// them, modal boxes are answered, the panes are read.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/bilingual_text.h"
#include "tests/support/database_fixture.h"
#include "tests/support/qt_wait.h"
#include "ui/main_window.h"
#include "ui/shell.h"

namespace mnemara::testing {

// Sets an environment variable for one test.
class scoped_env {
 public:
  scoped_env(const char* name, const std::string& value);
  ~scoped_env();
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class window_fixture : public database_fixture {
 protected:
  window_fixture();
  ~window_fixture() override;

  // data/elements.bin holding one item with these texts, due today (day 100
  // of the database) after 3 reviews.
  void write_one_due_item(const std::string& q, const std::string& a);

  // Where the shell finds its settings: write them there before start().
  std::string settings_file() const { return dir.file("config/Mnemara/Mnemara.conf"); }
  main_window& start(text_language language = text_language::english);
  // Closes the window as Ctrl+Q does: the database is saved.
  void close_window();

  // A key to whatever has the focus, as the keyboard would send it. The
  // offscreen platform has no window manager to give the activation back
  // after a dialog, so the window takes it first.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Answers the next message box with the button of that text; what it
  // said ("caption|text") goes to `said`.
  void answer_next_box(const QString& button, std::string* said);
  std::string question_text() const;

  std::unique_ptr<shell> app;

 private:
  scoped_env config_;
  scoped_env documents_;
};

}  // namespace mnemara::testing
