/*
 * Checks that write_xml exports the categories and element list to a file and that load_xml
 * rebuilds the same database from it, using the fixture's global db, its scratch directory and its
 * warning log. The round-trip test renders the whole database as text with describe_database,
 * writes and empties the database, reloads it and compares the two texts. Other tests cover what
 * the format cannot carry and how it comes back, the exact bytes and file mode written, and that
 * failed writes leave the target file and directory untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/xml_file.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

// Brackets show leading and trailing spaces, and "absent" differs from "[]", so losing a field's
// presence or its spaces shows up as a mismatch.
std::string describe(const text& t) { return t.present() ? "[" + t.str() + "]" : "absent"; }

// Everything load_xml must give back, in table and list order.
std::string describe_database() {
  std::ostringstream out;
  out << "time_of_start " << db.time_of_start << '\n';
  for (std::size_t i = 0; i < db.category_table.size(); ++i) {
    const category& c = *db.category_table[i];
    // std::dec is restored after the colours so that the next line's index and every element field
    // print in decimal.
    out << i << " [" << c.name << "] parent " << c.parent << std::hex << " colours " << c.qbgclr
        << ' ' << c.abgclr << ' ' << c.qfntclr << ' ' << c.afntclr << std::dec << " qfont "
        << describe(c.qfont) << " afont " << describe(c.afont) << " qimg " << describe(c.qimg)
        << " aimg " << describe(c.aimg) << '\n';
  }
  // Walks the next pointers, so the snapshot also records the list order that load_xml must
  // rebuild.
  for (const element* e = db.element_list; e; e = e->next) {
    out << e->id << ' ' << e->tm_t_rpt << ' ' << e->stm_t_rpt << ' ' << e->ctgr << ' ' << e->l_ivl
        << ' ' << e->rl_l_ivl << ' ' << e->ivl << ' ' << e->rp << ' ' << e->gr << ' ' << e->sstick
        << ' ' << e->hstick << " q " << describe(e->q) << " a " << describe(e->a) << '\n';
  }
  return out.str();
}

class xml_writer_test : public testing::database_fixture {
 protected:
  category& cat(int index) { return *db.category_table[static_cast<std::size_t>(index)]; }

  element* add(std::uint16_t day, int ctgr, const std::string& q, const std::string& a) {
    element* e = add_element(day, static_cast<std::uint16_t>(ctgr), q);
    e->a = a;
    return e;
  }

  // Writes the database, empties it and reads the file back.
  void write_and_read_back() {
    // A failed ASSERT here returns only from this helper; the calling test still runs its own
    // checks. Categories, elements and time_of_start are all cleared, so anything seen afterwards
    // must have come from the file.
    ASSERT_EQ(write_xml(dir.file("export.xml")), 0);
    free_categories();
    erase_memory_after_ll();
    db.time_of_start = 0;
    ASSERT_EQ(load_xml(dir.file("export.xml")), 0) << log_text();
  }
};

TEST_F(xml_writer_test, LoadXmlReadsBackEveryCategoryAndElement) {
  db.time_of_start = 1170000000;
  const int languages = add_category("languages", no_parent);
  const int verbs = add_category("verbs", languages);
  // Markup characters in a name, two "verbs" under different parents and the non-ASCII name below
  // check attribute escaping, duplicates and UTF-8.
  const int odd = add_category(" a</category>b & <item c> =\"x\" ", verbs);
  const int root_verbs = add_category("verbs", no_parent);
  const int deeper = add_category("więcej", odd);
  cat(languages).qbgclr = 0xFF102030;
  cat(languages).qfntclr = 0xFF000000;
  cat(languages).afntclr = 0xFFFFFFFF;
  cat(languages).qfont = "Tahoma,12";
  cat(languages).qimg = "img/q.png";
  cat(deeper).aimg = "ścieżka/obraz.jpg";
  cat(deeper).abgclr = 0xFF00FF00;

  add(10, verbs, "first of a day", "a");
  add(10, root_verbs, "second of the day", "goes in front of the first");
  add(10, 0, "x < y", "fish & chips");
  // "]]>" inside text cannot sit in a single CDATA section, so it has to be written some other
  // way.
  add(11, odd, "a ]]> in the text", "and ]]> twice ]]> here </a");
  add(11, verbs, "two\nlines\n", "\nstarts with a line feed");
  add(12, deeper, "<![CDATA[not a marker]]>", "&amp; stays");
  add(12, languages, "", "");
  add(13, 0, "</a> in a question", "]]> then </q> in an answer");
  // Sized to fit exactly: the 8,175-byte question needs CDATA, and 8,175 + 9 + 3 + 4 for
  // "<![CDATA[", "]]>" and "</q>" is 8,191. The 8,187 plain bytes plus "</a>" are also 8,191, so
  // nothing is cut and the log stays empty.
  add(13, verbs, std::string(8174, 'q') + "<", std::string(8187, 'a'));
  element* last = add(65535, root_verbs, "  spaces  ", "\ttab");
  // Large values in every numeric field check that they are written in full.
  last->id = 0xFFFFFFFF;
  last->stm_t_rpt = 65534;
  last->l_ivl = 2047;
  last->rl_l_ivl = 2047;
  last->ivl = 2047;
  last->rp = 127;
  last->gr = 5;
  last->sstick = 0xFFFFFFFF;
  last->hstick = 1;
  const std::string before = describe_database();

  write_and_read_back();
  EXPECT_EQ(describe_database(), before);
  EXPECT_TRUE(log.empty()) << log_text();
  // Only export.xml may remain, so any temporary file used during the write has been renamed or
  // removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left";
}

TEST_F(xml_writer_test, WhatTheReaderCannotTakeBackComesBackInItsNearestForm) {
  std::string many_z;
  // 4,095 two-byte characters make 8,190 bytes.
  for (int i = 0; i < 4095; ++i) many_z += "ż";
  // Cuts fall between characters: each of these ends with a "ż" that the
  // byte limit would split.
  cat(0).name = std::string(126, 'n') + "żż";
  cat(0).afont = std::string(127, 'f') + "ż";
  // Comes back with the quote as an apostrophe and ending at the line feed.
  cat(0).qimg = "a\"b\nc";
  cat(0).qfont = std::string(200, 'f');
  // An alpha of zero comes back as 0xFF.
  cat(0).qbgclr = 0x00123456;
  // The embedded NUL ends the question, and CRLF comes back as LF.
  add(1, 0, std::string("ab\0cd", 5), "line\r\nbreak");
  add(2, 0, "x]]>y</q>z", many_z + "<");
  write_and_read_back();
  EXPECT_EQ(cat(0).name, std::string(126, 'n'));
  EXPECT_EQ(cat(0).afont, std::string(127, 'f'));
  EXPECT_EQ(cat(0).qimg, "a'b");
  EXPECT_EQ(cat(0).qfont, std::string(128, 'f'));
  EXPECT_EQ(cat(0).qbgclr, 0xFF123456u);
  const element& first = *db.element_list;
  EXPECT_EQ(first.q, "ab");
  EXPECT_EQ(first.a, "line\nbreak");
  const element& second = *first.next;
  // A closing tag inside text comes back with a space before ">", while "]]>" survives.
  EXPECT_EQ(second.q, "x]]>y</q >z");
  // 8,190 bytes with "<" are cut, between characters, to fit with the CDATA
  // markers and the closing tag into 8,191.
  EXPECT_EQ(second.a, many_z.substr(0, 8174));
  EXPECT_EQ(
      log_text(),
      "WARNING: write_xml(): 1 question(s) or answer(s) too long for elements.xml were cut\n");
}

TEST_F(xml_writer_test, WritesTheCurrentLayout) {
  db.time_of_start = 42;
  const int verbs = add_category("verbs", 0);
  cat(verbs).qbgclr = 0xFF0000FF;
  element* e = add(7, verbs, "q", "a <b>");
  e->id = 99;
  e->stm_t_rpt = 6;
  e->ivl = 1;
  e->rp = 2;
  e->gr = 4;
  add(8, 0, "", "");
  ASSERT_EQ(write_xml(dir.file("export.xml")), 0);
  EXPECT_EQ(dir.read("export.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mnemara core_version=\"12\" time_of_start=\"42\">\n"
            "<category name=\"root\" qfont=\"\" afont=\"\" qimg=\"\" aimg=\"\">\n"
            "<category name=\"verbs\" qbgclr=\"#FF0000\" qfont=\"\" afont=\"\" qimg=\"\" "
            "aimg=\"\">\n"
            "<item id=\"99\" tmtrpt=\"7\" stmtrpt=\"6\" livl=\"0\" rllivl=\"0\" ivl=\"1\" rp=\"2\" "
            "gr=\"4\" sstick=\"0\" hstick=\"0\">\n"
            "<q>q</q>\n"
            "<a><![CDATA[a <b>]]></a>\n"
            "</item>\n"
            "</category>\n"
            "<item id=\"0\" tmtrpt=\"8\" stmtrpt=\"0\" livl=\"0\" rllivl=\"0\" ivl=\"0\" rp=\"0\" "
            "gr=\"0\" sstick=\"0\" hstick=\"0\">\n"
            "<q></q>\n"
            "<a></a>\n"
            "</item>\n"
            "</category>\n"
            "</mnemara>\n");
  struct stat status {};
  ASSERT_EQ(stat(dir.file("export.xml").c_str(), &status), 0);
  const mode_t mask = umask(0);
  umask(mask);
  // umask cannot be read without being set, so it is set to 0 and restored at once. The file must
  // get 0666 less the mask, as a newly created file would.
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST_F(xml_writer_test, FailuresLeaveTheTargetAsItWas) {
  add(1, 0, "q", "a");
  dir.write("export.xml", "old");
  // Cleared first so the check proves write_xml left ENOENT behind.
  errno = 0;
  EXPECT_EQ(write_xml(dir.file("missing/export.xml")), 1);
  EXPECT_EQ(errno, ENOENT);

  // The rename fails: the target is a directory that is not empty.
  std::filesystem::create_directories(dir.file("blocked/inside"));
  EXPECT_EQ(write_xml(dir.file("blocked")), 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("blocked/inside")));

  // Every write to /dev/full fails, so the error must come from writing rather than from opening.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(write_xml_to(full), 1);
  std::fclose(full);

  EXPECT_EQ(dir.read("export.xml"), "old");
  // The two entries are export.xml and the "blocked" directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2)
      << "no temporary file is left";
  // A later write still succeeds and replaces the old content.
  ASSERT_EQ(write_xml(dir.file("export.xml")), 0);
  EXPECT_NE(dir.read("export.xml"), "old");
}

}  // namespace
}  // namespace mnemara
