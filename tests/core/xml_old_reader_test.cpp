/*
 * Tests load_xml_old, the reader of the older layout, where items carry underscore attribute
 * names, Q and A tags and a ctgr holding a category name. Items with an unknown or empty name are
 * expected to get a root category, made on first use, and a category tag with an empty name
 * creates nothing. Refused files must leave no categories and no elements, while a missing end tag
 * only warns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/xml_file.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

class xml_old_reader_test : public testing::database_fixture {
 protected:
  // Writes the text as elements.xml in the fixture's directory and returns what the reader gives
  // back, 0 on success.
  int load(const std::string& text) {
    dir.write("elements.xml", text);
    return load_xml_old(dir.file("elements.xml"));
  }

  static std::vector<std::string> category_names() {
    std::vector<std::string> names;
    for (const auto& c : db.category_table) names.push_back(c->name);
    return names;
  }

  bool logged(const std::string& message) const {
    return log_text().find(message) != std::string::npos;
  }
};

// Builds an old-layout item for a given due day and category name, with fixed values for the other
// fields and an answer made from the question.
std::string old_item(int day, const std::string& ctgr, const std::string& q) {
  const std::string d = std::to_string(day);
  return "<item id=\"7\" tm_t_rpt=\"" + d + "\" stm_t_rpt=\"" + d + "\" ctgr=\"" + ctgr +
         "\" l_ivl=\"2\" rl_l_ivl=\"3\" ivl=\"4\" rp=\"5\" gr=\"1\">\n<Q>" + q + "</Q>\n<A>" + q +
         " answer</A>\n</item>\n";
}

TEST_F(xml_old_reader_test, ItemsNameTheirRootCategories) {
  // The file opens with a lumora tag and closes with mnemara, and both the unknown category
  // adverbs and the empty names must be handled without a log entry.
  ASSERT_EQ(load("<lumora core_version=\"9\" time_of_start=\"77\">\n" + old_item(1, "", "none") +
                 "<category name=\"verbs\" bgcolor=\"255\">\n"
                 "<category name=\"\" bgcolor=\"3\">\n"
                 "<category bgcolor=\"0\" name=\"nouns\">\n" +
                 old_item(2, "verbs", "a verb") + old_item(3, "adverbs", "new one") +
                 old_item(4, "", "empty") + "</mnemara>\n"),
            0);
  EXPECT_EQ(db.time_of_start, 77u);
  // The first element found no category and got a root at index 0.
  EXPECT_EQ(category_names(), (std::vector<std::string>{"root", "verbs", "nouns", "adverbs"}));
  for (int c = 0; c < category_count(); ++c) EXPECT_TRUE(is_root_category(c)) << c;
  // A single bgcolor sets both background colours.
  EXPECT_EQ(db.category_table[1]->qbgclr, 255u);
  EXPECT_EQ(db.category_table[1]->abgclr, 255u);
  EXPECT_EQ(db.category_table[2]->qbgclr, 0u) << "a colour of 0 is not set";
  std::vector<int> ctgr;
  std::string texts;
  for (const element* e = db.element_list; e; e = e->next) {
    ctgr.push_back(e->ctgr);
    texts += e->q.str() + "/" + e->a.str() + "|";
  }
  // none and empty go to root 0, verbs to 1, and adverbs to 3, the category made when it was first
  // named.
  EXPECT_EQ(ctgr, (std::vector<int>{0, 1, 3, 0}));
  EXPECT_EQ(texts,
            "none/none answer|a verb/a verb answer|new one/new one answer|empty/empty answer|");
  const element& e = *db.element_list->next;
  // The second element's fields must come from its attributes as written in old_item.
  EXPECT_EQ((std::vector<int>{static_cast<int>(e.id), e.tm_t_rpt, e.stm_t_rpt, e.l_ivl, e.rl_l_ivl,
                              e.ivl, e.rp, e.gr}),
            (std::vector<int>{7, 2, 2, 2, 3, 4, 5, 1}));
  EXPECT_TRUE(log.empty()) << log_text();
}

TEST_F(xml_old_reader_test, RefusalsAndWarnings) {
  struct case_t {
    const char* what;
    std::string text;
    int result;
    const char* logged;
  };
  // Version 12 is above what this reader takes and is refused. A missing time_of_start and a file
  // ending inside a question are also refused. A missing end tag is only a warning, so that file
  // still loads its one item and category.
  const case_t cases[] = {
      {"version above 11", "<mnemara core_version=\"12\" time_of_start=\"1\">\n</mnemara>\n", 1,
       "ERROR: your 'Mnemara core version'=12, while elements.xml file I'm just reading was saved "
       "using 12 version."},
      {"no time_of_start", "<lumora core_version=\"9\">\n", 1, "ERROR: error while reading "},
      {"ends inside a question", "<lumora time_of_start=\"1\">\n<item id=\"1\">\n<Q>never", 1,
       "ERROR: a problem while reading a question in elements.xml"},
      {"no end tag", "<mnemara time_of_start=\"1\">\n" + old_item(1, "c", "q"), 0,
       "WARNING: </mnemara> tag in elements.xml file not found, some items could be missed.\n"},
  };
  for (const case_t& c : cases) {
    log.clear();
    EXPECT_EQ(load(c.text), c.result) << c.what;
    EXPECT_TRUE(logged(c.logged)) << c.what << "\n" << log_text();
    // Refusals must leave nothing behind; the warning case keeps one element and its category c.
    EXPECT_EQ(element_count(), c.result == 0 ? 1u : 0u) << c.what;
    EXPECT_EQ(category_count(), c.result == 0 ? 1 : 0) << c.what;
  }
}

}  // namespace
}  // namespace mnemara
