// Start-up on a database that cannot be read: the box says which file and
// why, and offers the newest backup that reads or to quit.
#include <QMessageBox>
#include <filesystem>
#include <string>

#include "core/database.h"
#include "platform/file_lock.h"
#include "settings/settings_file.h"
#include "tests/support/bin_builder.h"
#include "tests/ui/window_fixture.h"

namespace mnemara {
namespace {

// Fixture for start-up on a damaged database: its constructor leaves a cut-off elements.bin in
// data/ and points the saved settings there, keeping the intact bytes in whole for backups and for
// comparing afterwards.
class damaged_database_test : public testing::window_fixture {
 protected:
  // Two items; the file on disk is cut inside the second.
  damaged_database_test() {
    // The backups folder starts empty; only the first test puts a readable backup into it, so the
    // second starts with none to offer.
    std::filesystem::create_directories(dir.file("data/backups"));
    whole = testing::two_item_database();
    // Dropping the last four bytes leaves the second item unfinished, which the expected messages
    // report as "item 2".
    dir.write("data/elements.bin", whole.substr(0, whole.size() - 4));
    settings s;
    s.pathtodatadir = dir.file("data/");
    save_settings(s, settings_file());
  }

  std::string whole;
};

TEST_F(damaged_database_test, TheBackupOfferedOpensInTheDamagedFilesPlace) {
  // The date in the file name is what the offer and its button name, so answering that button
  // picks this backup.
  dir.write("data/backups/elements-2007-01-20.bin", whole);
  std::string said;
  answer_next_box("Open the backup of 2007-01-20", &said);
  start();
  EXPECT_NE(said.find("Damaged Database|elements.bin in " + dir.file("data/") +
                      " cannot be read: it ends in the middle of item 2"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("The newest backup that reads is of 2007-01-20 (items: 2)."),
            std::string::npos)
      << said;
  // Two items after start-up show that the backup, not the damaged file, was loaded.
  EXPECT_EQ(element_count(), 2u);
  EXPECT_NE(question_text().find("Items: 2;"), std::string::npos) << question_text();
  close_window();
  // Closing saves over the damaged file, so its bytes now equal the backup's.
  EXPECT_EQ(dir.read("data/elements.bin"), whole);
}

TEST_F(damaged_database_test, WithoutABackupQuittingEndsWithOneAndTheLockReleased) {
  std::string said;
  shell_options options;
  options.settings_file = settings_file();
  // The shell is made by hand here so that the language is Polish and the exit code of start() can
  // be checked.
  options.single_instance = false;
  options.language = text_language::polish;
  app = std::make_unique<shell>(options);
  answer_next_box("Zakończ", &said);
  EXPECT_EQ(app->start(), 1);
  EXPECT_NE(said.find("Uszkodzona baza danych|Nie można odczytać pliku elements.bin w " +
                      dir.file("data/") + ": kończy się w połowie jednostki 2"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("nie ma czytelnej kopii"), std::string::npos) << said;
  // Quitting removes the lock file, and a new lock on the same path is held at once, so nothing
  // else still holds it.
  EXPECT_FALSE(dir.exists("data/lockfile"));
  const platform::file_lock other(dir.file("data/lockfile"));
  EXPECT_EQ(other.status(), platform::file_lock::state::held);
}

}  // namespace
}  // namespace mnemara
