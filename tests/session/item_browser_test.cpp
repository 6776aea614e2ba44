// The browser's rows over a small database: what the cells show, the
// order and the category filter, and rows that never outlive their items
// (a deletion, a sync's replacement, an import, an edit).
#include "session/item_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/category_deletion.h"
#include "core/database.h"
#include "core/queue.h"
#include "session/category_path.h"
#include "session/item_batch.h"
#include "session/learning_session.h"
#include "tests/session/item_fixture.h"
#include "tests/session/recording_view.h"

namespace mnemara {
namespace {

// Day 100 is today, so the three elements are due (Alps, day 90), due today with interval 0
// (Warsaw, day 100) and not due (the turtle, day 120); the turtle's question carries an image tag
// and its answer carries formatting and a second line.
class item_browser_test : public testing::item_fixture {
 protected:
  item_browser_test() {
    learnt("Żółw <img>turtle.png</img>is slow", "<b>a turtle</b>\nsecond line", animals, 120, 30, 4,
           2);
    learnt("Warsaw", "capital", capitals, 100, 0, 1, 1);
    learnt("Alps", "mountains", geography, 90, 12, 3, 5);
    queue_add("Berlin", "capital", capitals);
  }

  // Reads one English cell per row, in the browser's current row order.
  std::vector<std::string> column(browser_column c) const {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < browser.row_count(); ++row)
      cells.push_back(browser.cell(row, c, text_language::english));
    return cells;
  }

  using cells = std::vector<std::string>;

  // Members are initialized in declaration order before the constructor body runs, so the category
  // ids exist when learnt() and queue_add() use them; Geography is added first, so it gets index 1
  // and Capitals gets index 2.
  testing::recording_view view;
  learning_session session{view, text_language::english};
  item_browser browser{session};
  const std::uint16_t geography = static_cast<std::uint16_t>(*add_category_path("Geography"));
  const std::uint16_t capitals =
      static_cast<std::uint16_t>(*add_category_path("Geography/Capitals"));
  const std::uint16_t animals = static_cast<std::uint16_t>(*add_category_path("Animals"));
};

TEST_F(item_browser_test, CellsShowWhatTheReviewShows) {
  // An empty query matches everything, and the default order lists the elements by review day (90,
  // 100, 120) with the queue entry after them.
  ASSERT_TRUE(browser.search(""));
  // The image tag leaves the question cell and only an "<img>" marker is appended; the answer cell
  // drops the bold tags and everything after the first line.
  EXPECT_EQ(column(browser_column::question),
            (cells{"Alps", "Warsaw", "Żółw is slow <img>", "Berlin"}));
  EXPECT_EQ(column(browser_column::answer), (cells{"mountains", "capital", "a turtle", "capital"}));
  EXPECT_EQ(column(browser_column::category),
            (cells{"Geography", "Geography/Capitals", "Animals", "Geography/Capitals"}));
  EXPECT_EQ(column(browser_column::state), (cells{"due", "learning", "not due", "new in queue"}));
  EXPECT_EQ(column(browser_column::next_review).back(), "");
  // A queue entry has no schedule, so its interval, repetitions and grade cells are empty strings
  // rather than zero.
  EXPECT_EQ(column(browser_column::interval), (cells{"12", "0", "30", ""}));
  EXPECT_EQ(column(browser_column::repetitions), (cells{"3", "1", "4", ""}));
  EXPECT_EQ(column(browser_column::grade), (cells{"5", "1", "2", ""}));
  EXPECT_EQ(browser.cell(3, browser_column::state, text_language::polish), "nowy w kolejce");
}

TEST_F(item_browser_test, SortsByAColumnWithinTheCategoryAndTheQuery) {
  // A category of std::nullopt means no filter, and a column of std::nullopt keeps the default
  // list order.
  const struct {
    std::optional<int> category;
    const char* typed;
    std::optional<browser_column> column;
    bool descending;
    cells questions;
  } cases[] = {
      {std::nullopt, "", browser_column::interval, false, {"Warsaw", "Alps", "Żółw", "Berlin"}},
      {std::nullopt, "", browser_column::interval, true, {"Berlin", "Żółw", "Alps", "Warsaw"}},
      {std::nullopt, "", browser_column::question, false, {"Alps", "Berlin", "Warsaw", "Żółw"}},
      {std::nullopt, "", browser_column::category, false, {"Żółw", "Alps", "Warsaw", "Berlin"}},
      {std::nullopt, "", std::nullopt, true, {"Berlin", "Żółw", "Warsaw", "Alps"}},
      {1, "", std::nullopt, false, {"Alps", "Warsaw", "Berlin"}},  // Geography and below
      {2, "capital", browser_column::state, false, {"Berlin", "Warsaw"}},
      {2, "-new", std::nullopt, false, {"Warsaw"}},
  };
  // Every case sets the query, the order and the filter again, so no case depends on the one
  // before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    browser.search(c.typed);
    browser.sort(c.column, c.descending);
    browser.filter_category(c.category);
    cells questions;
    for (std::size_t row = 0; row < browser.row_count(); ++row) {
      const std::string_view q = browser.row(row).question().view();
      // Only the first word is compared, so the turtle's long question reduces to "Żółw".
      questions.emplace_back(q.substr(0, q.find(' ')));
    }
    EXPECT_EQ(questions, c.questions);
  }
}

