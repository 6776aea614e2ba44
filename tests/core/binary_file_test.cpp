/*
 * Tests load_bin, save_elements and write_bin, which read and write elements.bin, on a database
 * set up by database_fixture. Expected bytes come from bin_builder: a header, then category
 * records, then elements. Loading repairs some damage and logs a warning for it. Other damage is
 * refused with 1, which leaves no elements and time_of_start equal to the fixture clock. Saving
 * writes a temporary file that is then renamed over the target, each failing step returns its own
 * code, and the previous file stays whole.
 */
#include "core/binary_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/category_tree.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/element_list.h"
#include "tests/support/bin_builder.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::bin_element;

class binary_file_test : public testing::database_fixture {
 protected:
  // Loads bytes as elements.bin into a database with no categories, as the
  // opening of a data directory leaves it.
  int load(const std::string& bytes) {
    dir.write("elements.bin", bytes);
    // The table is emptied first because load_bin fills it from the file's records.
    free_categories();
    return load_bin(dir.file("elements.bin"));
  }

  // No bounds check: index must name an existing category.
  const category& cat(int index) { return *db.category_table[static_cast<std::size_t>(index)]; }
};

TEST_F(binary_file_test, EmptyDatabaseIsFortyBytes) {
  db.time_of_start = 0x01020304;
  // A save returns 0 on success and must leave no elements.tmp behind.
  ASSERT_EQ(save_elements(), 0);
  const std::string expected = bin_builder().header(0x01020304, 1).category(0, "root").bytes();
  // Forty bytes: the header plus the single root category record.
  EXPECT_EQ(expected.size(), 40u);
  EXPECT_EQ(dir.read("elements.bin"), expected);
  EXPECT_FALSE(dir.exists("elements.tmp"));
}

