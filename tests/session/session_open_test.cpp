/*
 * Tests for opening and closing a learning_session on a data directory. An empty directory is
 * created and locked. What is added survives a close and a reopen. A folder that cannot be used
 * reports why in the session's language, and the start banner follows that language. The
 * prediction engine can be started after opening. A cut elements.bin is reported as damaged, and
 * the newest backup that reads is offered. Each test drives one session through a recording_view
 * and checks the results through the database_fixture's counters and its temporary directory.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/database.h"
#include "platform/file_lock.h"
#include "predict/prediction.h"
#include "session/learning_session.h"
#include "session/start_banner.h"
#include "tests/session/recording_view.h"
#include "tests/support/bin_builder.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::recording_view;
using session_open_test = testing::database_fixture;

TEST_F(session_open_test, WhatIsAddedIsThereAfterCloseAndOpen) {
  recording_view view;
  learning_session session(view, text_language::english);
  // An empty directory gives open_result::created rather than opened, and the lockfile exists for
  // as long as the session holds the directory.
  ASSERT_EQ(session.open(dir.path(), prediction_engine::start), open_result::created);
  EXPECT_TRUE(session.is_open());
  EXPECT_TRUE(dir.exists("lockfile"));
  session.add_item("question", "answer", 0, 4);
  // Queueing the same question and answer twice gives nullptr the second time, so the queue keeps
  // a single entry, which the count line in the banner below relies on.
  EXPECT_NE(session.add_to_queue("queued", "item", 0), nullptr);
  EXPECT_EQ(session.add_to_queue("queued", "item", 0), nullptr);
  ASSERT_EQ(session.close(), close_result::closed);
  EXPECT_FALSE(session.is_open());
  EXPECT_FALSE(dir.exists("lockfile"));
  // A second close reports was_not_open instead of failing, so close can be called whatever state
  // the session is in.
  EXPECT_EQ(session.close(), close_result::was_not_open);

  // leave_closed opens the data without starting the prediction engine; the directory now holds
  // data, so the result is opened, not created.
  ASSERT_EQ(session.open(dir.path(), prediction_engine::leave_closed), open_result::opened);
  EXPECT_EQ(element_count(), 1u);
  EXPECT_EQ(queue_count(), 1u);
  // The count line sits between line feeds and carries the one item and one queue entry added
  // before the close.
  EXPECT_NE(session.start_banner().find("\nItems: 1; queue: 1\n"), std::string::npos)
      << session.start_banner();
  EXPECT_EQ(session.close(), close_result::closed);
  // None of the opens, additions or closes showed a message through the view.
  EXPECT_TRUE(view.shown.empty());
}

TEST_F(session_open_test, AFolderThatCannotBeUsedSaysWhyInTheSessionsLanguage) {
  dir.write("plain-file", "not a folder");
  // Each unusable folder is paired with each language: one path whose folders do not exist, and
  // one that runs through a regular file.
  const struct {
    const char* folder;
    text_language language;
    const char* why;
  } cases[] = {
      {"missing/deeper/", text_language::english, "no such file or folder"},
      {"missing/deeper/", text_language::polish, "nie ma takiego pliku ani katalogu"},
      {"plain-file/", text_language::english, "a part of the path is not a folder"},
      {"plain-file/", text_language::polish, "część ścieżki nie jest katalogiem"},
  };
  // A fresh view and session for each case keep one case's language and failure text out of the
  // next.
  for (const auto& c : cases) {
    recording_view view;
    learning_session session(view, c.language);
    // open must fail with not_accessible and leave the session closed; why_not_accessible then
    // holds the reason text.
    EXPECT_EQ(session.open(dir.file(c.folder), prediction_engine::start),
              open_result::not_accessible);
    EXPECT_FALSE(session.is_open());
    EXPECT_EQ(session.why_not_accessible(), c.why) << c.folder;
  }
}

TEST_F(session_open_test, TheBannerSpeaksTheSessionsLanguageWithLineFeeds) {
  // Two elements with tm_t_rpt 0 and 60000; the banner counts both as items but only one as a
  // review for today.
  dir.write("elements.bin", bin_builder()
                                .header(1000000000, 1)
                                .category(0, "root")
                                .element({.tm_t_rpt = 0, .q = "a"})
                                .element({.tm_t_rpt = 60000, .q = "b"})
                                .bytes());
  struct case_t {
    text_language language;
    const char* banner;
  };
  const case_t cases[] = {
      {text_language::english,
       "Mnemara PPC_1.3.41\nReviews for today: 1\nItems: 2; queue: 0\nDays: "},
      {text_language::polish,
       "Mnemara PPC_1.3.41\nPowtórek na dziś: 1\nJednostek: 2; w kolejce: 0\nDni: "},
  };
  for (const case_t& c : cases) {
    recording_view view;
    learning_session session(view, c.language);
    ASSERT_EQ(session.open(dir.path(), prediction_engine::leave_closed), open_result::opened);
    // rfind at position 0 checks only that the banner starts with the expected text; whatever
    // follows "Days: " is not compared.
    EXPECT_EQ(session.start_banner().rfind(c.banner, 0), 0u) << session.start_banner();
    // No carriage return anywhere, so the banner's lines are separated by line feeds alone in
    // every language.
    EXPECT_EQ(session.start_banner().find('\r'), std::string::npos);
    EXPECT_EQ(session.close(), close_result::closed);
  }
}

TEST_F(session_open_test, TheEngineStartsLaterAndQueueTxtIsReadAgainWithoutDuplicates) {
  recording_view view;
  learning_session session(view, text_language::english);
  // Opened with leave_closed, the network stays uninitialised until start_prediction_engine is
  // called.
  ASSERT_EQ(session.open(dir.path(), prediction_engine::leave_closed), open_result::created);
  EXPECT_FALSE(ann_initialised());
  session.start_prediction_engine();
  EXPECT_TRUE(ann_initialised());
  session.start_prediction_engine();  // a second start leaves it running
  EXPECT_TRUE(ann_initialised());

  // The first read of queue.txt adds one entry; the second read of the grown file counts only the
  // new entry, because "one" is already queued, which leaves 2 queued in all.
  dir.write("queue.txt", "<q>one</q>\n<a>1</a>\n");
  EXPECT_EQ(session.read_queue_changes(), 1);
  dir.write("queue.txt", "<q>one</q>\n<a>1</a>\n<q>two</q>\n<a>2</a>\n");
  EXPECT_EQ(session.read_queue_changes(), 1);
  EXPECT_EQ(session.counts().queued, 2u);
  // Queue entries are not elements, so statistics still counts none.
  EXPECT_EQ(session.statistics().elements, 0u);
  EXPECT_EQ(session.close(), close_result::closed);
  // Closing the session also shuts the network down.
  EXPECT_FALSE(ann_initialised());
}

// Two items; the file on disk is cut inside the second.
class damaged_open_test : public testing::database_fixture {
 protected:
  // whole keeps the intact bytes; the file on disk drops its last 4, so the tests compare byte
  // counts and contents against whole.
  damaged_open_test() {
    whole = testing::two_item_database();
    dir.write("elements.bin", whole.substr(0, whole.size() - 4));
  }

  // Nobody holds the directory: another program could take its lock.
  bool lock_released() const {
    // A fresh file_lock on the same lockfile reports held only if nobody else has it; the file is
    // then removed so the check leaves nothing behind for later assertions.
    const platform::file_lock other(dir.file("lockfile"));
    const bool free = other.status() == platform::file_lock::state::held;
    std::remove(dir.file("lockfile").c_str());
    return free;
  }

  std::string whole;
  recording_view view;
  learning_session session{view, text_language::english};
};

TEST_F(damaged_open_test, WithoutABackupItSaysSoAndReleasesTheLock) {
  // A damaged file makes open fail with damaged, leave the session closed and remove its lockfile.
  ASSERT_EQ(session.open(dir.path(), prediction_engine::start), open_result::damaged);
  EXPECT_FALSE(session.is_open());
  EXPECT_FALSE(dir.exists("lockfile"));
  EXPECT_TRUE(lock_released());
  EXPECT_EQ(session.damage().backup, std::nullopt);
  // The English line names the file, the directory, the item in which the data ends and the byte
  // count, which is whole.size() - 4.
  EXPECT_EQ(damage_line(session.damage(), text_language::english),
            "elements.bin in " + dir.path() +
                " cannot be read: it ends in the middle of item 2 (the file has " +
                std::to_string(whole.size() - 4) +
                " bytes): it was cut short, for example by a crash or a full disk; there is no "
                "backup that reads in " +
                dir.path() + "backups/");
}

TEST_F(damaged_open_test, TheNewestBackupThatReadsIsOfferedAndOpens) {
  // One backup is whole, one has a header and no items, and the one with the newest name does not
  // read; the choice skips the unreadable one and lands on the whole copy with 2 items.
  std::filesystem::create_directories(dir.file("backups"));
  dir.write("backups/elements-2007-01-27.bin", whole);
  dir.write("backups/elements-2007-01-26.bin", bin_builder().header(1, 1).bytes());
  dir.write("backups/elements-2007-01-28.bin", "damaged too");
  ASSERT_EQ(session.open(dir.path(), prediction_engine::start), open_result::damaged);
  EXPECT_TRUE(lock_released());
  const std::optional<readable_backup> backup = session.damage().backup;
  ASSERT_TRUE(backup.has_value());
  EXPECT_EQ(backup->file.date, "2007-01-27");
  EXPECT_EQ(backup->items, 2u);
  const std::string polish = damage_explanation(session.damage(), text_language::polish);
  EXPECT_NE(polish.find("Najnowsza czytelna kopia jest z 2007-01-27 (jednostek: 2)"),
            std::string::npos)
      << polish;

  // open_backup opens the data from the offered backup, and the session holds the lock again.
  ASSERT_EQ(session.open_backup(dir.path(), backup->file, prediction_engine::start),
            open_result::opened);
  EXPECT_EQ(element_count(), 2u);
  EXPECT_TRUE(dir.exists("lockfile"));
  // The damaged file is kept, never thrown away.
  EXPECT_TRUE(session.replaced_file().starts_with(dir.file("backups/elements-replaced-")))
      << session.replaced_file();
  // replaced_file is a full path; cutting off the directory prefix gives the relative name that
  // dir.read expects, and its content is exactly the cut file.
  EXPECT_EQ(dir.read(session.replaced_file().substr(dir.path().size())),
            whole.substr(0, whole.size() - 4));
  EXPECT_EQ(session.close(), close_result::closed);
}

}  // namespace
}  // namespace mnemara
