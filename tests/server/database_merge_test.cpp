/*
 * Tests a three-way merge: merge_databases takes the common base, the device's copy and the
 * server's current copy, and returns the merged database, a refusal code and the change counts for
 * each side. Small helpers build elements and alter them as a review, an edit or a move would.
 * expect_passes_upload_checks runs each result through the planning, assembly, duplicate-id and
 * category-root checks an upload faces. A parameterized table covers single-element cases, and
 * separate tests cover order, categories, the queue, user cases with weights, malformed category
 * tables and the category limit.
 */
#include "server/database_merge.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "server/database_summary.h"
#include "server/fingerprints.h"
#include "server/upload_plan.h"
#include "server/wire_bytes.h"
#include "tests/server/sample_database.h"

namespace mnemara::server {
namespace {

using testing::sample_database;
using testing::sample_element;

stored_element item(std::uint32_t id, const std::string& q, std::uint16_t day = 10,
                    std::uint16_t rp = 2) {
  // Each answer is the question plus "-answer", so two items built with the same arguments are
  // equal.
  return sample_element(id, q, q + "-answer", day, rp);
}

// Graded on `day` at its scheduled time: one more review, due `ivl` later.
stored_element reviewed(stored_element e, std::uint16_t day, std::uint16_t ivl = 6) {
  e.fields.ivl = ivl;
  // The due day and the scheduled day both move to day + ivl. With the defaults, reviewed(a, 10)
  // is due on day 16 with one more repetition than a.
  e.fields.tm_t_rpt = e.fields.stm_t_rpt = static_cast<std::uint16_t>(day + ivl);
  ++e.fields.rp;
  return e;
}

stored_element with_texts(stored_element e, const std::string& q, const std::string& a) {
  e.q = q;
  e.a = a;
  return e;
}

stored_element in_category(stored_element e, std::uint16_t ctgr) {
  e.fields.ctgr = ctgr;
  return e;
}

learning_database with_elements(std::vector<stored_element> elements) {
  // Keeps the sample database's categories and other parts, but empties the queue so element cases
  // see no queue effects.
  learning_database db = sample_database();
  db.elements = std::move(elements);
  db.queue.clear();
  return db;
}

// What the server demands of an uploaded database: it assembles as an
// upload of it would, ids are unique, and every parent leads to a root.
void expect_passes_upload_checks(const learning_database& db) {
  database_summary sent;
  for (const stored_element& e : db.elements) sent.elements.push_back(print_of(e));
  for (const stored_queue_entry& entry : db.queue) sent.queue.push_back(key_of(entry));
  sent.categories_crc = categories_crc(db.categories);
  // With nullptr in place of a stored database, assembling from the full answers checks the result
  // as a fresh upload would be checked.
  const upload_plan plan = plan_upload(sent, nullptr);
  upload_answers answers;
  answers.elements = db.elements;
  answers.queue = db.queue;
  answers.categories = db.categories;
  EXPECT_NO_THROW(assemble_upload(sent, nullptr, plan, answers));
  EXPECT_FALSE(has_duplicate_id(summarize(db)));
  // Walks each parent chain and gives up one step past the table size. A category whose chain
  // never reaches an entry that is its own parent fails, which catches loops.
  for (std::size_t i = 0; i < db.categories.size(); ++i) {
    std::size_t at = i;
    std::size_t steps = 0;
    while (db.categories[at].parent != at && steps++ <= db.categories.size())
      at = db.categories[at].parent;
    EXPECT_EQ(db.categories[at].parent, at) << "category " << i << " reaches no root";
  }
}

// One table row: the elements of the base, the device and the current, and the elements the merge
// must produce, in order.
struct element_case {
  const char* what;
  std::vector<stored_element> base, device, current, merged;
};

// Makes gtest print a row as its description.
void PrintTo(const element_case& c, std::ostream* out) { *out << c.what; }

class merging_elements : public ::testing::TestWithParam<element_case> {};

TEST_P(merging_elements, TakesEachSidesWork) {
  const element_case& c = GetParam();
  SCOPED_TRACE(c.what);
  const merge_result result =
      merge_databases(with_elements(c.base), with_elements(c.device), with_elements(c.current));
  // Element cases must never be refused, and the merged elements must match the row's elements in
  // order.
  ASSERT_EQ(result.refusal, merge_refusal::none);
  EXPECT_EQ(result.merged.elements, c.merged);
  expect_passes_upload_checks(result.merged);
}

const stored_element a = item(100, "a");
const stored_element b = item(200, "b");

// When both sides reviewed an element, the later scheduled day wins, then more repetitions, then
// the later last review; with reviewed(a, 10, 6) against reviewed(a, 13, 3), both are due on day
// 16 with equal counts, so day 13 wins. A text or category edit combines with the other side's
// review, and a deletion loses to a change on the other side. When two new items share an id, the
// current's item keeps it and the device's takes the next free one: 102 here, since 101 is taken.
// Test names are row indices.
INSTANTIATE_TEST_SUITE_P(
    table, merging_elements,
    ::testing::Values(
        element_case{"unchanged", {a}, {a}, {a}, {a}},
        element_case{"reviewed on the device only", {a}, {reviewed(a, 10)}, {a}, {reviewed(a, 10)}},
        element_case{"reviewed here only", {a}, {a}, {reviewed(a, 10)}, {reviewed(a, 10)}},
        element_case{"both reviewed: the later scheduled review wins",
                     {a},
                     {reviewed(a, 12)},
                     {reviewed(a, 10)},
                     {reviewed(a, 12)}},
        element_case{"both reviewed on one day: more reviews win",
                     {a},
                     {reviewed(a, 10)},
                     {reviewed(reviewed(a, 4), 10, 6)},
                     {reviewed(reviewed(a, 4), 10, 6)}},
        element_case{"same schedule and count: the later last review wins",
                     {a},
                     {reviewed(a, 10, 6)},
                     {reviewed(a, 13, 3)},
                     {reviewed(a, 13, 3)}},
        element_case{"text edited on the device, reviewed here",
                     {a},
                     {with_texts(a, "A", "edited")},
                     {reviewed(a, 10)},
                     {with_texts(reviewed(a, 10), "A", "edited")}},
        element_case{"answer edited here, reviewed on the device",
                     {a},
                     {reviewed(a, 10)},
                     {with_texts(a, "a", "new answer")},
                     {with_texts(reviewed(a, 10), "a", "new answer")}},
        element_case{"moved to another category on one side, reviewed on the other",
                     {a},
                     {in_category(a, 1)},
                     {reviewed(a, 10)},
                     {in_category(reviewed(a, 10), 1)}},
        element_case{"both edited the question: the later review's text",
                     {a},
                     {with_texts(reviewed(a, 12), "device q", "a-answer")},
                     {with_texts(a, "current q", "a-answer")},
                     {with_texts(reviewed(a, 12), "device q", "a-answer")}},
        element_case{"deleted on the device, unchanged here", {a, b}, {b}, {a, b}, {b}},
        element_case{"deleted here, unchanged on the device", {a, b}, {a, b}, {b}, {b}},
        element_case{
            "deleted on the device, reviewed here", {a}, {}, {reviewed(a, 10)}, {reviewed(a, 10)}},
        element_case{"deleted here, edited on the device",
                     {a},
                     {with_texts(a, "kept", "x")},
                     {},
                     {with_texts(a, "kept", "x")}},
        element_case{"new on each side", {}, {b}, {a}, {a, b}},
        element_case{"same item new on both with one id: once", {}, {a}, {a}, {a}},
        element_case{"two items new with one id: the device's gets the next free id",
                     {item(101, "old")},
                     {item(100, "mine"), item(101, "old")},
                     {item(100, "theirs"), item(101, "old")},
                     {item(100, "theirs"), item(101, "old"), item(102, "mine")}},
        element_case{"a device's second element of an id is renumbered",
                     {},
                     {item(100, "x"), item(100, "y")},
                     {},
                     {item(100, "x"), item(101, "y")}}),
    [](const ::testing::TestParamInfo<element_case>& info) { return std::to_string(info.index); });

TEST(database_merge, KeepsTheCurrentOrderThenTheDevicesNewOnesAndCountsEachSidesChanges) {
  const stored_element c = item(300, "c");
  const stored_element d = item(400, "d");
  const learning_database base = with_elements({a, b, c});
  const learning_database device = with_elements({reviewed(b, 10), c, a, d});
  // a is unchanged on the device and deleted here, so it stays out even though the device still
  // lists it.
  const learning_database current = with_elements({c, b, item(50, "e")});  // a deleted
  const merge_result result = merge_databases(base, device, current);
  std::vector<std::uint32_t> ids;
  for (const stored_element& e : result.merged.elements) ids.push_back(e.id);
  // The current's order c, b, e comes first, then the device's new d.
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{300, 200, 50, 400}));
  // The device gets e and loses a; here b's review and d arrive.
  EXPECT_EQ(result.counts, (merge_counts{2, 2}));
}

