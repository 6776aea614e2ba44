// Items an import placed, found again by a later import of the same cards:
// through the element's id, through the texts they were given once learnt
// or still queued, and the file that records them, written only with a
// save of the database.
#include <gtest/gtest.h>

#include <string>

#include "core/database.h"
#include "core/queue.h"
#include "session/item_batch.h"
#include "session/learning_session.h"
#include "tests/session/recording_view.h"
#include "tests/support/bin_builder.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::recording_view;

class imported_items_test : public testing::database_fixture {
 protected:
  imported_items_test() {
    const auto start = static_cast<std::uint32_t>(clock.now() - 10 * 86400);
    bin_builder bin;
    bin.header(start, 1).category(0, "root");
    // Two elements sharing an id, as elements made in one second do.
    bin.element({.tm_t_rpt = 12, .stm_t_rpt = 12, .id = 500, .q = "kot", .a = "cat", .ivl = 3});
    bin.element({.tm_t_rpt = 14, .stm_t_rpt = 14, .id = 500, .q = "pies", .a = "dog", .ivl = 4});
    dir.write("elements.bin", bin.bytes());
    dir.write("queue.txt", "<q>dom</q>\n<a>house</a>\n");
    EXPECT_EQ(session.open(dir.path(), prediction_engine::leave_closed), open_result::opened);
  }

  static const element* element_asking(const std::string& q) {
    for (const element* e = db.element_list; e; e = e->next)
      if (e->q.view() == q) return e;
    return nullptr;
  }

  recording_view view;
  learning_session session{view, text_language::english};
};

TEST_F(imported_items_test, AnEarlierItemTakesItsCardsNewTextsAndKeepsItsSchedule) {
  const item_schedule later{.tm_t_rpt = 30, .ivl = 9};
  {
    item_batch batch;
    // The element with the id whose texts it was given, not the other.
    const placed_item dog =
        batch.place("pies", "a dog", 0, item_identity{500, texts_hash("pies", "dog")}, later, 0);
    EXPECT_EQ(dog.result, placement::updated);
    EXPECT_EQ(dog.identity, (item_identity{500, texts_hash("pies", "a dog")}));
    // A queued item, by its texts.
    EXPECT_EQ(
        batch.place("dom", "home", 0, item_identity{0, texts_hash("dom", "house")}, std::nullopt, 0)
            .result,
        placement::updated);
    // Edited here, not there: it stays as it is here.
    EXPECT_EQ(
        batch.place("kot", "cat", 0, item_identity{500, texts_hash("kot", "cat")}, later, 0).result,
        placement::there);
    // Gone here: added again, with an id no element has.
    const placed_item gone = batch.place("ryba", "fish", 0, item_identity{77, 1}, later, 500);
    EXPECT_EQ(gone.result, placement::added);
    EXPECT_EQ(gone.identity.element, 501u);
  }
  ASSERT_NE(element_asking("pies"), nullptr);
  EXPECT_EQ(element_asking("pies")->a.view(), "a dog");
  EXPECT_EQ(element_asking("pies")->tm_t_rpt, 14);
  EXPECT_EQ(element_asking("ryba")->tm_t_rpt, 30);
  ASSERT_EQ(queue_count(), 1u);
  EXPECT_EQ(db.queue_list->a.view(), "home");

  // queue.txt still holds the old texts: read again at the save, they do
  // not come back.
  ASSERT_TRUE(session.save(save_schedule::time{1'000'000}));
  EXPECT_EQ(queue_count(), 1u);
  EXPECT_EQ(dir.read("queue.txt").find("house"), std::string::npos);
}

TEST_F(imported_items_test, TheRecordOfPlacedItemsIsWrittenWithTheDatabase) {
  session.write_when_saved("imported.tsv", "first");
  session.write_when_saved("imported.tsv", "second");
  ASSERT_NE(session.unsaved_file("imported.tsv"), nullptr);
  EXPECT_EQ(*session.unsaved_file("imported.tsv"), "second");
  EXPECT_FALSE(dir.exists("imported.tsv"));
  ASSERT_TRUE(session.save(save_schedule::time{1'000'000}));
  EXPECT_EQ(dir.read("imported.tsv"), "second");
  EXPECT_EQ(session.unsaved_file("imported.tsv"), nullptr);

  session.write_when_saved("imported.tsv", "third");
  ASSERT_EQ(session.close(), close_result::closed);
  EXPECT_EQ(dir.read("imported.tsv"), "third");
  EXPECT_FALSE(dir.exists("imported.tsv.tmp"));
}

}  // namespace
}  // namespace mnemara
