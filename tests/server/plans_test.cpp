/*
 * Tests the download plan, which tells a device what to change to match the server, and the upload
 * plan, which asks a device for the parts that differ from the stored copy and merges them with
 * it. Device summaries come from summarize or from as_sent, which keeps the device's own element
 * and queue order. answers_for plays the device's side of an upload, so assemble_upload's result
 * can be compared with the device's database. Answers that contradict the summary or the database
 * must throw protocol_error.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "server/download_plan.h"
#include "server/fingerprints.h"
#include "server/protocol_error.h"
#include "server/upload_plan.h"
#include "tests/server/sample_database.h"

namespace mnemara::server {
namespace {

using testing::sample_database;
using testing::sample_element;

// What a device holding db would say, in its own order.
database_summary as_sent(const learning_database& db) {
  // Elements and queue entries go in db's order, with no sorting.
  database_summary s;
  for (const stored_element& e : db.elements) s.elements.push_back(print_of(e));
  for (const stored_queue_entry& entry : db.queue) s.queue.push_back(key_of(entry));
  s.categories_crc = categories_crc(db.categories);
  return s;
}

TEST(download_plan, SameDatabaseSendsOnlyTheEnd) {
  const learning_database db = sample_database();
  // The device's summary matches the server exactly, so no element, queue, deletion or category
  // change is planned.
  const download_plan plan = plan_download(summarize(db), db);
  EXPECT_TRUE(plan.elements.empty());
  EXPECT_TRUE(plan.deletions.empty());
  EXPECT_TRUE(plan.queue_additions.empty());
  EXPECT_TRUE(plan.queue_removals.empty());
  EXPECT_FALSE(plan.categories);
}

TEST(download_plan, SendsOnlyWhatDiffersAndTextsOnlyWhenTheirsDiffer) {
  const learning_database server = sample_database();
  learning_database device = server;
  device.elements[0].fields.rp = 9;                         // fields only
  device.elements[1].a = "changed";                         // answer only
  device.elements.erase(device.elements.begin() + 2);       // missing on the device
  device.elements.push_back(sample_element(77, "x", "y"));  // the server has none
  device.categories[1].name = "Other";

  const download_plan plan = plan_download(summarize(device), server);
  // The three planned elements are the changed-fields one (no texts), the changed-answer one
  // (answer only) and the one missing on the device (both texts). Element 77 is deleted.
  ASSERT_EQ(plan.elements.size(), 3u);
  EXPECT_EQ(plan.elements[0].element->id, server.elements[0].id);
  EXPECT_FALSE(plan.elements[0].with_q || plan.elements[0].with_a);
  EXPECT_FALSE(plan.elements[1].with_q);
  EXPECT_TRUE(plan.elements[1].with_a);
  EXPECT_TRUE(plan.elements[2].with_q && plan.elements[2].with_a);
  EXPECT_EQ(plan.deletions, std::vector<std::uint32_t>{77});
  EXPECT_TRUE(plan.categories);
}

TEST(download_plan, QueueComparesAsAMultiset) {
  const learning_database server = sample_database();
  learning_database device = server;
  // The queue key covers the category, so the recategorized entry no longer matches the server's.
  // Only one copy of queue[1] is removed, since the server holds one.
  device.queue[0].ctgr = 0;                 // same texts, other category
  device.queue.push_back(device.queue[1]);  // a second copy the server lacks

  const download_plan plan = plan_download(summarize(device), server);
  ASSERT_EQ(plan.queue_additions.size(), 1u);
  EXPECT_EQ(*plan.queue_additions[0], server.queue[0]);
  // Removals are sorted on both sides, so their order does not affect the check.
  std::vector<queue_key> removed = plan.queue_removals;
  std::vector<queue_key> expected = {key_of(device.queue[0]), key_of(server.queue[1])};
  std::ranges::sort(removed);
  std::ranges::sort(expected);
  EXPECT_EQ(removed, expected);
}

TEST(upload_plan, AsksForEverythingWhenNothingIsStored) {
  const learning_database device = sample_database();
  // With nothing stored, every element is requested with selector 7, along with both queue entries
  // and the categories.
  const upload_plan plan = plan_upload(as_sent(device), nullptr);
  ASSERT_EQ(plan.elements.size(), 3u);
  for (const element_request& r : plan.elements) EXPECT_EQ(r.selector, 7);
  EXPECT_EQ(plan.queue.size(), 2u);
  EXPECT_TRUE(plan.categories);
}

// The answers a device holding `device` gives to the plan.
upload_answers answers_for(const learning_database& device, const upload_plan& plan) {
  // Each requested id gets one answer per matching device element, with only the selected parts
  // filled in. Categories are sent only when the plan asks for them, while user cases and weights
  // are always sent.
  upload_answers answers;
  for (const element_request& r : plan.elements) {
    for (const stored_element& e : device.elements) {
      if (e.id != r.id) continue;
      stored_element& answer = answers.elements.emplace_back();
      if (r.selector & select_fields) answer.fields = e.fields;
      if (r.selector & select_q) answer.q = e.q;
      if (r.selector & select_a) answer.a = e.a;
    }
  }
  for (const queue_key& key : plan.queue)
    for (const stored_queue_entry& entry : device.queue)
      if (key_of(entry) == key) answers.queue.push_back(entry);
  if (plan.categories) answers.categories = device.categories;
  answers.user_cases = device.user_cases;
  answers.weights = device.weights;
  return answers;
}

TEST(upload_plan, AsksOnlyForDifferingPartsAndMergesThemWithTheStoredCopy) {
  learning_database stored = sample_database();
  learning_database device = stored;
  // Only element 0's question and element 2's fields differ in content. The swap changes list
  // order alone, which the plan below does not request.
  device.elements[0].q = "UNO";
  device.elements[2].fields.gr = 1;
  std::swap(device.elements[0], device.elements[1]);  // a new list order
  device.queue.push_back({1, "cinco", "five"});
  device.weights[0] ^= 0xFF;

  const upload_plan plan = plan_upload(as_sent(device), &stored);
  ASSERT_EQ(plan.elements.size(), 2u);
  EXPECT_EQ(plan.elements[0].id, stored.elements[0].id);
  EXPECT_EQ(plan.elements[0].selector, select_q);
  EXPECT_EQ(plan.elements[1].selector, select_fields);
  EXPECT_EQ(plan.queue.size(), 1u);
  EXPECT_FALSE(plan.categories);

  // The device's times are copied in before the comparison, so equality checks content and
  // confirms that merged follows the device's swapped list order.
  learning_database merged =
      assemble_upload(as_sent(device), &stored, plan, answers_for(device, plan));
  merged.time_of_start = device.time_of_start;
  merged.last_modified = device.last_modified;
  EXPECT_EQ(merged, device);
}

TEST(upload_plan, RefusesAnswersThatBreakTheSummaryOrTheDatabase) {
  const learning_database device = sample_database();
  const upload_plan plan = plan_upload(as_sent(device), nullptr);
  struct broken_case {
    const char* what;
    void (*spoil)(upload_answers&);
  };
  // Each case spoils one part of otherwise correct answers.
  const broken_case cases[] = {
      {"text off its fingerprint", [](upload_answers& a) { a.elements[0].q += "!"; }},
      {"fields off their fingerprint", [](upload_answers& a) { a.elements[1].fields.ivl++; }},
      {"queue entry off its key", [](upload_answers& a) { a.queue[0].a = "?"; }},
      {"answer missing", [](upload_answers& a) { a.elements.pop_back(); }},
      {"categories off their fingerprint", [](upload_answers& a) { a.categories[0].qbgclr = 1; }},
  };
  // Fresh answers for each case, so only one part is broken at a time.
  for (const broken_case& c : cases) {
    upload_answers answers = answers_for(device, plan);
    c.spoil(answers);
    EXPECT_THROW(assemble_upload(as_sent(device), nullptr, plan, std::move(answers)),
                 protocol_error)
        << c.what;
  }
}

TEST(upload_plan, RefusesItemsInCategoriesThatAreNotThere) {
  learning_database device = sample_database();
  // Category 2 does not exist in the sample database, so assembly must refuse the element even
  // though its answers match the summary.
  device.elements[0].fields.ctgr = 2;
  const upload_plan plan = plan_upload(as_sent(device), nullptr);
  EXPECT_THROW(assemble_upload(as_sent(device), nullptr, plan, answers_for(device, plan)),
               protocol_error);
}

}  // namespace
}  // namespace mnemara::server
