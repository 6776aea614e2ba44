// Actions on a selection of items: each changes exactly the items picked,
// through the lists' own operations, and leaves nothing Cancel Last Grade
// or a review could touch afterwards.
#include "session/item_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/database.h"
#include "core/queue.h"
#include "core/removal_generation.h"
#include "session/category_path.h"
#include "session/learning_session.h"
#include "tests/session/item_fixture.h"
#include "tests/session/recording_view.h"

namespace mnemara {
namespace {

class item_actions_test : public testing::item_fixture {
 protected:
  item_actions_test() {
    // Last reviewed on day 90 (due later) and on day 85 (overdue).
    learnt("later", "answer", geography, 110, 20);
    learnt("overdue", "answer", geography, 95, 10);
    learnt("other", "answer", geography, 100, 1);
    queue_add("queued", "answer", animals);
  }

  static item_selection select(std::string_view typed) {
    item_query query(typed);
    EXPECT_TRUE(query.valid());
    return select_items(query);
  }

  static std::vector<std::string> questions(std::string_view typed) {
    std::vector<std::string> found;
    for (const item_ref& item : select(typed).items) found.push_back(item.question().str());
    return found;
  }

  testing::recording_view view;
  learning_session session{view, text_language::english};
  item_actions actions{session};
  const std::uint16_t geography = static_cast<std::uint16_t>(*add_category_path("Geography"));
  const std::uint16_t animals = static_cast<std::uint16_t>(*add_category_path("Animals"));
};

TEST_F(item_actions_test, MoveFilesElementsAndQueueEntriesUnderTheCategory) {
  const std::uint64_t changes = db.changes;
  EXPECT_EQ(actions.move(select("nothing-like-it"), animals), 0u);
  EXPECT_EQ(actions.move(select("-overdue -other"), animals), 2u);
  EXPECT_GT(db.changes, changes);
  EXPECT_EQ(questions("cat:Animals"), (std::vector<std::string>{"later", "queued"}));
  EXPECT_EQ(actions.move(select("other"), category_count()), std::nullopt);
  EXPECT_EQ(questions("cat:Geography"), (std::vector<std::string>{"overdue", "other"}));
}

TEST_F(item_actions_test, RemoveFreesThePickedItemsOnceAndOutdatesEverySelection) {
  item_selection picked = select("-other");
  picked.items.push_back(picked.items.front());  // picked twice, freed once
  const item_selection before = select("other");
  const std::uint64_t generation = removal_generation();

  EXPECT_EQ(actions.remove(picked), 3u);

  EXPECT_GT(removal_generation(), generation);
  EXPECT_EQ(questions(""), (std::vector<std::string>{"other"}));
  EXPECT_EQ(element_count(), 1u);
  EXPECT_EQ(queue_count(), 0u);
  // Found before the deletion: refused, whatever it holds.
  EXPECT_EQ(actions.remove(before), std::nullopt);
  EXPECT_EQ(actions.move(before, animals), std::nullopt);
  EXPECT_EQ(element_count(), 1u);
}

TEST_F(item_actions_test, ForgetPutsElementsBackInTheQueueWithoutTheirSchedules) {
  queue_add("overdue", "answer", animals);          // its texts are queued already
  EXPECT_EQ(actions.forget(select("new")), 0u);     // new already
  EXPECT_EQ(actions.forget(select("-other")), 2u);  // the queue entries do not count

  EXPECT_EQ(questions("-new"), (std::vector<std::string>{"other"}));
  EXPECT_EQ(questions("new"), (std::vector<std::string>{"queued", "overdue", "later"}));
  EXPECT_EQ(questions("new cat:Geography"), (std::vector<std::string>{"later"}));
  EXPECT_EQ(queue_count(), 3u);
  EXPECT_EQ(element_count(), 1u);
}

TEST_F(item_actions_test, ReschedulingKeepsTheDayOfTheLastReview) {
  const struct {
    bool tomorrow;
    const char* picked;
    int day;
    int interval;
  } cases[] = {
      {true, "later", 101, 11},    // last reviewed on day 90
      {true, "overdue", 101, 16},  // on day 85
      {false, "later", 100, 10},
      {false, "overdue", 95, 10},  // due already: left as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.picked) + (c.tomorrow ? " tomorrow" : " today"));
    testing::reset_database();
    set_today(100);
    create_root_category();
    add_category_path("Geography");
    learnt("later", "answer", geography, 110, 20);
    learnt("overdue", "answer", geography, 95, 10);
    queue_add("queued", "answer", 0);
    const item_selection picked = select(c.picked);
    const auto changed = c.tomorrow ? actions.review_tomorrow(picked) : actions.due_today(picked);
    EXPECT_EQ(changed, 1u);
    const element* e = picked.items.front().e;
    EXPECT_EQ(e->tm_t_rpt, c.day);
    EXPECT_EQ(e->stm_t_rpt, c.day);
    EXPECT_EQ(e->ivl, c.interval);
    // The list stays in review order.
    const std::vector<int> days = list_days();
    EXPECT_TRUE(std::is_sorted(days.begin(), days.end()));
    EXPECT_EQ(actions.review_tomorrow(select("new")), 0u);  // a queue entry has no schedule
  }
}

// A review may hold items outside the lists (set aside by skips) and the
// last grade may point at one: every action ends the review and forgets the
// grade first, so that the deletion reaches the set-aside item and nothing
// is left to cancel (the sanitizer build sees any access to a freed one).
TEST_F(item_actions_test, AnActionEndsTheReviewAndCannotBeCancelled) {
  const item_selection everything = select("-new");
  review_settings settings;
  settings.skip_for_session = true;
  ASSERT_TRUE(session.start_review(review_mode::forced, std::nullopt, settings));
  ASSERT_TRUE(session.grade_current(4));
  ASSERT_TRUE(session.skip_current());
  ASSERT_TRUE(session.can_cancel_last_grade());

  EXPECT_EQ(actions.remove(everything), 3u);

  EXPECT_FALSE(session.review());
  EXPECT_FALSE(session.can_cancel_last_grade());
  EXPECT_EQ(session.cancel_last_grade(), cancel_result::nothing);
  EXPECT_EQ(element_count(), 0u);
  EXPECT_EQ(db.element_list, nullptr);
}

TEST(item_action_texts, SayHowManyAndThatCancelLastGradeWillNotUndo) {
  EXPECT_EQ(action_question(item_action::remove, 3, text_language::english),
            "Do you want to delete 3 selected items? Cancel Last Grade will not bring them back.");
  EXPECT_EQ(action_question(item_action::remove, 1, text_language::polish),
            "Czy chcesz skasować zaznaczony element? Anuluj ostatnią ocenę go nie przywróci.");
  EXPECT_EQ(action_done(item_action::forget, 2, text_language::polish),
            "Elementy odłożone do kolejki: 2.");
  for (const item_action action : {item_action::move, item_action::remove, item_action::forget,
                                   item_action::review_tomorrow, item_action::due_today}) {
    for (const text_language language : {text_language::english, text_language::polish}) {
      EXPECT_FALSE(action_caption(action, language).empty());
      const std::string many = action_question(action, 12, language);
      EXPECT_NE(many.find("12"), std::string::npos) << many;
    }
  }
}

}  // namespace
}  // namespace mnemara
