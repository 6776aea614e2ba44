/*
 * Tests for the category tree model, which builds the rows of a category dialog from the fixture's
 * database and settings and writes changes back to both. Each test makes a model from editor, s
 * and a selection mode, and most call rows() first, which reads the counts and settles the chosen
 * category. Each mode reads and writes its own field in s: acs1 for scheduled reviews, acs2 for
 * the queue, acs4 for forced reviews, and the single index acs3 for new items. In the bit fields,
 * bit k stands for the category at index k.
 */
#include "dialogs/category_tree_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/queue.h"
#include "tests/dialogs/category_fixture.h"

namespace mnemara {
namespace {

using category_tree_model_test = testing::category_fixture;

// Row indices in the order rows() lists them, so a test can check both which categories are shown
// and their order.
std::vector<int> indices_of(const std::vector<category_row>& rows) {
  std::vector<int> indices;
  for (const category_row& row : rows) indices.push_back(row.index);
  return indices;
}

// Indices of the checked rows only. The result is empty when nothing is checked, as for new items,
// which use a single choice instead of checks.
std::vector<int> checked_of(const std::vector<category_row>& rows) {
  std::vector<int> checked;
  for (const category_row& row : rows) {
    if (row.checked) checked.push_back(row.index);
  }
  return checked;
}

TEST_F(category_tree_model_test, LabelsCountItemsDueAndQueuedOfTheWholeSubtree) {
  category_tree_model model(editor, s, selection_mode::from_queue);
  const std::vector<category_row> rows = model.rows();
  // Index 0 is the root, and it is listed in this mode too.
  ASSERT_EQ(indices_of(rows), (std::vector<int>{0, 1, 2, 3, 4}));
  // Name counts its whole subtree: 5 items, of which Sub A holds 2 and Sub B none, so 3 are Name's
  // own.
  EXPECT_EQ(rows[1].label, "Name (i:5,r:3,q:4)");
  EXPECT_EQ(rows[2].label, "Sub A (i:2,r:2,q:1)");
  EXPECT_EQ(rows[3].label, "Sub B (i:0,r:0,q:1)");
  EXPECT_EQ(rows[4].label, "Idle (i:1,r:0,q:0)");
  // A parent of -1 marks a top-level row, so Name sits beside the root rather than under it.
  EXPECT_EQ(rows[1].parent, -1);
  EXPECT_EQ(rows[2].parent, name);
  EXPECT_EQ(rows[3].parent, name);
}

// Each filter mode reads its own selection; scheduled reviews list only
// categories with something due in or below them.
TEST_F(category_tree_model_test, EachModeListsAndChecksItsOwnCategories) {
  s.acs1 = selection_bits{0b00010110};  // Name, Sub A, Idle
  s.acs2 = selection_bits{0b00001000};  // Sub B
  s.acs4 = selection_bits{0b00000001};  // root
  // acs3 is an index, not bits, and no mode shows it as a check mark.
  s.acs3 = 4;
  struct case_t {
    selection_mode mode;
    std::vector<int> shown;
    std::vector<int> checked;
  };
  // Scheduled reviews list only Name and Sub A, the rows whose r count is above zero in the first
  // test; the other modes list all five rows.
  const case_t cases[] = {
      {selection_mode::scheduled_reviews, {1, 2}, {1, 2}},
      {selection_mode::from_queue, {0, 1, 2, 3, 4}, {3}},
      {selection_mode::forced_reviews, {0, 1, 2, 3, 4}, {0}},
      {selection_mode::new_items, {0, 1, 2, 3, 4}, {}},
  };
  for (const case_t& c : cases) {
    // The mode's number names the failing case in the output.
    SCOPED_TRACE(static_cast<int>(c.mode));
    category_tree_model model(editor, s, c.mode);
    const std::vector<category_row> rows = model.rows();
    EXPECT_EQ(indices_of(rows), c.shown);
    EXPECT_EQ(checked_of(rows), c.checked);
  }
}

TEST_F(category_tree_model_test, ChooseOneShowsTheNewItemsCategoryAndKeepsTheChoice) {
  s.acs3 = 3;
  category_tree_model model(editor, s, selection_mode::new_items);
  model.rows();
  // rows() reads acs3 into the choice, and choose() writes straight back to acs3.
  EXPECT_EQ(model.chosen(), 3);
  model.choose(2);
  EXPECT_EQ(s.acs3, 2);

  // An index past the last category is replaced by 0 on the next rows(), both in the model and in
  // s.
  s.acs3 = 99;
  model.rows();
  EXPECT_EQ(model.chosen(), 0) << "a category that is not there reads as the first";
  EXPECT_EQ(s.acs3, 0);
}

TEST_F(category_tree_model_test, OnlyASingleTopLevelRowOpensExpanded) {
  category_tree_model model(editor, s, selection_mode::forced_reviews);
  // Forced reviews list more than one top-level row, so the tree opens collapsed.
  EXPECT_FALSE(opens_expanded(model.rows()));
  // Scheduled reviews list Name alone at the top level.
  category_tree_model scheduled(editor, s, selection_mode::scheduled_reviews);
  EXPECT_TRUE(opens_expanded(scheduled.rows()));
}

TEST_F(category_tree_model_test, LabelsAreCutTo143Units) {
  // 127 characters plus " (i:10,r:10,q:10)", which is 17 more, make 144, so a cut at 143 drops
  // only the closing parenthesis.
  const std::string longest(127, 'a');
  const auto index = static_cast<std::uint16_t>(add_category(longest, no_parent));
  for (int i = 0; i < 10; ++i) {
    // Ten elements and ten queue entries in the new category give two-digit numbers in every field
    // of the label.
    add_element(0, index);
    queue_add("q" + std::to_string(i), "a", index);
  }
  category_tree_model model(editor, s, selection_mode::from_queue);
  model.rows();
  EXPECT_EQ(model.label(index), longest + " (i:10,r:10,q:10") << "144 units without the cut";
}

TEST_F(category_tree_model_test, CreatingAddsOnlyANameNotThereYet) {
  category_tree_model model(editor, s, selection_mode::from_queue);
  model.rows();
  // Taken before any create, so it is the count the new index is compared with.
  const int before = category_count();

  const created_category verbs = model.create("Verbs", sub_a);
  EXPECT_TRUE(verbs.created);
  // A new category takes the next index at the end of the table.
  EXPECT_EQ(verbs.index, before);
  EXPECT_EQ(db.category_table[static_cast<std::size_t>(verbs.index)]->parent, sub_a);
  EXPECT_EQ(model.label(verbs.index), "Verbs (i:0,r:0,q:0)");
  // Creating stamps the database with the fixture clock's current time.
  EXPECT_EQ(db.last_modified, static_cast<std::uint32_t>(clock.now()));

  // The same name under the same parent is refused. A second top-level Idle gives back the
  // existing index with created false.
  EXPECT_EQ(model.create("Verbs", sub_a).created, false);
  const created_category again = model.create("Idle", no_parent);
  EXPECT_FALSE(again.created);
  EXPECT_EQ(again.index, idle);
  // An empty name creates nothing either, so of these four calls only Verbs added a category.
  EXPECT_FALSE(model.create("", no_parent).created);
  EXPECT_EQ(category_count(), before + 1);

  // 127 bytes of a name in two-byte characters end before the one cut in two.
  std::string long_name;
  // Each ż is two bytes in UTF-8, so 100 of them make 200 bytes. A 127-byte cut would split the
  // 64th character, so the name ends at 126 bytes, which is 63 whole characters.
  for (int i = 0; i < 100; ++i) long_name += "ż";
  const created_category cut = model.create(long_name, no_parent);
  EXPECT_EQ(name_of(cut.index), long_name.substr(0, 126));
}

// As the core checks a name: under a root, the root's own name counts too.
TEST_F(category_tree_model_test, RenameIsRefusedForASiblingsNameOnly) {
  struct case_t {
    const char* what;
    int index;
    std::string name;
    rename_outcome outcome;
    std::string after;
  };
  // Top-level names clash with each other, and a category directly under a top-level one may not
  // take that parent's name. Cleaning turns double quotes into single ones and ends the name at
  // the first line break.
  const case_t cases[] = {
      {"a sibling's name", sub_a, "Sub B", rename_outcome::refused, "Sub A"},
      {"another root's name", name, "Idle", rename_outcome::refused, "Name"},
      {"a root's name elsewhere", sub_a, "Idle", rename_outcome::renamed, "Idle"},
      {"the root parent's name", sub_b, "Name", rename_outcome::refused, "Sub B"},
      {"empty", idle, "", rename_outcome::kept, "Idle"},
      {"unchanged", idle, "Idle", rename_outcome::kept, "Idle"},
      {"cleaned", idle, "say \"hi\"\nthere", rename_outcome::renamed, "say 'hi'"},
  };
  category_tree_model model(editor, s, selection_mode::from_queue);
  model.rows();
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before each case, so the check below sees whether this rename alone stamped the
    // database.
    db.last_modified = 0;
    EXPECT_EQ(model.rename(c.index, c.name), c.outcome);
    EXPECT_EQ(name_of(c.index), c.after);
    EXPECT_EQ(db.last_modified != 0, c.outcome == rename_outcome::renamed);
  }
}

TEST_F(category_tree_model_test, DeletingAsksOnlyWhenTheCategoryHoldsSomething) {
  const int empty = add_category("Empty", no_parent);
  category_tree_model model(editor, s, selection_mode::from_queue);
  model.rows();
  // An empty category is deleted without asking, so no question is returned.
  EXPECT_EQ(model.delete_question(empty, text_language::english), std::nullopt);
  EXPECT_EQ(model.delete_question(sub_b, text_language::english),
            "Do you want to delete selected category along with its contents?\n\nCategory name: "
            "Sub B\nItems: 0\nQueue items: 1\nChild categories: 0");
  // Name's counts cover its subtree: 5 items, 4 queued and its two subcategories.
  EXPECT_EQ(model.delete_question(name, text_language::polish),
            "Czy chcesz skasować wybraną kategorię razem z wszystkimi elementami?\n\nNazwa "
            "kategorii: Name\nJednostek: 5\nW kolejce: 4\nPodkategorii: 2");

  // A subcategory made since the counts is something to ask about too.
  model.create("New", empty);
  // The create alone is enough for a question here; no new rows() call comes between them.
  EXPECT_NE(model.delete_question(empty, text_language::english), std::nullopt);
}

TEST_F(category_tree_model_test, DeleteIsOfferedOnlyWithMoreThanOneCategory) {
  category_tree_model model(editor, s, selection_mode::from_queue);
  EXPECT_TRUE(model.offers_delete());
  // Removing from the last index down means the indices still to come do not shift. Index 0 is
  // never removed.
  for (int k = category_count() - 1; k > 0; --k) model.remove(k, {}, {});
  EXPECT_EQ(category_count(), 1);
  EXPECT_FALSE(model.offers_delete());
}

// Deleting moves the later categories down: what was stored, expanded or
// checked for them moves with them, and what was deleted drops out.
TEST_F(category_tree_model_test, DeletingKeepsEveryChoiceWithItsCategory) {
  s.acs2 = selection_bits{0b00010101};  // root, Sub A, Idle
  category_tree_model model(editor, s, selection_mode::from_queue);
  model.rows();
  // Deleting Name takes Sub A and Sub B with it. The expanded and checked indices are passed in
  // and come back renumbered.
  const auto kept = model.remove(name, {0, name, sub_a, idle}, {sub_b, idle});
  EXPECT_EQ(kept.expanded, (std::vector<int>{0, 1})) << "root stays, Idle moves from 4 to 1";
  EXPECT_EQ(kept.checked, (std::vector<int>{1}));
  EXPECT_EQ(category_count(), 2);
  // Only Idle's one element is left, and Name's subtree held all 4 queue entries.
  EXPECT_EQ(db.element_count, 1u);
  EXPECT_EQ(db.queue_count, 0u);
  EXPECT_EQ(s.acs2, (selection_bits{0b00000011})) << "root and Idle, now at 1";

  // The category for new items follows its category too, or falls back to
  // the first one when it was deleted.
  add_category("Later", no_parent);
  // Later is at index 2 once Idle has moved to 1. Removing Idle moves Later and the choice to 1,
  // and removing Later then drops the choice to 0.
  s.acs3 = 2;
  category_tree_model choosing(editor, s, selection_mode::new_items);
  choosing.rows();
  choosing.remove(1, {}, {});
  EXPECT_EQ(s.acs3, 1);
  choosing.remove(1, {}, {});
  EXPECT_EQ(s.acs3, 0);
}

TEST_F(category_tree_model_test, AcceptedFilterListsCheckedCategoriesFromTheLastDown) {
  category_tree_model model(editor, s, selection_mode::forced_reviews);
  model.rows();
  // Duplicates go, and the rest is sorted from the highest index down and ended with -1. The same
  // indices become bits 0, 2 and 4 of acs4.
  EXPECT_EQ(model.accept({2, 0, 2, 4}), (category_selection{4, 2, 0, -1}));
  EXPECT_EQ(s.acs4, (selection_bits{0b00010101}));
  // With nothing checked, only the -1 end marker is returned and acs4 is cleared.
  EXPECT_EQ(model.accept({}), (category_selection{-1}));
  EXPECT_EQ(s.acs4, (selection_bits{0}));
  EXPECT_EQ(s.acs1, std::nullopt) << "other modes keep theirs";
}

}  // namespace
}  // namespace mnemara
