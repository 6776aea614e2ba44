// Saving as you go: what a save writes while the session stays open, read
// back from a copy of the files as a later start would find them after a
// crash.
#include <filesystem>
#include <string>

#include "core/database.h"
#include "core/element_list.h"
#include "session/learning_session.h"
#include "tests/session/recording_view.h"
#include "tests/support/bin_builder.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::recording_view;

class session_saving_test : public testing::database_fixture {
 protected:
  // Three elements due today (day 10) and two queue entries.
  session_saving_test() {
    const auto start = static_cast<std::uint32_t>(clock.now() - 10 * 86400);
    bin_builder bin;
    bin.header(start, 1).category(0, "root");
    for (const char* q : {"one", "two", "three"})
      bin.element({.tm_t_rpt = 5, .stm_t_rpt = 5, .id = 1, .q = q, .a = "a", .ivl = 3, .rp = 1});
    dir.write("elements.bin", bin.bytes());
    dir.write("queue.txt", "<q>first</q>\n<a>1</a>\n<q>second</q>\n<a>2</a>\n");
  }

  // Opens a copy of the data directory's files as they stand.
  void open_copy() {
    std::filesystem::create_directories(dir.file("copy"));
    for (const char* name : {"elements.bin", "queue.txt"})
      std::filesystem::copy_file(dir.file(name), dir.file(std::string("copy/") + name));
    ASSERT_EQ(session.close(), close_result::closed);
    ASSERT_EQ(session.open(dir.file("copy/"), prediction_engine::leave_closed),
              open_result::opened);
  }

  recording_view view;
  learning_session session{view, text_language::english};
  const save_schedule::time now{1'000'000};
};

TEST_F(session_saving_test, ASaveKeepsTheGradesAndTheItemsAReviewSetAside) {
  ASSERT_EQ(session.open(dir.path(), prediction_engine::start), open_result::opened);
  EXPECT_FALSE(session.save_due(now, save_schedule::moment::any));
  review_settings skip_for_session;
  skip_for_session.skip_for_session = true;
  ASSERT_TRUE(session.start_review(review_mode::scheduled, std::nullopt, skip_for_session));
  ASSERT_TRUE(session.skip_current());
  ASSERT_TRUE(session.grade_current(5));
  const element* on_screen = session.current_element();
  EXPECT_FALSE(session.save_due(now, save_schedule::moment::any)) << "seen at once";
  EXPECT_TRUE(session.save_due(now + std::chrono::seconds(5), save_schedule::moment::any));

  ASSERT_TRUE(session.save(now + std::chrono::seconds(5)));
  EXPECT_FALSE(session.save_due(now + std::chrono::seconds(99), save_schedule::moment::any));
  // The review goes on where it was, the skipped element still aside.
  EXPECT_EQ(session.current_element(), on_screen);
  EXPECT_EQ(count_due(0, nullptr), 1u);

  open_copy();
  EXPECT_EQ(element_count(), 3u);
  EXPECT_EQ(count_due(0, nullptr), 2u) << "the graded element is no longer due";
  EXPECT_EQ(queue_count(), 2u);
}

TEST_F(session_saving_test, AQueueEntrySkippedForTheSessionIsSavedInTheQueue) {
  ASSERT_EQ(session.open(dir.path(), prediction_engine::start), open_result::opened);
  review_settings skip_for_session;
  skip_for_session.skip_for_session = true;
  ASSERT_TRUE(session.start_review(review_mode::from_queue, std::nullopt, skip_for_session));
  ASSERT_TRUE(session.skip_current());
  ASSERT_EQ(queue_count(), 1u);
  ASSERT_TRUE(session.save(now));
  EXPECT_EQ(queue_count(), 1u);
  ASSERT_NE(session.current_entry(), nullptr);
  // The window reads the rewritten queue.txt again: the skipped entry in
  // it is no new item.
  EXPECT_EQ(session.read_queue_changes(), 0);
  EXPECT_EQ(queue_count(), 1u);

  open_copy();
  EXPECT_EQ(queue_count(), 2u);
  EXPECT_EQ(element_count(), 3u);
}

}  // namespace
}  // namespace mnemara
