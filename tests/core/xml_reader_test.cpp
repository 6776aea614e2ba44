/*
 * Tests load_xml on the current layout. Categories nest as blocks and items use short attribute
 * names with q and a tags. Comments, CDATA, colours, fonts and images must be read, and
 * core_version chooses between this reader, the old one and a refusal. The tests also cover how a
 * refused or damaged file is handled, the limits on texts and numbers, the order in which elements
 * are inserted, nesting past 63 levels and CRLF lines. The read_a_number and parse_colour helpers
 * are checked on their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/xml_file.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

class xml_reader_test : public testing::database_fixture {
 protected:
  // Writes the text as elements.xml in the fixture's directory and returns the reader's result, 0
  // on success and 1 on refusal.
  int load(const std::string& text) {
    dir.write("elements.xml", text);
    return load_xml(dir.file("elements.xml"));
  }

  static const category& cat(int index) {
    return *db.category_table[static_cast<std::size_t>(index)];
  }

  static std::vector<const element*> elements() {
    std::vector<const element*> all;
    for (const element* e = db.element_list; e; e = e->next) all.push_back(e);
    return all;
  }

  static std::string questions() {
    std::string all;
    for (const element* e = db.element_list; e; e = e->next) all += e->q.str() + "|";
    return all;
  }

  bool logged(const std::string& message) const {
    return log_text().find(message) != std::string::npos;
  }
};

// Builds a current-layout item for a given day with fixed values for the other fields.
std::string item(int day, const std::string& q, const std::string& a = "a") {
  const std::string d = std::to_string(day);
  return "<item id=\"1\" tmtrpt=\"" + d + "\" stmtrpt=\"" + d +
         "\" livl=\"0\" rllivl=\"0\" ivl=\"1\" rp=\"1\" gr=\"3\" sstick=\"0\" hstick=\"0\">\n<q>" +
         q + "</q>\n<a>" + a + "</a>\n</item>\n";
}

// Wraps a body in the root tag with the given core version and a time_of_start of 1000, closing it
// with </mnemara>.
std::string file(const std::string& body, const std::string& version = "12") {
  return "<mnemara core_version=\"" + version + "\" time_of_start=\"1000\">\n" + body +
         "</mnemara>\n";
}

TEST_F(xml_reader_test, ReadsEveryConstructOfTheLayout) {
  // The declaration, a comment spanning lines, attributes split over two lines and CDATA holding
  // tag-like text must all load with nothing logged, and the commented-out item must not load.
  ASSERT_EQ(
      load("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- written\n"
           "     by hand -->\n"
           "<mnemara core_version=\"12\"\n"
           " time_of_start=\"1170000000\">\n"
           "<category name=\"languages\" qbgclr=\"#FF0000\" abgclr=\"#0F8\" "
           "qfntclr=\"#010203\" afntclr=\"#a0b0c0\" qfont=\"Tahoma,12\" afont=\"\" "
           "qimg=\"q.png\" aimg=\"a.png\">\n"
           "<category name=\"verbs\">\n"
           "<item id=\"4000000000\" tmtrpt=\"6\" stmtrpt=\"5\" livl=\"4\"\n"
           " rllivl=\"3\" ivl=\"2\" rp=\"9\" gr=\"5\" sstick=\"11\" hstick=\"12\">\n"
           "<q><![CDATA[a <b>bold</b> & </q> more]]></q>\n"
           "<a>x &amp; y</a>\n"
           "</item>\n"
           "</category>\n" +
           item(7, "one\ntwo\nthree", "") +
           "</category>\n"
           "<!--\n" +
           item(1, "commented out") + "-->\n" + item(8, "outside every block") + "</mnemara>\n"),
      0);
  EXPECT_EQ(db.time_of_start, 1170000000u);
  ASSERT_EQ(category_count(), 2);
  EXPECT_EQ(cat(0).name, "languages");
  EXPECT_TRUE(is_root_category(0));
  EXPECT_EQ(cat(1).name, "verbs");
  EXPECT_EQ(cat(1).parent, 0);
  EXPECT_EQ(cat(0).qbgclr, 0xFF0000FFu) << "pure red: bits 24-31 set, lowest byte 255";
  // The three digits 0, F and 8 become the bytes 0x00, 0x0F and 0x08, in reverse order under the
  // 0xFF top byte.
  EXPECT_EQ(cat(0).abgclr, 0xFF080F00u) << "short form: one digit each";
  // "#010203" comes back with its bytes reversed under 0xFF: 0x03, 0x02, 0x01.
  EXPECT_EQ(cat(0).qfntclr, 0xFF030201u);
  EXPECT_EQ(cat(0).afntclr, 0xFFC0B0A0u);
  EXPECT_EQ(cat(0).qfont, "Tahoma,12");
  EXPECT_FALSE(cat(0).afont.present()) << "an empty value leaves the field absent";
  EXPECT_EQ(cat(0).qimg, "q.png");
  EXPECT_EQ(cat(0).aimg, "a.png");
  // A category without colour attributes keeps 0.
  EXPECT_EQ(cat(1).qbgclr, 0u);

  const auto all = elements();
  ASSERT_EQ(all.size(), 3u);
  ASSERT_EQ(element_count(), 3u);
  const element& split = *all[0];
  EXPECT_EQ(split.id, 4000000000u);
  EXPECT_EQ((std::vector<int>{split.tm_t_rpt, split.stm_t_rpt, split.l_ivl, split.rl_l_ivl,
                              split.ivl, split.rp, split.gr, split.ctgr}),
            (std::vector<int>{6, 5, 4, 3, 2, 9, 5, 1}));
  EXPECT_EQ(split.sstick, 11u);
  EXPECT_EQ(split.hstick, 12u);
  // Inside CDATA the text is kept as it is, including the </q> that would otherwise end the
  // question.
  EXPECT_EQ(split.q, "a <b>bold</b> & </q> more");
  EXPECT_EQ(split.a, "x &amp; y") << "references are not decoded";
  EXPECT_EQ(all[1]->q, "one\ntwo\nthree");
  EXPECT_TRUE(all[1]->a.empty());
  // The item after the inner block closes is in languages, index 0.
  EXPECT_EQ(all[1]->ctgr, 0);
  EXPECT_EQ(all[2]->q, "outside every block");
  EXPECT_EQ(all[2]->ctgr, 0);
  EXPECT_TRUE(log.empty()) << log_text();
}

TEST_F(xml_reader_test, CoreVersionChoosesTheReader) {
  const std::string older =
      "<item id=\"1\" tm_t_rpt=\"3\" stm_t_rpt=\"3\" ctgr=\"\" l_ivl=\"0\" rl_l_ivl=\"0\" "
      "ivl=\"1\" rp=\"1\" gr=\"3\">\n<Q>older</Q>\n<A>a</A>\n</item>\n";
  struct case_t {
    const char* version;
    std::string body;
    int result;
    const char* question;  // of the one element, or none
    const char* logged;
  };
  // Versions 10 and below go to the old reader with a warning, 11 and 12 to this reader, and 13 is
  // refused with the error shown.
  const case_t cases[] = {
      {"10", older, 0, "older", "WARNING: old (pre MN-1-3) elements.xml file detected"},
      {"11", item(3, "current"), 0, "current", ""},
      {"12", item(3, "current"), 0, "current", ""},
      {"13", item(3, "current"), 1, nullptr,
       "ERROR: your 'Mnemara core version'=12, while elements.xml file I'm just reading was saved "
       "using 13 version. I'm not prepared to this version! Please upgrade me.\n"},
  };
  for (const case_t& c : cases) {
    log.clear();
    EXPECT_EQ(load(file(c.body, c.version)), c.result) << c.version;
    EXPECT_EQ(questions(), c.question ? std::string(c.question) + "|" : "") << c.version;
    // An empty expected message is found in any log, so for 11 and 12 only the load and the
    // question are checked.
    EXPECT_TRUE(logged(c.logged)) << c.version << "\n" << log_text();
  }
}

TEST_F(xml_reader_test, RefusedFilesLeaveNoCategoriesAndNoElements) {
  const std::string head = "<mnemara core_version=\"12\" time_of_start=\"1\">\n";
  const std::string whole = head + "<category name=\"c\">\n" + item(1, "q");
  struct case_t {
    const char* what;
    std::string text;
    const char* logged;
  };
  // Every case is refused, and the reader must not leave behind the category c and the item that
  // whole has already read.
  const case_t cases[] = {
      {"no time_of_start", "<mnemara core_version=\"12\">\n<item id=\"1\">\n",
       "ERROR: problem while reading "},
      {"no root tag", "<lumora time_of_start=\"1\">\n", "ERROR: problem while reading "},
      {"empty file", "", "ERROR: problem while reading "},
      {"ends inside CDATA", whole + "<item id=\"2\">\n<q><![CDATA[never <ends",
       "ERROR: extract_cdata() hit EOF; your elements.xml file doesn't look well.\n"
       "ERROR: a problem while reading a question in elements.xml - aborting reading "},
      {"ends after a line of an answer", whole + "<item id=\"2\">\n<a>first line\n",
       "ERROR: an error in extract_cdata().\n"
       "ERROR: a problem while reading an answer in elements.xml - aborting reading "},
      {"closing tag on a last line without a line feed", whole + "<item id=\"2\">\n<q>q</q>",
       "hit EOF"},
  };
  for (const case_t& c : cases) {
    log.clear();
    EXPECT_EQ(load(c.text), 1) << c.what;
    EXPECT_EQ(category_count(), 0) << c.what;
    EXPECT_EQ(db.element_list, nullptr) << c.what;
    EXPECT_EQ(element_count(), 0u) << c.what;
    EXPECT_TRUE(logged(c.logged)) << c.what << "\n" << log_text();
  }
}

TEST_F(xml_reader_test, MissingFileChangesNothing) {
  add_element(3);
  // A file that cannot be opened is refused with 1, and the element and category already there
  // stay.
  EXPECT_EQ(load_xml(dir.file("missing.xml")), 1);
  EXPECT_EQ(category_count(), 1);
  EXPECT_EQ(element_count(), 1u);
}

TEST_F(xml_reader_test, DamagedStructureIsLoggedAndReadOn) {
  // The first </category> closes nothing and the last one is excess as well; both are warnings and
  // reading goes on.
  const std::string text = "<mnemara time_of_start=\"1\">\n</category>\n<category name=\"c\">\n" +
                           item(2, "inside") + "</category>\n</category>\n" + item(3, "after");
  ASSERT_EQ(load(text), 0);
  EXPECT_EQ(questions(), "inside|after|");
  // After the excess closing tag the item after it falls back to category 0.
  EXPECT_EQ(elements()[1]->ctgr, 0);
  EXPECT_EQ(log_text(),
            "WARNING: excessive </category> tag detected.\n"
            "WARNING: excessive </category> tag detected.\n"
            "WARNING: </mnemara> tag in elements.xml file not found, some elements could be "
            "lost.\n");
}

TEST_F(xml_reader_test, TextsAreCutAt8191BytesAndTheRestOfTheirLineDropped) {
  const std::string x(9000, 'x');
  std::string lines;
  // Ten lines of 999 bytes plus a line feed, 10000 bytes in all.
  for (int i = 0; i < 10; ++i) lines += std::string(999, 'l') + "\n";
  struct case_t {
    const char* what;
    std::string question;
    std::string kept;
    const char* answer;
  };
  // The rest of each text holds an item end. Cut inside its first line, the
  // rest of that line goes with the cut; a line longer than the line buffer
  // or a later line is read on as ordinary lines, and ends the item before
  // its answer.
  const case_t cases[] = {
      {"one long line", x, std::string(8191, 'x'), "answer"},
      {"CDATA markers count", "<![CDATA[" + x, std::string(8182, 'x'), "answer"},
      {"longer than a line buffer", std::string(20000, 'y'), std::string(8191, 'y'), ""},
      {"many lines", lines, lines.substr(0, 8191), ""},
  };
  for (const case_t& c : cases) {
    log.clear();
    // item() puts </item> right after each question, so the cut text must not lose the second
    // item, next.
    ASSERT_EQ(load(file(item(1, c.question + "</item>", "answer") + item(2, "next"))), 0) << c.what;
    EXPECT_EQ(elements()[0]->q.view(), c.kept) << c.what;
    EXPECT_EQ(elements()[0]->a.view(), c.answer) << c.what;
    // Skipping the kept length must leave just the separators and next, which confirms both the
    // cut size and that the following item loaded.
    EXPECT_EQ(questions().substr(c.kept.size()), "|next|") << c.what;
    EXPECT_TRUE(
        logged("WARNING: Too long question (or answer) in the XML file (limit is 8191B "
               "per question and 8191B per answer); current position in the file: "))
        << c.what << log_text();
  }
}

TEST_F(xml_reader_test, NumbersFillTheirFieldsWithinTheRecordLimits) {
  // Each number is read into its field and then limited: 4294967297 wraps to 1, 65541 keeps its
  // low 16 bits as 5, 65537 becomes 1, and 3000 and 5000 are capped at 2047. 70000 repetitions
  // become 127, and x9 yields 9.
  ASSERT_EQ(load(file("<item id=\"4294967297\" tmtrpt=\"65541\" stmtrpt=\"-7\" livl=\"65537\" "
                      "rllivl=\"3000\" ivl=\"5000\" rp=\"70000\" gr=\"\" sstick=\"x9\" "
                      "hstick=\"4294967295\">\n<q>q</q>\n<a>a</a>\n</item>\n"
                      "<item id=\"2\" tmtrpt=\"9\" rp=\"128\">\n</item>\n"
                      "<item id=\"3\" tmtrpt=\"9\" stmtrpt=\"\" livl=\"\" rllivl=\"\" ivl=\"\" "
                      "rp=\"128\" gr=\"1\">\n</item>\n")),
            0);
  const element& e = *db.element_list;
  EXPECT_EQ(e.id, 1u) << "wraps at 32 bits";
  EXPECT_EQ(e.tm_t_rpt, 5) << "low 16 bits";
  EXPECT_EQ(e.stm_t_rpt, 7) << "a minus sign is skipped";
  EXPECT_EQ(e.l_ivl, 1);
  EXPECT_EQ(e.rl_l_ivl, 2047);
  EXPECT_EQ(e.ivl, 2047);
  EXPECT_EQ(e.rp, 127);
  EXPECT_EQ(e.gr, 9) << "an empty value takes the next number on the line";
  EXPECT_EQ(e.sstick, 9u);
  EXPECT_EQ(e.hstick, 4294967295u);
  EXPECT_EQ(e.next->rp, 0) << "the first attribute missing ends the look";
  // The third item gives all its attributes, so its rp of 128 is capped to 127 as in the first.
  EXPECT_EQ(e.next->next->rp, 127);
  EXPECT_TRUE(logged("WARNING: e->ivl out of scale (5000), correcting\n"));
}

TEST_F(xml_reader_test, ListOrderIsThatOfInsertingEachElementInFileOrder) {
  std::string body;
  for (auto [day, q] : {std::pair{5, "a"}, {5, "b"}, {3, "c"}, {5, "d"}, {1, "e"}, {3, "f"}})
    body += item(day, q);
  ASSERT_EQ(load(file(body)), 0);
  // A second element goes in front of a first one of its day; the rest go
  // behind the elements of their day.
  EXPECT_EQ(questions(), "e|c|f|b|a|d|");
}

TEST_F(xml_reader_test, BlocksDeeperThan63LevelsHangUnderTheDeepestKeptOne) {
  std::string body;
  for (int depth = 1; depth <= 70; ++depth)
    body += "<category name=\"d" + std::to_string(depth) + "\">\n";
  body += item(1, "deep");
  for (int depth = 1; depth <= 70; ++depth) body += "</category>\n";
  body += item(2, "top");
  ASSERT_EQ(load(file(body)), 0);
  ASSERT_EQ(category_count(), 70);
  // Categories past the 63rd level all hang under index 62, the deepest one kept.
  EXPECT_EQ(cat(63).parent, 62) << "the 64th level under the 63rd";
  EXPECT_EQ(cat(69).parent, 62);
  // The item inside all 70 blocks belongs to the last category made, index 69.
  EXPECT_EQ(elements()[0]->ctgr, 69);
  EXPECT_EQ(elements()[1]->ctgr, 0);
  // All 70 closing tags are matched, so none is reported as excess.
  EXPECT_FALSE(logged("excessive"));
}

TEST_F(xml_reader_test, ReadsLinesAsTheHandheldWroteThem) {
  // Carriage returns before line feeds, and a NUL byte that ends a line's
  // text as it ends a C string, here inside a closing tag.
  const std::string text =
      "<mnemara core_version=\"12\" time_of_start=\"1\">\r\n"
      "<category name=\"c\" qfont=\"f\">\r\n"
      "<item id=\"1\" tmtrpt=\"2\" stmtrpt=\"2\" livl=\"0\" rllivl=\"0\" ivl=\"0\" "
      "rp=\"0\" gr=\"3\" sstick=\"0\" hstick=\"4\">\r\n"
      "<q>two\r\n"
      "lines</" +
      std::string("\0ignored</q>\r\n", 14) +
      "q>\r\n"
      "<a>a</a>\r\n"
      "</item>\r\n"
      "</category>\r\n"
      "</mnemara>\r\n";
  ASSERT_EQ(load(text), 0);
  EXPECT_EQ(cat(0).name, "c");
  EXPECT_EQ(cat(0).qfont, "f");
  ASSERT_EQ(element_count(), 1u);
  EXPECT_EQ(db.element_list->q, "two\nlines");
  EXPECT_EQ(db.element_list->a, "a");
  EXPECT_EQ(db.element_list->hstick, 4u);
  EXPECT_TRUE(log.empty()) << log_text();
}

TEST(xml_helpers_test, ReadANumber) {
  // A number starts at the first digit and wraps at 32 bits, for example -5 gives 5, x7y8 gives 7
  // and 4294967297 gives 1; text without digits gives 0.
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {"\"123\" x=\"4\"", 123}, {"-5", 5}, {"x7y8", 7}, {"4294967297", 1}, {"", 0}, {"\"\"", 0},
  };
  for (auto [text, value] : cases) EXPECT_EQ(read_a_number(text), value) << text;
  EXPECT_EQ(read_a_number(std::string_view()), 0u);
}

TEST(xml_helpers_test, ParseColour) {
  // Colours are read as pairs of hex digits into bytes in reverse order under 0xFF. A non-hex
  // digit ends its pair early, as 1Z gives 0x01. A short value fills only the low bytes, and an
  // empty one gives 0xFF000000.
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {"#FF0000", 0xFF0000FF}, {"#00ff80", 0xFF80FF00}, {"#F00", 0xFF00000F},
      {"#1Z3456", 0xFF563401}, {"#12", 0xFF000012},     {"", 0xFF000000},
  };
  for (auto [text, value] : cases) EXPECT_EQ(parse_colour(text), value) << text;
}

}  // namespace
}  // namespace mnemara
