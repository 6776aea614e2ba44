/*
 * Tests the category table: how added and renamed names are cleaned, and lookup by name and
 * parent. It checks that the readers' finder gives the same answers as add_category. It covers
 * ordering and swapping indices with every reference that follows them, subtree selection, repair
 * of broken parent chains, per-category counts and lookup by id. Every test works on the global db
 * through the fixture, which starts with a root at index 0.
 */
#include "core/category_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/database.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using category_tree_test = testing::database_fixture;

// Same unchecked table lookup as the deletion tests, here as a free function over the global db.
const category& cat(int index) { return *db.category_table[static_cast<std::size_t>(index)]; }

TEST_F(category_tree_test, AddCategoryNameRules) {
  struct case_t {
    std::string name;
    std::string stored;
  };
  // Cases: double quotes become single quotes, names longer than 127 characters are cut to 127,
  // exactly 127 is kept, and only the text before the first newline is stored.
  const case_t cases[] = {
      {"say \"hi\"", "say 'hi'"},
      {std::string(200, 'x'), std::string(127, 'x')},
      {std::string(127, 'y'), std::string(127, 'y')},
      {"first line\nsecond line", "first line"},
  };
  for (const case_t& c : cases) {
    const int index = add_category(c.name, no_parent);
    EXPECT_EQ(cat(index).name, c.stored);
    EXPECT_TRUE(is_root_category(index));
    // Adding the raw name again finds the entry by its cleaned name instead of creating a
    // duplicate.
    EXPECT_EQ(add_category(c.name, no_parent), index) << "found again, not created twice";
  }
}

TEST_F(category_tree_test, AddCategoryFindsByNameAndParent) {
  const int words = add_category("words", no_parent);
  const int verbs = add_category("verbs", words);
  EXPECT_EQ(add_category("verbs", words), verbs);
  const int root_verbs = add_category("verbs", no_parent);
  // A name is looked up together with its parent, so the same name at the root is a separate
  // category.
  EXPECT_NE(root_verbs, verbs);
  EXPECT_EQ(cat(verbs).parent, words);
  EXPECT_NE(cat(verbs).cat_id, cat(words).cat_id);
  // A category is not its own child: "words" under "words" is a new one.
  EXPECT_NE(add_category("words", words), words);

  const int before = category_count();
  // A name that cleans to nothing gives index 0 and adds no category.
  EXPECT_EQ(add_category("", no_parent), 0);
  EXPECT_EQ(add_category("\nhidden", no_parent), 0);
  EXPECT_EQ(category_count(), before);
}

// The readers' finder must answer exactly as add_category would, also when
// add_category adds between its calls and for parents not yet in the table.
TEST_F(category_tree_test, FinderAnswersAsAddCategory) {
  struct call {
    std::string name;
    int parent;
    bool through_add_category;
  };
  // The calls include repeats, parent 9 before the table has an index 9, two names that clean to
  // the same text, names that clean to empty, a name cut to an existing one, and the root's own
  // name.
  const std::vector<call> calls = {
      {"words", no_parent, false},
      {"verbs", 1, false},
      {"verbs", 1, false},
      {"verbs", no_parent, false},
      {"words", 1, false},
      {"say \"hi\"", 2, false},
      {"say 'hi'", 2, false},
      {"late", 9, false},
      {"late", 9, false},
      {"nouns", 1, true},
      {"nouns", 1, false},
      {"", 1, false},
      {"\nhidden", no_parent, false},
      {std::string(200, 'x'), no_parent, false},
      {std::string(127, 'x'), no_parent, false},
      {"self", 9, false},
      {"self", 9, false},
      {"root", no_parent, false},
      {"words", no_parent, false},
  };
  // Each run starts from only a root and resets last_cat_id, so both runs hand out the same ids
  // and the tables can be compared name by name.
  const auto run = [&](bool finder_for_all) {
    free_categories();
    create_root_category();
    db.last_cat_id = 0;
    category_finder finder;
    std::vector<int> answers;
    for (const call& c : calls) {
      // In the reference run every call goes through add_category. In the finder run only the
      // first "nouns" does, so the finder must notice a category added behind it.
      const bool direct = !finder_for_all || c.through_add_category;
      answers.push_back(direct ? add_category(c.name, c.parent)
                               : finder.find_or_add(c.name, c.parent));
    }
    std::vector<std::string> table;
    for (const auto& cat : db.category_table)
      table.push_back(cat->name + "/" + std::to_string(cat->parent));
    return std::make_pair(answers, table);
  };
  const auto expected = run(false);
  EXPECT_EQ(run(true), expected);
}

