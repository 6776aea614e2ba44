// Whoever frees a record of the database, a holder of a pointer to it must
// be able to tell; what frees nothing that was in the database must not
// make holders drop their pointers.
#include "core/removal_generation.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/category_deletion.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

class removal_generation_test : public testing::database_fixture {
 protected:
  removal_generation_test() { fill(); }

  // Two elements, a queued and a taken entry, an empty category.
  void fill() {
    testing::reset_database();
    create_root_category();
    first = add_element(1);
    add_element(2);
    queued = queue_add("queued", "a", 0);
    remember_taken(queued);
    empty_category = add_category("empty", 0);
  }

  // Public: the table's cases free them.
 public:
  element* first = nullptr;
  queue_entry* queued = nullptr;
  int empty_category = 0;
};

TEST_F(removal_generation_test, RisesWheneverARecordOfTheDatabaseIsFreed) {
  const struct {
    const char* what;
    std::function<void(removal_generation_test&)> free_records;
  } cases[] = {
      {"an element", [](removal_generation_test& t) { delete_element(t.first); }},
      {"a queue entry", [](removal_generation_test& t) { queue_remove(t.queued); }},
      // Frees no element, but the category record and every index above it.
      {"an empty category", [](removal_generation_test& t) { delete_category(t.empty_category); }},
      {"a category with items", [](removal_generation_test&) { delete_category(0); }},
      {"every element", [](removal_generation_test&) { erase_memory_after_ll(); }},
      {"the queue", [](removal_generation_test&) { free_queue(); }},
      {"the taken list", [](removal_generation_test&) { free_taken_list(); }},
      {"the category table", [](removal_generation_test&) { free_categories(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill();
    const std::uint64_t before = removal_generation();
    c.free_records(*this);
    EXPECT_GT(removal_generation(), before);
  }
}

TEST_F(removal_generation_test, StaysWhenNothingOfTheDatabaseIsFreed) {
  const std::uint64_t before = removal_generation();
  // A duplicate the queue refuses is freed before it ever joined.
  EXPECT_EQ(queue_append(new queue_entry{nullptr, text("queued"), text("a"), 0}), nullptr);
  queue_entry stranger{};
  EXPECT_EQ(queue_remove(&stranger), nullptr);
  mnemara::add_element(new element{});
  reposition_element(first);
  unlink_element(first);
  insert_element(first);
  rename_category(empty_category, "renamed");
  EXPECT_EQ(removal_generation(), before);
}

}  // namespace
}  // namespace mnemara