TEST(database_merge, MatchesCategoriesByPathAndKeepsARename) {
  learning_database base = sample_database();  // root, root/Spanish
  base.queue.clear();
  base.elements = {in_category(a, 1), in_category(b, 1)};
  learning_database current = base;
  current.categories[1].name = "Espanol";  // renamed here
  stored_category german;
  german.name = "German";
  current.categories.push_back(german);  // root/German, index 2
  learning_database device = base;
  // The device added French first and German second, and moved b there.
  stored_category french;
  french.name = "French";
  device.categories.push_back(french);  // index 2
  german.qbgclr = 0x123456;
  // The device's German (index 3) comes after French, while the current's German sits at index 2.
  device.categories.push_back(german);  // index 3
  stored_category verbs;
  verbs.name = "verbs";
  verbs.parent = 1;
  device.categories.push_back(verbs);  // root/Spanish/verbs, index 4
  device.elements = {in_category(a, 4), in_category(b, 3)};

  const merge_result result = merge_databases(base, device, current);
  const std::vector<stored_category>& merged = result.merged.categories;
  // German, new on both sides, is matched by its path to a single entry and keeps the current's
  // index 2. French and verbs follow, and the rename made here survives.
  ASSERT_EQ(merged.size(), 5u);
  EXPECT_EQ(merged[1].name, "Espanol");
  EXPECT_EQ(merged[2].name, "German");
  EXPECT_EQ(merged[2].qbgclr, 0u);  // new on both: the current's look
  EXPECT_EQ(merged[3].name, "French");
  EXPECT_EQ(merged[4].name, "verbs");
  EXPECT_EQ(merged[4].parent, 1);
  EXPECT_EQ(result.merged.elements[0].fields.ctgr, 4);
  // b, moved to the device's German at index 3, ends up in merged index 2. a stays in verbs at 4.
  EXPECT_EQ(result.merged.elements[1].fields.ctgr, 2);
  expect_passes_upload_checks(result.merged);

  // The other way round: renamed on the device, the current unchanged.
  const merge_result renamed = merge_databases(base, current, base);
  ASSERT_EQ(renamed.merged.categories.size(), 3u);
  EXPECT_EQ(renamed.merged.categories[1].name, "Espanol");
  EXPECT_EQ(renamed.merged.elements[0].fields.ctgr, 1);
}