TEST_F(category_tree_test, RenameCleansAsAddCategoryAndMarksTheChange) {
  struct case_t {
    std::string name;
    std::string stored;
  };
  const case_t cases[] = {
      {"say \"hi\"", "say 'hi'"},
      {std::string(200, 'x'), std::string(127, 'x')},
      {"first line\nsecond line", "first line"},
  };
  const int words = add_category("words", no_parent);
  for (const case_t& c : cases) {
    // Clearing last_modified before each rename shows that the rename itself set it to the clock's
    // time.
    db.last_modified = 0;
    EXPECT_TRUE(rename_category(words, c.name));
    EXPECT_EQ(cat(words).name, c.stored);
    EXPECT_EQ(db.last_modified, static_cast<std::uint32_t>(clock.now()));
  }

  db.last_modified = 0;
  // Names that clean to empty are refused and keep "first line" from the last case above.
  for (const char* nothing : {"", "\nhidden"}) {
    EXPECT_FALSE(rename_category(words, nothing));
    EXPECT_EQ(cat(words).name, "first line");
  }
  EXPECT_EQ(db.last_modified, 0u) << "nothing renamed, nothing modified";
}

TEST_F(category_tree_test, NameExistsCountsTheRootsOwnName) {
  const int languages = add_category("languages", no_parent);
  add_category("polish", languages);
  // The category's own name counts as existing beside its children's names; at no_parent only the
  // roots are searched.
  EXPECT_TRUE(category_name_exists("languages", languages));
  EXPECT_TRUE(category_name_exists("polish", languages));
  EXPECT_TRUE(category_name_exists("languages", no_parent));
  EXPECT_FALSE(category_name_exists("polish", no_parent));
}

TEST_F(category_tree_test, OrderCategoriesPutsParentsFirstAndMovesReferences) {
  // 0 "child" -> 3, 1 "grandchild" -> 0, 2 "other" root, 3 "top" root.
  free_categories();
  // The table is built by hand with forward parents: "child" at 0 points to "top" at 3. "top" and
  // "other" are roots, marked by a parent equal to their own index.
  for (auto [name, parent] : {std::pair{"child", 3}, {"grandchild", 0}, {"other", 2}, {"top", 3}}) {
    auto c = std::make_unique<category>();
    c->name = name;
    c->parent = static_cast<std::uint16_t>(parent);
    db.category_table.push_back(std::move(c));
  }
  db.categories_ordered = false;
  // The elements refer to indices 0 and 3 before ordering and must follow their categories.
  element* in_child = add_element(1, 0);
  element* in_top = add_element(1, 3);

  order_categories();

  EXPECT_TRUE(db.categories_ordered);
  // After ordering no parent lies after its child, and a root's parent equals its own index.
  for (int c = 0; c < category_count(); ++c) EXPECT_LE(cat(c).parent, c) << cat(c).name;
  EXPECT_EQ(cat(in_child->ctgr).name, "child");
  EXPECT_EQ(cat(in_top->ctgr).name, "top");
  EXPECT_EQ(cat(cat(in_child->ctgr).parent).name, "top");
  EXPECT_TRUE(is_root_category(0));
}

TEST_F(category_tree_test, SwapMovesEveryReference) {
  const int a = add_category("a", no_parent);
  const int b = add_category("b", a);
  element* e = add_element(1, static_cast<std::uint16_t>(b));
  db.last_modified = 0;
  // a was a root and b its child. After the swap, "b" at index a points to "a" at index b, and "a"
  // as a root points to itself at b. b's element moves to a.
  swap_categories(a, b);
  EXPECT_EQ(cat(a).name, "b");
  EXPECT_EQ(cat(a).parent, b);
  EXPECT_EQ(cat(b).parent, b);
  EXPECT_EQ(e->ctgr, a);
  EXPECT_FALSE(db.categories_ordered);
  EXPECT_NE(db.last_modified, 0u);
}

