/*
 * Drives the opening and closing of a database directory through lu_init and lu_deinit and checks
 * the outcome in the shared global db and on disk. It covers which of elements.bin and
 * elements.xml gets loaded, when the lockfile appears, is emptied and goes away, and what a failed
 * save or an unreadable file leaves behind. It also covers when daily backups appear. Each test
 * builds its files with the fixture helpers, which write one-item files and back-date them against
 * the fixture's clock.
 */
#include "core/lifecycle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "core/backups.h"
#include "core/binary_file.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "tests/support/bin_builder.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using testing::bin_builder;

class lifecycle_test : public testing::database_fixture {
 protected:
  // db is one global shared by every test, so each test starts from a reset state rather than from
  // whatever the previous test loaded.
  lifecycle_test() { testing::reset_database(); }
  ~lifecycle_test() override {
    // A test that ends with the database still open is closed here with argument 0, so its
    // lockfile and records do not carry into the next test.
    if (db.is_open) lu_deinit(0);
  }

  int open() { return lu_init(dir.path().c_str()); }

  // Layout 12 is the default; passing 11, as two tests below do, gives a file whose layout is
  // refused as other_layout.
  void write_bin(const std::string& question, std::uint16_t version = 12) {
    dir.write("elements.bin", bin_builder()
                                  .header(1170000000, 1, version)
                                  .category(0, "root")
                                  .element({.q = question})
                                  .bytes());
  }

  // The question is spliced in unescaped, so callers pass plain text without markup characters.
  void write_xml(const std::string& question) {
    dir.write(
        "elements.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mnemara core_version=\"12\" time_of_start=\"1170000000\">\n"
        "<item id=\"1\" tmtrpt=\"3\" stmtrpt=\"3\" livl=\"0\" rllivl=\"0\" ivl=\"0\" rp=\"0\" "
        "gr=\"0\">\n<q>" +
            question + "</q>\n<a>A</a>\n</item>\n</mnemara>\n");
  }

  // Makes name `age` seconds older than now.
  void age(const std::string& name, int seconds) {
    // Times are taken from the fixture's clock, not the system clock, so only the difference
    // between two ages matters. For example, ages of 105 and 100 make elements.bin 5 s older than
    // elements.xml.
    const auto when = static_cast<time_t>(clock.now() - seconds);
    const utimbuf times{when, when};
    ASSERT_EQ(utime(dir.file(name).c_str(), &times), 0);
  }

  // The "(none)" placeholder lets an empty element list compare as a string instead of
  // dereferencing null.
  std::string first_question() { return db.element_list ? db.element_list->q.str() : "(none)"; }
};

TEST_F(lifecycle_test, EmptyDirectoryStartsANewDatabase) {
  // A fresh directory gets only a root category and a lockfile; elements.bin appears at the first
  // close, 40 bytes long, and a second close returns 1.
  EXPECT_EQ(open(), lu_created);
  EXPECT_TRUE(db.is_open);
  ASSERT_EQ(category_count(), 1);
  EXPECT_EQ(db.category_table[0]->name, "root");
  EXPECT_EQ(element_count(), 0u);
  EXPECT_EQ(db.last_modified, 0u);
  EXPECT_TRUE(dir.exists("lockfile"));
  EXPECT_FALSE(dir.exists("elements.bin")) << "nothing is written until the close";

  EXPECT_EQ(lu_deinit(0), 0);
  EXPECT_FALSE(db.is_open);
  EXPECT_FALSE(dir.exists("lockfile"));
  EXPECT_EQ(dir.read("elements.bin").size(), 40u);
  EXPECT_EQ(lu_deinit(0), 1) << "closing a closed database changes nothing";
}

TEST_F(lifecycle_test, XmlAloneIsReadAndTheBinaryFileWrittenAtClose) {
  write_xml("from xml");
  const std::string xml = dir.read("elements.xml");
  // The XML is read and elements.bin is written at close, while elements.xml stays byte for byte
  // as it was.
  EXPECT_EQ(open(), lu_opened_from_xml);
  EXPECT_EQ(first_question(), "from xml");
  EXPECT_EQ(lu_deinit(0), 0);
  EXPECT_TRUE(dir.exists("elements.bin"));
  EXPECT_EQ(dir.read("elements.xml"), xml);
}