TEST_F(item_browser_test, AQueryThatCannotBeReadLeavesNoRowsAndAReason) {
  // The empty search succeeds first, so the rows that the failed search removes were really there.
  ASSERT_TRUE(browser.search(""));
  EXPECT_FALSE(browser.search("ivl>"));
  EXPECT_EQ(browser.row_count(), 0u);
  EXPECT_EQ(browser.error().term, "ivl>");
}

// Whatever frees items, the rows say they are stale, and a refresh holds
// only items that exist; an import adds rows at the next refresh.
TEST_F(item_browser_test, RowsNeverOutliveTheirItems) {
  // In the default order row 0 is Alps, the element on day 90.
  item_actions actions(session);
  browser.search("");
  EXPECT_EQ(actions.remove(browser.selection({0})), 1u);  // Alps
  EXPECT_TRUE(browser.stale());
  browser.refresh();
  EXPECT_FALSE(browser.stale());
  EXPECT_EQ(browser.row_count(), 3u);

  // Deleting Animals frees the turtle, leaving Warsaw and Berlin.
  delete_category(animals);  // a deletion from the categories dialog
  EXPECT_TRUE(browser.stale());
  browser.refresh();
  EXPECT_EQ(column(browser_column::question), (cells{"Warsaw", "Berlin"}));

  // Every element is gone, so Warsaw goes; Berlin stays as a queue entry, and Paris, added without
  // a schedule, joins it.
  erase_memory_after_ll();  // as a sync's download replaces the elements
  {
    item_batch batch;
    batch.add("Paris", "capital", capitals, std::nullopt, 0);
  }
  EXPECT_TRUE(browser.stale());
  browser.refresh();
  EXPECT_EQ(column(browser_column::question), (cells{"Berlin", "Paris"}));
}

TEST_F(item_browser_test, AnEditKeepsTheMediaTagsAtTheEnd) {
  // The query "zolw" finds "Żółw" without its diacritics; edit() splits the trailing image tag off
  // into question_media, so the typed text never shows the tag.
  browser.search("zolw");
  item_edit texts = browser.edit(0);
  EXPECT_EQ(texts.question, "Żółw is slow");
  EXPECT_EQ(texts.question_media, "<img>turtle.png</img>");
  texts.question = "Żółw is <i>very</i> slow";
  // The CRLF typed in the pane is stored with LF alone, as the answer check below shows.
  texts.answer = "a tortoise\r\nreally";
  const std::uint64_t changes = db.changes;
  // save() receives the texts as loaded, here a fresh edit(0) that matches the item, so nothing
  // was changed in the meantime; the media tags are appended again after the typed question.
  ASSERT_EQ(browser.save(browser.row(0), browser.edit(0), texts), browser_save::saved);
  EXPECT_GT(db.changes, changes);
  EXPECT_EQ(browser.row(0).question().view(), "Żółw is <i>very</i> slow<img>turtle.png</img>");
  EXPECT_EQ(browser.row(0).answer().view(), "a tortoise\nreally");
  // The cell strips the italic tags that the stored question keeps.
  EXPECT_EQ(browser.cell(0, browser_column::question, text_language::english),
            "Żółw is very slow <img>");
}

