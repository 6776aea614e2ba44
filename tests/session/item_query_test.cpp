// The query language over a small database: each filter, AND, negation,
// phrases, diacritics and markup, and a reason for every query that cannot
// be read.
#include "session/item_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/database.h"
#include "core/queue.h"
#include "session/category_path.h"
#include "session/item_listing.h"
#include "tests/session/item_fixture.h"

namespace mnemara {
namespace {

class item_query_test : public testing::item_fixture {
 protected:
  item_query_test() {
    const auto capitals = static_cast<std::uint16_t>(*add_category_path("Geography/Capitals"));
    const auto geography = static_cast<std::uint16_t>(*find_category_path("Geography"));
    const auto animals = static_cast<std::uint16_t>(*add_category_path("Animals"));
    learnt("Capital of Poland?", "<b>Warszawa</b>", capitals, 100, 40, 3, 4);
    learnt("Żółw", "a turtle", animals, 105, 10, 0, 2);
    learnt("Big cat", "duży kot\nsecond line", animals, 200, 31, 1, 5);
    learnt("Mountain", "<img>k2.jpg</img>K2 szczyt", geography, 90, 30, 5, 3);
    queue_add("Straße", "street", capitals);
    queue_add("big dog", "duży pies", animals);
  }

  // The first word of each match's question, in list order.
  static std::vector<std::string> labels(std::string_view typed) {
    item_query query(typed);
    std::vector<std::string> found;
    for (const item_ref& item : find_items(query)) {
      const std::string_view q = item.question().view();
      found.emplace_back(q.substr(0, q.find(' ')));
    }
    return found;
  }
};

using labels_t = std::vector<std::string>;

TEST_F(item_query_test, EachQueryFindsItsItems) {
  const labels_t all = {"Mountain", "Capital", "Żółw", "Big", "Straße", "big"};
  const struct {
    const char* typed;
    labels_t found;
  } cases[] = {
      {"", all},
      {"   ", all},
      {"zolw", {"Żółw"}},
      {"ŻÓŁW", {"Żółw"}},
      {"strasse", {"Straße"}},
      {"cap", {"Capital"}},  // at a text's first and last bytes
      {"d?", {"Capital"}},
      {"?", {"Capital"}},
      {"mountain", {"Mountain"}},
      {"warszawa", {"Capital"}},  // the formatting tags are hidden
      {"<b>", {}},                // and are not text to find
      {"k2", {"Mountain"}},       // a media tag's path is not text
      {"jpg", {}},
      {"duzy", {"Big", "big"}},  // in the answer
      {"duzy -pies", {"Big"}},   // AND, negation
      {"big cat", {"Big"}},      // both words, anywhere
      {"\"big cat\"", {"Big"}},
      {"\"cat big\"", {}},  // a phrase keeps its order
      {"-\"big\"", {"Mountain", "Capital", "Żółw", "Straße"}},
      {"\"new\"", {}},  // quoted: a word, not the filter
      {"grade", {}},    // alone: a word
      {"newt", {}},
      {"-", {}},  // a lone dash is a word
      {"cat:Geography", {"Mountain", "Capital", "Straße"}},
      {"cat:geography/CAPITALS", {"Capital", "Straße"}},
      {"-cat:Geography", {"Żółw", "Big", "big"}},
      {"cat:\"Animals\" due:7", {"Żółw"}},
      {"due", {"Mountain", "Capital"}},
      {"due:0", {"Mountain", "Capital"}},
      {"due:7", {"Mountain", "Capital", "Żółw"}},
      {"-due", {"Żółw", "Big", "Straße", "big"}},
      {"new", {"Straße", "big"}},
      {"-new", {"Mountain", "Capital", "Żółw", "Big"}},
      {"NEW big", {"big"}},
      {"ivl>30", {"Capital", "Big"}},
      {"ivl>=30", {"Mountain", "Capital", "Big"}},
      {"ivl<=10", {"Żółw"}},
      {"grade<3", {"Żółw"}},  // queue entries have no grade
      {"-grade<3", {"Mountain", "Capital", "Big", "Straße", "big"}},
      {"rp=0", {"Żółw"}},
      {"rp!=0", {"Mountain", "Capital", "Big"}},
      {"gr:5", {"Big"}},
      {"ivl>99999", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    item_query query(c.typed);
    EXPECT_TRUE(query.valid()) << error_text(query.error(), text_language::english);
    EXPECT_EQ(labels(c.typed), c.found);
  }
}

TEST_F(item_query_test, AQueryThatCannotBeReadSaysWhichTermAndWhy) {
  const struct {
    const char* typed;
    const char* term;
    const char* reason_starts;
  } cases[] = {
      {"\"open", "\"open", "a quotation mark"},
      {"zolw cat:\"Anim", "cat:\"Anim", "a quotation mark"},
      {"foo:bar", "foo:bar", "unknown filter"},
      {"-Note:", "-Note:", "unknown filter"},
      {"ivl>x", "ivl>x", "needs a comparison"},
      {"zolw ivl>", "ivl>", "needs a comparison"},
      {"rp=1234567", "rp=1234567", "needs a comparison"},
      {"grade<-1", "grade<-1", "needs a comparison"},
      {"due:x", "due:x", "due takes"},
      {"due<3", "due<3", "due takes"},
      {"new:1", "new:1", "new takes no value"},
      {"cat:", "cat:", "needs a category path"},
      {"cat:Nowhere", "cat:Nowhere", "no category"},
      {"cat:Geography/", "cat:Geography/", "no category"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    item_query query(c.typed);
    ASSERT_FALSE(query.valid());
    EXPECT_EQ(query.error().term, c.term);
    EXPECT_TRUE(std::string_view(query.error().reason.english).starts_with(c.reason_starts))
        << query.error().reason.english;
    EXPECT_TRUE(find_items(query).empty());
    EXPECT_FALSE(query.matches(*db.element_list));
  }
  item_query query("ivl>x");
  EXPECT_EQ(error_text(query.error(), text_language::polish),
            "\"ivl>x\": wymaga porównania (<, <=, =, !=, >=, >) i liczby całkowitej, np. ivl>30");
}

}  // namespace
}  // namespace mnemara
