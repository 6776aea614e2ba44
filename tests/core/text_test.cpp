/*
 * Tests the text type and the element carver. A text is either absent or present, where present
 * may be empty, and it must stay correct when assigned part of itself. The carver builds elements
 * inside shared blocks, and these must behave like ones allocated on their own when edited,
 * copied, deleted, unlinked or freed along with the rest of the list.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include "core/database.h"
#include "core/element_blocks.h"
#include "core/element_list.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

TEST(text, AbsentEmptyAndPresent) {
  text absent;
  EXPECT_FALSE(absent.present());
  // Even an absent text gives an empty C string instead of a null pointer.
  EXPECT_STREQ(absent.c_str(), "");
  text empty{std::string_view{}};
  EXPECT_TRUE(empty.present());
  EXPECT_TRUE(empty.empty());
  text copy = text("abc");
  // Truncating to more than the size leaves the text as it is.
  copy.truncate(5);
  EXPECT_EQ(copy, "abc");
  copy.truncate(2);
  EXPECT_EQ(copy, "ab");
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_STREQ(copy.c_str(), "ab");
}

TEST(text, AssigningPartOfItselfKeepsTheBytes) {
  text t("hello world");
  // The view points into t's own bytes, so the assignment has to read them before it overwrites
  // them.
  t = t.view().substr(6);
  EXPECT_EQ(t, "world");
  const text& same = t;
  t = same;  // self copy
  EXPECT_EQ(t, "world");
}

using element_blocks_test = testing::database_fixture;

TEST_F(element_blocks_test, CarvedElementsBehaveLikeAllocatedOnes) {
  std::vector<element*> carved;
  {
    element_carver carver;
    // 20000 elements are more than one block holds, so the test crosses block boundaries; the
    // count in db is kept in step by hand.
    for (int i = 0; i < 20000; ++i) {  // more than one block
      carved.push_back(carver.make("question " + std::to_string(i), std::string(i % 50, 'a')));
      carved.back()->tm_t_rpt = static_cast<std::uint16_t>(i);
      insert_element(carved.back());
      ++db.element_count;
    }
  }
  EXPECT_EQ(carved[7]->q, "question 7");
  EXPECT_EQ(carved[7]->a, "aaaaaaa");
  EXPECT_EQ(carved[7]->ivl, 0);

  // Per the existing note, the question now has storage of its own while the answer still sits in
  // the block, and the copy below reads it from there.
  carved[3]->q = "edited";  // moves into storage of its own
  element copy_source;
  copy_source.a = carved[3]->a;
  EXPECT_EQ(copy_source.a, "aaa");
  EXPECT_EQ(carved[3]->q, "edited");

  delete_element(carved[5]);
  // The last element is taken out of the list before the rest is freed, so only it survives
  // erase_memory_after_ll.
  element* kept = unlink_element(carved[19999]);
  --db.element_count;
  erase_memory_after_ll();
  // An element taken out of the list stays valid after the rest is freed.
  EXPECT_EQ(kept->q, "question 19999");
  // The unlinked element now belongs to the test, which deletes it.
  delete kept;
}

}  // namespace
}  // namespace mnemara

namespace mnemara {
namespace {

TEST_F(element_blocks_test, TextsMovedOutOfACarvedElementOutliveIt) {
  element* carved = nullptr;
  {
    // The carver goes out of scope, but the element it made must stay usable.
    element_carver carver;
    carved = carver.make("carved question", "carved answer");
  }
  // Both texts are moved out, one by construction and one by assignment, and must keep their bytes
  // after the block is freed.
  text moved = std::move(carved->q);
  text assigned;
  assigned = std::move(carved->a);
  delete carved;  // the only element of its block: the block goes
  EXPECT_EQ(moved, "carved question");
  EXPECT_EQ(assigned, "carved answer");
}

}  // namespace
}  // namespace mnemara