std::vector<std::string> names_of(const std::vector<stored_category>& categories) {
  std::vector<std::string> names;
  for (const stored_category& c : categories) names.push_back(c.name);
  return names;
}

TEST(database_merge, ACategoryDeletedOnOneSideGoesUnlessTheOtherChangedAnItemInIt) {
  // "Old" sits before "Spanish", so deleting it renumbers "Spanish".
  learning_database base = sample_database();
  base.queue.clear();
  stored_category old;
  old.name = "Old";
  base.categories.insert(base.categories.begin() + 1, old);
  // Spanish, now at index 2 behind Old, still hangs from root.
  base.categories[2].parent = 0;
  base.elements = {in_category(a, 1), in_category(b, 2)};
  learning_database without_old = base;
  // Without Old, Spanish moves back to index 1, a is gone and b is pointed at the new index.
  without_old.categories.erase(without_old.categories.begin() + 1);
  without_old.elements = {in_category(b, 1)};
  learning_database reviewed_in_old = base;
  reviewed_in_old.elements[0] = reviewed(reviewed_in_old.elements[0], 10);

  for (const bool on_device : {true, false}) {
    SCOPED_TRACE(on_device ? "deleted on the device" : "deleted here");
    // Puts without_old on the device or the current side, whichever this round tests.
    const auto merged = [&](const learning_database& other) {
      return on_device ? merge_databases(base, without_old, other).merged
                       : merge_databases(base, other, without_old).merged;
    };
    // When the other side is unchanged, Old and a go, and b is renumbered into Spanish.
    const learning_database unchanged = merged(base);
    EXPECT_EQ(names_of(unchanged.categories), (std::vector<std::string>{"root", "Spanish"}));
    EXPECT_EQ(unchanged.elements, std::vector<stored_element>{in_category(b, 1)});
    expect_passes_upload_checks(unchanged);

    // A review of a on the other side keeps both a and Old. Categories are checked by name because
    // the indices may differ.
    const learning_database kept = merged(reviewed_in_old);
    ASSERT_EQ(kept.elements.size(), 2u);
    for (const stored_element& e : kept.elements)
      EXPECT_EQ(kept.categories[e.fields.ctgr].name, e.id == a.id ? "Old" : "Spanish");
    expect_passes_upload_checks(kept);
  }
}

