// File > Import from file... in the real window: the file dialog is
// answered, the items arrive in the open database and the status says so.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <string>

#include "tests/support/modal_answer.h"
#include "tests/ui/window_fixture.h"
#include "ui/review_button.h"

namespace mnemara {
namespace {

using testing::wait_until;

class window_import_test : public testing::window_fixture {};

TEST_F(window_import_test, TheMenuEntryImportsTheChosenFileIntoTheOpenDatabase) {
  dir.write("words.tsv", "dom\thouse\tpolish\nkot\tcat\tpolish\n");
  main_window& w = start();
  EXPECT_FALSE(w.button(screen_control::queue_button)->isEnabled());
  const std::string file = dir.file("words.tsv");
  // Answered through its object: a file dialog is slow to build on a busy
  // machine, and nothing here needs it to take the keyboard.
  testing::when_shown<QFileDialog>(nullptr, [&](QFileDialog* dialog) {
    dialog->selectFile(QString::fromStdString(file));
    static_cast<QDialog*>(dialog)->accept();  // as Open does
  });
  w.action(window_command::import_file)->trigger();
  EXPECT_EQ(question_text().substr(0, question_text().find('\n')),
            "Imported 2 items (2 to the queue, 0 with their schedule), 0 media files.");
  EXPECT_EQ(app->session().counts().queued, 2u);
  // The screen follows the new counts: the queue can be learnt from now.
  EXPECT_TRUE(wait_until([&] { return w.button(screen_control::queue_button)->isEnabled(); }));
  close_window();

  main_window& polish = start(text_language::polish);
  EXPECT_EQ(polish.action(window_command::import_file)->text().toStdString(),
            "Importuj z pliku...");
}

}  // namespace
}  // namespace mnemara
