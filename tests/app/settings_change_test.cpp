#include "app/settings_change.h"

#include <gtest/gtest.h>

#include <string>

#include "core/category_tree.h"
#include "core/database.h"
#include "tests/session/review_screen_fixture.h"

namespace mnemara::app {
namespace {

using std::chrono::milliseconds;

TEST(soft_limit_rule, CutsTodaysLoadOnlyWhenALimitIsSetOrLowered) {
  const struct {
    std::int32_t before, after;
    bool reduce;
  } cases[] = {
      {50, 20, true}, {20, 50, false}, {0, 20, true},  {20, 20, false},
      {20, 0, false}, {0, 0, false},   {21, 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
    EXPECT_EQ(soft_limit_needs_reduction(c.before, c.after), c.reduce);
  }
}

class settings_change_test : public mnemara::testing::review_screen_fixture {
 protected:
  // Before each case of a table: the fixture's empty database again.
  void fresh_database() {
    mnemara::testing::reset_database();
    create_root_category();
    db.categories_ordered = true;
    set_today(100);
  }
};

// Five reviews due today; the dialog moved the limit from `before` to
// `after`, with the start-up work done or still to come.
TEST_F(settings_change_test, ALoweredLimitCutsTodaysLoadThroughTheStartUpWorkWhenThatIsToCome) {
  const struct {
    const char* name;
    bool started;
    std::int32_t before, after;
    std::uint32_t due;
    bool started_after;
  } cases[] = {
      {"set before the start-up work: that work cuts", false, 0, 2, 2, true},
      {"set after the start-up work", true, 0, 2, 2, true},
      {"lowered", true, 4, 3, 3, true},
      {"raised: nothing moves, nothing starts", false, 2, 10, 5, false},
      {"removed", true, 5, 0, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_database();
    // Each can move to a day of its own.
    for (int i = 0; i < 5; ++i) {
      element* e = add_due("q" + std::to_string(i), "a");
      e->ivl = 1;
      e->l_ivl = e->rl_l_ivl = static_cast<std::uint16_t>(10 + 7 * i);
    }
    open();
    settings s;
    s.softlimit = c.before;
    program_start start(*session, s);
    if (c.started) start.finish();
    s.softlimit = c.after;
    s.blockbuttons = 20;
    apply_changed_settings(s, c.before, *session, *screen, start);
    EXPECT_EQ(screen->settings().block_buttons, milliseconds(20));
    EXPECT_EQ(start.finished(), c.started_after);
    EXPECT_EQ(session->counts().due_today, c.due);
    // The idle status follows the cut.
    EXPECT_NE(view.question_pane.find("Reviews for today: " + std::to_string(c.due)),
              std::string::npos)
        << view.question_pane;
    close();
  }
}

}  // namespace
}  // namespace mnemara::app