TEST(database_merge, SurvivesCategoryTablesThatLoopOrPointOutside) {
  learning_database base = sample_database();
  learning_database device = base;
  // The device's table gains a two-category loop and a parent at 900 that lies outside the table.
  // One element points at the missing category 77, and a queue entry points at the outside one.
  device.categories.resize(5);
  device.categories[2].name = "loop a";
  device.categories[2].parent = 3;
  device.categories[3].name = "loop b";
  device.categories[3].parent = 2;
  device.categories[4].name = "outside";
  device.categories[4].parent = 900;
  device.elements.push_back(in_category(item(500, "in a loop"), 3));
  device.elements.push_back(in_category(item(600, "nowhere"), 77));
  device.queue.push_back({4, "queued", "outside"});
  const merge_result result = merge_databases(base, device, base);
  ASSERT_EQ(result.refusal, merge_refusal::none);
  // The merge is not refused, keeps five categories and every element, and its parents all reach a
  // root.
  EXPECT_EQ(result.merged.categories.size(), 5u);
  EXPECT_EQ(result.merged.elements.size(), 5u);
  expect_passes_upload_checks(result.merged);

  // Nothing at all to stand in for a category: one root is made.
  learning_database bare;
  bare.elements = {a};
  const merge_result from_nothing = merge_databases(bare, bare, bare);
  ASSERT_EQ(from_nothing.merged.categories.size(), 1u);
  expect_passes_upload_checks(from_nothing.merged);
}