// A change made elsewhere: a grade keeps the rows (the same items, one
// reading of the cells again), an addition or a deletion finds them again.
TEST_F(item_browser_test, FollowsChangesMadeElsewhereAsCheaplyAsItCan) {
  browser.search("");
  // Keeps the Alps row so that, after the removal at the end, the test can check that index_of no
  // longer finds it.
  const item_ref alps = browser.row(0);
  EXPECT_EQ(browser.follow(), browser_follow::nothing);

  ASSERT_TRUE(session.start_review(review_mode::scheduled, std::nullopt, {}));
  // The browser compares this reference with its rows, so the row that shows the graded element
  // can be located before the grade.
  const item_ref graded{const_cast<element*>(session.current_element()), nullptr};
  const std::optional<std::size_t> row = browser.index_of(graded);
  ASSERT_TRUE(row);
  const auto cells_of = [this](std::size_t r) {
    cells all;
    for (int c = 0; c < browser_column_count; ++c)
      all.push_back(browser.cell(r, static_cast<browser_column>(c), text_language::english));
    return all;
  };
  const cells before = cells_of(*row);
  session.grade_current(5);
  session.end_review();
  // A grade adds and frees nothing, so the rows stay and only their cells are read again; the
  // query and the order are not applied again until the next refresh.
  EXPECT_EQ(browser.follow(), browser_follow::cells);
  EXPECT_EQ(browser.row(*row), graded) << "the rows were kept";
  EXPECT_NE(cells_of(*row), before) << "the cells show the grade";
  EXPECT_TRUE(browser.outdated()) << "the query and the order wait for the next refresh";
  EXPECT_EQ(browser.follow(), browser_follow::nothing);

  // An addition makes follow() find the rows again, and the new queue entry comes last.
  session.add_to_queue("Rome", "capital", capitals);
  EXPECT_EQ(browser.follow(), browser_follow::rows);
  EXPECT_EQ(column(browser_column::question).back(), "Rome");

  // Row 0 is still Alps, because the grade left the rows as they were.
  item_actions(session).remove(browser.selection({0}));
  EXPECT_EQ(browser.follow(), browser_follow::rows);
  EXPECT_FALSE(browser.stale());
  EXPECT_EQ(browser.index_of(alps), std::nullopt);
  EXPECT_FALSE(browser.outdated());
}

// An edit never lands on a freed item nor on one changed meanwhile; what
// was typed can be kept as a new queue item, media tags at the end.
TEST_F(item_browser_test, AnEditOfAnItemGoneElsewhereIsRefusedAndCanBeKept) {
  browser.search("zolw");
  const item_ref turtle = browser.row(0);
  const item_edit loaded = browser.edit(0);
  item_edit typed = loaded;
  typed.answer = "a tortoise";

  // Warsaw is found through the element list rather than a browser row; edit_of builds its texts
  // straight from the reference.
  element* warsaw = nullptr;
  for (element* e = db.element_list; e; e = e->next)
    if (e->q.view() == "Warsaw") warsaw = e;
  const item_ref warsaw_ref{warsaw, nullptr};
  item_edit warsaw_typed = item_browser::edit_of(warsaw_ref);
  const item_edit warsaw_loaded = warsaw_typed;
  // Changing the stored answer makes it differ from warsaw_loaded, so save() refuses and leaves
  // this other edit in place.
  warsaw->a = "stolica";  // edit mode in the main window
  warsaw_typed.answer = "capital city";
  EXPECT_EQ(browser.save(warsaw_ref, warsaw_loaded, warsaw_typed), browser_save::gone);
  EXPECT_EQ(warsaw->a.view(), "stolica") << "the other edit stays";

  // Deleting Animals frees the turtle that the browser's row still refers to.
  delete_category(animals);
  EXPECT_EQ(browser.save(turtle, loaded, typed), browser_save::gone);
  // keep_as_new queues the typed texts under Animals and puts the question's media tag back at the
  // end.
  browser.keep_as_new(typed, animals);
  browser.search("tortoise");
  ASSERT_EQ(browser.row_count(), 1u);
  EXPECT_FALSE(browser.row(0).is_element());
  EXPECT_EQ(browser.row(0).question().view(), "Żółw is slow<img>turtle.png</img>");
  EXPECT_EQ(browser.row(0).answer().view(), "a tortoise");
}

}  // namespace
}  // namespace mnemara