TEST_F(category_tree_test, SelectionCoversSubtrees) {
  const int top = add_category("top", no_parent);
  const int mid = add_category("mid", top);
  const int leaf = add_category("leaf", mid);
  const int other = add_category("other", no_parent);
  // The selection is read up to -1, so top after the terminator is ignored; selecting mid covers
  // leaf but not its parent.
  const category_selection selection{mid, -1, top};  // read up to the -1
  EXPECT_TRUE(in_categories(&selection, mid));
  EXPECT_TRUE(in_categories(&selection, leaf));
  EXPECT_FALSE(in_categories(&selection, top));
  EXPECT_FALSE(in_categories(&selection, other));
  // A null selection matches every category.
  EXPECT_TRUE(in_categories(nullptr, other));
  // next_child walks a parent's children starting from -1 and gives -1 after the last one.
  EXPECT_EQ(next_child(top, -1), mid);
  EXPECT_EQ(next_child(top, mid), -1);
}

TEST_F(category_tree_test, RepairMakesBrokenParentChainsRoots) {
  const int a = add_category("a", no_parent);
  const int b = add_category("b", a);
  db.category_table[static_cast<std::size_t>(a)]->parent = static_cast<std::uint16_t>(b);  // cycle
  const int lost = add_category("lost", 900);  // parent out of range
  // Two chains are broken, the a/b cycle and the parent 900 out of range, and each is repaired by
  // making a category a root.
  EXPECT_EQ(repair_category_parents(), 2);
  EXPECT_TRUE(is_root_category(lost));
  // Breaking the cycle makes one of a and b a root, and the other stays beneath it.
  EXPECT_TRUE(is_in_subtree(a, b) || is_in_subtree(b, a));
  EXPECT_FALSE(is_in_subtree(a, lost));
}

TEST_F(category_tree_test, CountsPerCategory) {
  clock.set_local(2007, 1, 10, 12, 0, 0);
  db.time_of_start = static_cast<std::uint32_t>(clock.now());  // today is day 0
  const int top = add_category("top", 0);
  const int leaf = add_category("leaf", top);
  add_element(0, static_cast<std::uint16_t>(leaf));
  add_element(0, static_cast<std::uint16_t>(top));
  add_element(5, static_cast<std::uint16_t>(leaf));
  // The queue entry is built by hand, so queue_count is set by hand as well.
  db.queue_list = new queue_entry{nullptr, text("q"), text("a"), static_cast<std::uint16_t>(leaf)};
  db.queue_count = 1;

  const auto due = due_per_category();
  // Day 0 is today, so top's and leaf's day-0 elements are due; the day-5 element is not. The
  // result is indexed root, top, leaf.
  EXPECT_EQ(due, (std::vector<std::uint32_t>{0, 1, 1}));

  const auto per = elements_per_category();
  // The first three values are subtree totals (root 3, top 1+2, leaf 2), and the next three are
  // own counts (root 0, top 1, leaf 2).
  EXPECT_EQ(per, (std::vector<std::uint32_t>{3, 3, 2, 0, 1, 2}));

  const auto counts = category_counts();
  const auto& root = counts[0];
  EXPECT_EQ(root.items, 3u);
  EXPECT_EQ(root.queued, 1u);
  EXPECT_EQ(root.due, 0u);
  // Two due elements lie below the root: top's and leaf's.
  EXPECT_EQ(root.due_below, 2u);
  EXPECT_EQ(root.subcategories, 2u);
  EXPECT_EQ(counts[static_cast<std::size_t>(top)].due_below, 1u);
  // Own records start at 3, the category count. The root's own record carries 0xFFFFFFFF in place
  // of its item count.
  EXPECT_EQ(counts[3].items, 0xFFFFFFFFu) << "end marker in the first own record";
  EXPECT_EQ(counts[3 + static_cast<std::size_t>(leaf)].items, 2u);
}

TEST_F(category_tree_test, IdsAreFoundAfterIndicesMove) {
  const int a = add_category("a", no_parent);
  const int b = add_category("b", no_parent);
  const std::uint16_t id_of_b = cat(b).cat_id;
  swap_categories(a, b);
  // An id stays with its category when indices move; an unknown id gives -1.
  EXPECT_EQ(category_index_by_id(id_of_b), a);
  EXPECT_EQ(category_index_by_id(999), -1);
}

}  // namespace
}  // namespace mnemara