TEST_F(lifecycle_test, TheNewerFileIsReadFirst) {
  struct case_t {
    int bin_older_by;
    const char* read;
  };
  // With both files present, a binary older by 0 or 5 seconds is still preferred, but one older by
  // 9 seconds loses to the XML. The margin therefore lies somewhere between 5 and 9 seconds. Each
  // round rewrites both files and closes, so rounds do not affect each other.
  for (const case_t c : {case_t{5, "from bin"}, {9, "from xml"}, {0, "from bin"}}) {
    write_bin("from bin");
    write_xml("from xml");
    age("elements.bin", 100 + c.bin_older_by);
    age("elements.xml", 100);
    EXPECT_EQ(open(), lu_opened) << c.bin_older_by;
    EXPECT_EQ(first_question(), c.read) << "elements.bin older by " << c.bin_older_by << " s";
    EXPECT_EQ(lu_deinit(0), 0);
  }
}

TEST_F(lifecycle_test, AnOldBinaryFileFallsBackToTheXmlFile) {
  // A layout-11 binary is not loaded; because a readable XML sits beside it, the open still
  // succeeds from the XML. The same layout beside a damaged XML yields lu_unreadable in the table
  // below.
  write_bin("old", 11);
  write_xml("from xml");
  age("elements.xml", 100);
  EXPECT_EQ(open(), lu_opened);
  EXPECT_EQ(first_question(), "from xml");
}

TEST_F(lifecycle_test, AStaleLockfileIsEmptiedAndTheDatabaseOpens) {
  write_bin("kept");
  // A lockfile that already exists does not block the open; it is emptied rather than deleted.
  dir.write("lockfile", "left by a crash");
  EXPECT_EQ(open(), lu_opened);
  EXPECT_EQ(dir.read("lockfile"), "");
  EXPECT_EQ(first_question(), "kept");
}

TEST_F(lifecycle_test, AnInaccessibleDirectoryOpensNothing) {
  const std::string missing = dir.path() + "no/such/dir";
  EXPECT_EQ(lu_init(missing.c_str()), lu_not_accessible);
  EXPECT_FALSE(db.is_open);
}

TEST_F(lifecycle_test, AFailedSaveKeepsTheDatabaseOpen) {
  write_bin("kept");
  ASSERT_EQ(open(), lu_opened);
  // A directory occupying elements.tmp makes the save fail. lu_deinit then returns 2 and leaves
  // the database open, with its lockfile and records. Once the directory is removed, a close
  // succeeds.
  std::filesystem::create_directory(dir.file("elements.tmp"));
  EXPECT_EQ(lu_deinit(0), 2);
  EXPECT_TRUE(db.is_open);
  EXPECT_TRUE(dir.exists("lockfile"));
  EXPECT_EQ(first_question(), "kept");
  std::filesystem::remove(dir.file("elements.tmp"));
  EXPECT_EQ(lu_deinit(0), 0);
}

TEST_F(lifecycle_test, ACloseThatKeepsTheRecordsSavesAndMarksClosed) {
  write_bin("kept");
  ASSERT_EQ(open(), lu_opened);
  // Argument 1 saves and marks the database closed but keeps the element list and categories in
  // memory.
  EXPECT_EQ(lu_deinit(1), 0);
  EXPECT_FALSE(db.is_open);
  EXPECT_FALSE(dir.exists("lockfile"));
  EXPECT_EQ(first_question(), "kept");
  EXPECT_EQ(category_count(), 1);
}