// The fields are set at or near the top of their ranges, so a narrowed or truncated field would
// show up after the reload.
TEST_F(binary_file_test, RoundTripKeepsEveryField) {
  db.time_of_start = 1170000000;
  const int lang = add_category("languages", no_parent);
  const int verbs = add_category("verbs", lang);
  category& looks = *db.category_table[static_cast<std::size_t>(verbs)];
  looks.qbgclr = 0xFF102030;
  looks.afntclr = 7;
  looks.qimg = "img/q.png";
  looks.afont = "Tahoma,12";
  element* e = add_element(9, static_cast<std::uint16_t>(verbs), "być — to be");
  e->a = "a\nmulti-line <b>answer</b>";
  e->id = 1170000123;
  e->stm_t_rpt = 8;
  e->l_ivl = 2047;
  e->rl_l_ivl = 3;
  e->ivl = 4;
  e->rp = 127;
  e->gr = 5;
  e->sstick = 11;
  // All bits set, so the whole 32-bit width must survive.
  e->hstick = 0xFFFFFFFF;
  add_element(12, 0, "last");
  ASSERT_EQ(save_elements(), 0);

  const std::string saved = dir.read("elements.bin");
  ASSERT_EQ(load(saved), 0);
  EXPECT_EQ(db.time_of_start, 1170000000u);
  ASSERT_EQ(category_count(), 3);
  EXPECT_EQ(cat(verbs).name, "verbs");
  EXPECT_EQ(cat(verbs).parent, lang);
  EXPECT_EQ(cat(verbs).qbgclr, 0xFF102030u);
  EXPECT_EQ(cat(verbs).afntclr, 7u);
  EXPECT_EQ(cat(verbs).qimg, "img/q.png");
  EXPECT_EQ(cat(verbs).afont, "Tahoma,12");
  EXPECT_FALSE(cat(verbs).aimg.present());
  EXPECT_TRUE(db.categories_ordered);
  ASSERT_EQ(element_count(), 2u);
  const element& back = *db.element_list;
  EXPECT_EQ(back.q, "być — to be");
  EXPECT_EQ(back.a, "a\nmulti-line <b>answer</b>");
  for (auto [got, want] :
       {std::pair{back.id, 1170000123u}, {back.sstick, 11u}, {back.hstick, 0xFFFFFFFFu}}) {
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ((std::vector<int>{back.tm_t_rpt, back.stm_t_rpt, back.ctgr, back.l_ivl, back.rl_l_ivl,
                              back.ivl, back.rp, back.gr}),
            (std::vector<int>{9, 8, verbs, 2047, 3, 4, 127, 5}));
  EXPECT_EQ(back.next->q, "last");
  EXPECT_TRUE(back.next->a.empty());
  // Saving what was loaded gives the same bytes.
  ASSERT_EQ(save_elements(), 0);
  EXPECT_EQ(dir.read("elements.bin"), saved);
}

TEST_F(binary_file_test, RepairsWhileLoading) {
  clock.set_utc(1200000000);
  // Each case gives the bytes, the category names left after loading, each element's ctgr in list
  // order, and text the log must contain.
  struct case_t {
    const char* what;
    std::string bytes;
    std::vector<std::string> categories;
    std::vector<int> element_ctgr;
    const char* logged;
  };
  const bin_element plain{.tm_t_rpt = 1, .q = "q", .a = "a"};
  bin_element in_second = plain;
  in_second.ctgr = 1;
  bin_element nowhere = plain;
  nowhere.ctgr = 2;
  // In the first case the second element points at the duplicate record 1, which is merged into
  // record 0, so both elements end in category 0.
  const case_t cases[] = {
      {"duplicate category maps to the first",
       bin_builder()
           .header(1, 2)
           .category(0, "dup")
           .category(1, "dup")
           .element(plain)
           .element(in_second)
           .bytes(),
       {"dup"},
       {0, 0},
       "categoriesMap[1]==0"},
      {"duplicate is reported as superfluous",
       bin_builder().header(1, 2).category(0, "dup").category(1, "dup").bytes(),
       {"dup"},
       {},
       "Warning: 1 category/categories data was superflous in elements.bin\n"},
      {"element in a missing category goes to category 0",
       bin_builder().header(1, 2).category(0, "a").category(1, "b").element(nowhere).bytes(),
       {"a", "b"},
       {0},
       "WARNING: e->ctgr=2, while there are only 2 categories."},
      {"no category record at all gives a root",
       bin_builder().header(1, 0).element(plain).bytes(),
       {"root"},
       {0},
       ""},
  };
  for (const case_t& c : cases) {
    log.clear();
    // Repaired files still load, so the return is 0.
    ASSERT_EQ(load(c.bytes), 0) << c.what;
    std::vector<std::string> names;
    for (const auto& category : db.category_table) names.push_back(category->name);
    EXPECT_EQ(names, c.categories) << c.what;
    std::vector<int> ctgr;
    for (const element* e = db.element_list; e; e = e->next) ctgr.push_back(e->ctgr);
    EXPECT_EQ(ctgr, c.element_ctgr) << c.what;
    EXPECT_NE(log_text().find(c.logged), std::string::npos) << c.what << "\n" << log_text();
  }
}

// Each field is past its limit: 2047 for the three intervals, 127 for rp and 8191 bytes for the
// question; each interval must log its own warning.
TEST_F(binary_file_test, ClampsScheduleFieldsAndCutsLongTexts) {
  bin_element big{.tm_t_rpt = 3,
                  .q = std::string(9000, 'q'),
                  .a = "a",
                  .l_ivl = 3000,
                  .rl_l_ivl = 65535,
                  .ivl = 2048,
                  .rp = 128};
  ASSERT_EQ(load(bin_builder().header(1, 1).category(0, "root").element(big).bytes()), 0);
  const element& e = *db.element_list;
  EXPECT_EQ(e.q.size(), 8191u);
  EXPECT_EQ(e.ivl, 2047);
  EXPECT_EQ(e.rp, 127);
  EXPECT_EQ(e.l_ivl, 2047);
  EXPECT_EQ(e.rl_l_ivl, 2047);
  for (const char* warning : {"WARNING: e->ivl out of scale (2048), correcting\n",
                              "WARNING: e->l_ivl out of scale (3000), correcting\n",
                              "WARNING: e->rl_l_ivl out of scale (65535), correcting\n"}) {
    EXPECT_NE(log_text().find(warning), std::string::npos) << warning;
  }
}

TEST_F(binary_file_test, RefusedFilesLeaveNoElements) {
  clock.set_utc(1200000000);
  const bin_element e{.tm_t_rpt = 1, .q = "q", .a = "a"};
  const std::string whole =
      bin_builder().header(7, 1).category(0, "root").element(e).element(e).bytes();
  struct case_t {
    const char* what;
    std::string bytes;
    const char* logged;
  };
  // The third header argument marks an older layout. An empty file is reported the same way, and
  // each cut stops at a different point of the read.
  const case_t cases[] = {
      {"older layout", bin_builder().header(7, 1, 11).category(0, "root").bytes(), "Old format"},
      {"empty file", "", "Old format"},
      {"cut inside the last hstick", bin_builder(whole).cut(4).bytes(), "problem while reading"},
      {"cut right after the version", whole.substr(0, 2), "problem while reading"},
      {"cut inside the header", whole.substr(0, 5), "problem while reading"},
      {"cut inside a category", whole.substr(0, 20), "problem while reading"},
  };
  for (const case_t& c : cases) {
    log.clear();
    // A refusal at any of these points returns 1 and must leave no partial element list.
    EXPECT_EQ(load(c.bytes), 1) << c.what;
    EXPECT_EQ(db.element_list, nullptr) << c.what;
    EXPECT_EQ(element_count(), 0u) << c.what;
    EXPECT_EQ(db.time_of_start, 1200000000u) << c.what;
    EXPECT_NE(log_text().find(c.logged), std::string::npos) << c.what;
  }
  // A file that does not exist is refused the same way.
  EXPECT_EQ(load_bin(dir.file("missing.bin")), 1);
}

TEST_F(binary_file_test, ElementsOutOfOrderAreSortedKeepingTheFileOrderOfADay) {
  bin_builder file;
  file.header(1, 1).category(0, "root");
  // Days 5, 2, 5 and 1 for a, b, c and d sort to 1, 2, 5, 5, with a still ahead of c, which gives
  // dbac.
  for (auto [day, q] : {std::pair{5, "a"}, {2, "b"}, {5, "c"}, {1, "d"}}) {
    file.element({.tm_t_rpt = static_cast<std::uint16_t>(day), .q = q});
  }
  ASSERT_EQ(load(file.bytes()), 0);
  std::string order;
  for (const element* e = db.element_list; e; e = e->next) order += e->q.view();
  EXPECT_EQ(order, "dbac");
}

TEST_F(binary_file_test, ForwardAndCyclicParentsBecomeRoots) {
  // Record 0 names record 1 as parent and 1 names 0: a cycle the writer
  // never produces.
  ASSERT_EQ(load(bin_builder().header(1, 2).category(1, "x").category(0, "y").bytes()), 0);
  for (int c = 0; c < category_count(); ++c) {
    int walk = c;
    // The step limit stops the walk even if a cycle survived, and the check after it then fails.
    for (int steps = 0; steps <= category_count() && !is_root_category(walk); ++steps)
      walk = cat(walk).parent;
    EXPECT_TRUE(is_root_category(walk)) << "category " << c << " reaches a root";
  }
}

TEST_F(binary_file_test, CategoryNameLongerThan129IsRefusedAsDamage) {
  // 130 bytes is one more than the longest name the load accepts.
  const std::string bytes = bin_builder().header(1, 1).category(0, std::string(130, 'n')).bytes();
  EXPECT_EQ(load(bytes), 1);
  EXPECT_EQ(element_count(), 0u);
}

TEST_F(binary_file_test, LongNamesAreCutInMemoryWhenWritten) {
  // A 129-byte name loads, but writing cuts the name in memory to 127 bytes, so the reloaded name
  // matches the one in memory.
  ASSERT_EQ(load(bin_builder().header(1, 1).category(0, std::string(129, 'n')).bytes()), 0);
  db.category_table[0]->name = std::string(130, 'n');
  ASSERT_EQ(save_elements(), 0);
  EXPECT_EQ(cat(0).name.size(), 127u);
  ASSERT_EQ(load(dir.read("elements.bin")), 0);
  EXPECT_EQ(cat(0).name, std::string(127, 'n'));
}

TEST_F(binary_file_test, FailedSavesLeaveThePreviousFileWhole) {
  add_element(4, 0, "kept");
  ASSERT_EQ(save_elements(), 0);
  const std::string previous = dir.read("elements.bin");
  add_element(5, 0, "new");

  // A full disk: the temporary file is the full device.
  ASSERT_EQ(symlink("/dev/full", dir.file("elements.tmp").c_str()), 0);
  // A failed write of the temporary file returns 5 and never touches the target.
  EXPECT_EQ(write_bin(dir.file("elements.tmp"), dir.file("elements.bin")), 5);
  EXPECT_EQ(dir.read("elements.bin"), previous);
  std::filesystem::remove(dir.file("elements.tmp"));

  // The temporary file cannot be created.
  std::filesystem::create_directory(dir.file("elements.tmp"));
  // A directory in the temporary file's place cannot be opened as a file, so the write returns 1,
  // and save_elements passes the same 1 on.
  EXPECT_EQ(write_bin(dir.file("elements.tmp"), dir.file("elements.bin")), 1);
  EXPECT_EQ(dir.read("elements.bin"), previous);
  EXPECT_EQ(save_elements(), 1);
  std::filesystem::remove(dir.file("elements.tmp"));

  // The rename fails: the target is a directory that is not empty.
  std::filesystem::create_directories(dir.file("blocked.bin/inside"));
  // rename cannot replace a directory that has entries, so the last step returns 4 and logs it.
  EXPECT_EQ(write_bin(dir.file("elements.tmp"), dir.file("blocked.bin")), 4);
  EXPECT_NE(log_text().find("ERROR: cannot rename"), std::string::npos);
  EXPECT_EQ(dir.read("elements.bin"), previous);
}

}  // namespace
}  // namespace mnemara
