// A category change never leaves the session pointing at a freed item or an
// item filed under an index that moved.
#include "session/category_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/category_deletion.h"
#include "core/database.h"
#include "session/learning_session.h"
#include "tests/session/recording_view.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

class category_editor_test : public testing::engine_fixture {
 protected:
  category_editor_test() { set_today(100); }

  element* add_due(const std::string& q, int category) {
    element* e = add_element(100, static_cast<std::uint16_t>(category), q);
    e->a = "answer";
    e->ivl = 10;
    e->stm_t_rpt = 100;
    e->rp = 3;
    return e;
  }

  std::vector<std::pair<std::string, int>> items() const {
    std::vector<std::pair<std::string, int>> found;
    for (const element* e = db.element_list; e; e = e->next)
      found.emplace_back(std::string(e->q.view()), e->ctgr);
    return found;
  }

  testing::recording_view view;
  learning_session session{view, text_language::english};
  category_editor editor{session};
  const int doomed = add_category("doomed", no_parent);
  const int kept = add_category("kept", no_parent);
};

// Whoever deletes the category, the item on screen and the graded one were
// freed with it: the session drops them without touching them (the
// sanitizer build sees any access).
TEST_F(category_editor_test, ADeletionDuringAReviewDropsTheItemsItFreed) {
  add_due("first", doomed);
  add_due("second", doomed);
  ASSERT_TRUE(session.start_review(review_mode::scheduled, std::nullopt, {}));
  ASSERT_TRUE(session.grade_current(4));
  ASSERT_NE(session.current_element(), nullptr);
  ASSERT_TRUE(session.can_cancel_last_grade());

  delete_category(doomed);

  EXPECT_EQ(session.current_element(), nullptr);
  EXPECT_FALSE(session.can_cancel_last_grade());
  EXPECT_EQ(session.cancel_last_grade(), cancel_result::nothing);
  EXPECT_FALSE(session.grade_current(4));
  EXPECT_EQ(element_count(), 0u);
}

// Items a skip set aside are out of the lists a deletion walks: the editor
// puts them back first, so that they are deleted or renumbered with the
// rest, whichever category the set-aside item is in.
TEST_F(category_editor_test, TheEditorEndsTheReviewBeforeTheTableChanges) {
  for (const int reviewed : {doomed, kept}) {
    SCOPED_TRACE(reviewed);
    testing::reset_database();
    create_root_category();
    add_category("doomed", no_parent);
    add_category("kept", no_parent);
    for (const char* q : {"gone 1", "gone 2"}) add_due(q, doomed);
    for (const char* q : {"stays 1", "stays 2"}) add_due(q, kept);
    review_settings settings;
    settings.skip_for_session = true;
    ASSERT_TRUE(
        session.start_review(review_mode::scheduled, category_selection{reviewed, -1}, settings));
    ASSERT_TRUE(session.skip_current());

    editor.remove(doomed);

    EXPECT_FALSE(session.review().has_value());
    EXPECT_EQ(session.current_element(), nullptr);
    std::vector<std::pair<std::string, int>> left = items();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::pair<std::string, int>>{{"stays 1", kept - 1},
                                                              {"stays 2", kept - 1}}));
    EXPECT_EQ(element_count(), 2u);
  }
}

}  // namespace
}  // namespace mnemara