TEST(database_merge, QueueTakesBothSidesAdditionsAndRemovalsLessWhatWasLearnt) {
  learning_database base = sample_database();
  base.elements.clear();
  base.queue = {{0, "first", "1"}, {0, "second", "2"}, {1, "third", "3"}, {0, "dup", "d"}};
  learning_database device = base;
  // Learnt "first" (as the current did: one item), removed "third", added
  // "mine" and "both".
  device.elements = {sample_element(1000, "first", "1", 12, 1)};
  device.queue = {{0, "second", "2"}, {0, "dup", "d"}, {0, "mine", "m"}, {1, "both", "b"}};
  learning_database current = base;
  current.elements = {sample_element(2000, "first", "1", 11, 1)};
  // The current holds dup twice, kept third and added theirs and both.
  current.queue = {{0, "second", "2"}, {1, "third", "3"}, {0, "dup", "d"},
                   {0, "dup", "d"},    {1, "both", "b"},  {1, "theirs", "t"}};
  const merge_result result = merge_databases(base, device, current);
  const std::vector<stored_queue_entry> expected = {{0, "second", "2"}, {0, "dup", "d"},
                                                    {0, "dup", "d"},    {1, "both", "b"},
                                                    {1, "theirs", "t"}, {0, "mine", "m"}};
  // The result follows the current's order, drops third because the device removed it, keeps both
  // copies of dup and appends the device's mine. first is gone because both sides learnt it.
  EXPECT_EQ(result.merged.queue, expected);
  // Learnt on both sides: one element, with the later schedule.
  ASSERT_EQ(result.merged.elements.size(), 1u);
  // The learnt element keeps the current's id 2000 but takes the device's later day 12.
  EXPECT_EQ(result.merged.elements[0].id, 2000u);
  EXPECT_EQ(result.merged.elements[0].fields.tm_t_rpt, 12);
  // The device gets "theirs" and a second "dup"; here "third" goes, "mine"
  // comes and the learnt item takes the device's later schedule.
  EXPECT_EQ(result.counts, (merge_counts{2, 3}));

  // An entry queued on one side that the other learnt is not queued again.
  learning_database queued_here = base;
  queued_here.queue.push_back({0, "fresh", "f"});
  learning_database learnt_there = base;
  learnt_there.elements = {sample_element(3000, "fresh", "f")};
  EXPECT_EQ(merge_databases(base, learnt_there, queued_here).merged.queue, base.queue);
}

std::string cases(std::initializer_list<float> firsts) {
  // Five floats per case as raw 32-bit patterns. Only the first differs, so each argument gives
  // one distinct case.
  std::string bytes;
  for (const float first : firsts)
    for (const float v : {first, 0.2f, 0.3f, 0.6f, 0.5f})
      put_u32(bytes, std::bit_cast<std::uint32_t>(v));
  return bytes;
}

TEST(database_merge, UserCasesAreTheUnionAndWeightsComeFromTheSideWithMore) {
  learning_database base = sample_database();
  base.user_cases = cases({0.1f});
  learning_database device = base;
  device.user_cases = cases({0.1f, 0.2f, 0.3f, 0.3f});
  device.weights[0] = 0xD;
  device.last_modified = base.last_modified + 50;
  learning_database current = base;
  current.user_cases = cases({0.1f, 0.3f, 0.4f});
  current.weights[0] = 0xC;
  current.time_of_start = base.time_of_start + 7;
  current.last_modified = base.last_modified + 20;

  const merge_result more_on_device = merge_databases(base, device, current);
  // The union counts copies: the current's 0.1, 0.3 and 0.4 come in order, then the device's 0.2
  // and its second 0.3, which the current has only once.
  EXPECT_EQ(more_on_device.merged.user_cases, cases({0.1f, 0.3f, 0.4f, 0.2f, 0.3f}));
  // The device has four cases to the current's three, so its weights win. The start time comes
  // from the current and the device's larger last_modified is kept.
  EXPECT_EQ(more_on_device.merged.weights[0], 0xD);
  EXPECT_EQ(more_on_device.merged.time_of_start, current.time_of_start);
  EXPECT_EQ(more_on_device.merged.last_modified, device.last_modified);

  device.user_cases = cases({0.4f});
  // With one case on the device and three here, both the cases and the weights come from the
  // current.
  const merge_result more_here = merge_databases(base, device, current);
  EXPECT_EQ(more_here.merged.user_cases, current.user_cases);
  EXPECT_EQ(more_here.merged.weights[0], 0xC);
}

TEST(database_merge, RefusesAResultBeyondTheCategoryLimit) {
  learning_database base = sample_database();
  learning_database device = base;
  learning_database current = base;
  // The two sides add 80,000 differently named categories between them, and every name is
  // distinct.
  for (int i = 0; i < 40'000; ++i) {
    stored_category c;
    c.name = "d" + std::to_string(i);
    device.categories.push_back(c);
    c.name = "c" + std::to_string(i);
    current.categories.push_back(c);
  }
  const merge_result result = merge_databases(base, device, current);
  EXPECT_EQ(result.refusal, merge_refusal::too_many_categories);
  // A refusal carries no merged elements.
  EXPECT_TRUE(result.merged.elements.empty());
}

}  // namespace
}  // namespace mnemara::server