TEST_F(lifecycle_test, UnreadableDatabaseFilesOpenNothingAndSayWhich) {
  struct unreadable_case {
    const char* what;
    // An empty string means the case writes no elements.bin at all.
    std::string bin;  // none: no elements.bin
    bool with_xml;
    const char* file;
    bin_refusal::reason why;
  };
  const std::string whole = bin_builder()
                                .header(1170000000, 1)
                                .category(0, "root")
                                .element({.q = "first"})
                                .element({.q = "second"})
                                .bytes();
  // Three binaries are refused for distinct reasons: cut 4 bytes short, layout 11, and a 130-byte
  // category name. The refusal names elements.bin even when a damaged XML lies beside it. Only a
  // lone damaged XML is reported against elements.xml, with reason none.
  const unreadable_case cases[] = {
      {"cut inside the second item", whole.substr(0, whole.size() - 4), false, "elements.bin",
       bin_refusal::reason::cut_short},
      {"another layout, a damaged XML beside it", bin_builder().header(1, 1, 11).bytes(), true,
       "elements.bin", bin_refusal::reason::other_layout},
      {"a category name too long",
       bin_builder().header(1, 1).category(0, std::string(130, 'n')).bytes(), false, "elements.bin",
       bin_refusal::reason::category_name_too_long},
      {"a damaged XML alone", "", true, "elements.xml", bin_refusal::reason::none},
  };
  // Both files are deleted first so each case sees only its own files; removing a missing file
  // just returns false.
  for (const unreadable_case& c : cases) {
    std::filesystem::remove(dir.file("elements.bin"));
    std::filesystem::remove(dir.file("elements.xml"));
    if (!c.bin.empty()) dir.write("elements.bin", c.bin);
    // "<mnemara" is an unterminated root tag, so the XML cannot be parsed.
    if (c.with_xml) dir.write("elements.xml", "<mnemara");
    EXPECT_EQ(open(), lu_unreadable) << c.what;
    EXPECT_FALSE(db.is_open) << c.what;
    EXPECT_FALSE(dir.exists("lockfile")) << c.what;
    EXPECT_EQ(element_count(), 0u) << c.what;
    EXPECT_EQ(category_count(), 0) << c.what;
    EXPECT_EQ(last_unreadable_database().file, c.file) << c.what;
    EXPECT_EQ(last_unreadable_database().bin.why, c.why) << c.what;
  }
  // The last case read no binary, so items_before is 0. Cutting the second item then reports the
  // one whole item read before the cut, together with the truncated file's size.
  EXPECT_EQ(last_unreadable_database().bin.items_before, 0u);
  dir.write("elements.bin", whole.substr(0, whole.size() - 4));
  ASSERT_EQ(open(), lu_unreadable);
  EXPECT_EQ(last_unreadable_database().bin.items_before, 1u);
  EXPECT_EQ(last_unreadable_database().bin.file_bytes, whole.size() - 4);
}

TEST_F(lifecycle_test, EachDaysFirstSaveLeavesABackupOfThatDay) {
  write_bin("kept");
  ASSERT_EQ(open(), lu_opened);
  ASSERT_EQ(lu_deinit(1), 0);
  // The first close writes a backup named after the clock's day, identical to elements.bin.
  const std::string first = "backups/elements-2007-01-28.bin";
  ASSERT_TRUE(dir.exists(first));
  EXPECT_EQ(dir.read(first), dir.read("elements.bin"));

  // Later that day the backup stays as it was; the next day has its own.
  db.element_list->q = "changed";
  // lu_deinit(1) kept the records but cleared the flag, so the flag is set by hand before save_all
  // saves the changed question.
  db.is_open = true;
  ASSERT_EQ(save_all(), 0);
  // A second save on the same day rewrites elements.bin but leaves that day's backup as it was.
  EXPECT_NE(dir.read(first), dir.read("elements.bin"));
  // 86400 s moves the clock one day ahead, so the next save writes a second backup for the new
  // day.
  clock.set_utc(clock.now() + 86400);
  ASSERT_EQ(save_all(), 0);
  EXPECT_EQ(dir.read("backups/elements-2007-01-29.bin"), dir.read("elements.bin"));
  EXPECT_EQ(list_backups().size(), 2u);
}

}  // namespace
}  // namespace mnemara
