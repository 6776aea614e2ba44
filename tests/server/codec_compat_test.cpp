// The server's codecs against the device's own: what one side writes, the
// other must read back as the same records.
#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cstring>

#include "core/database.h"
#include "predict/case_store.h"
#include "server/device_messages.h"
#include "server/fingerprints.h"
#include "server/server_messages.h"
#include "sync/chunk_writer.h"
#include "sync/messages_categories.h"
#include "sync/messages_download.h"
#include "sync/messages_summary.h"
#include "sync/messages_upload.h"
#include "sync/staging_user_cases.h"
#include "tests/server/device_database.h"
#include "tests/server/sample_database.h"
#include "tests/sync/stream_bytes.h"
#include "tests/sync/sync_fixture.h"

namespace mnemara::server {
namespace {

using mnemara::testing::wire_feed;
using mnemara::testing::wire_sink;
using testing::put_on_device;
using testing::sample_database;
using testing::sample_element;

// Everything a writer sends, played back to a reader.
template <typename Write>
std::string written(int strategy, Write write) {
  // Runs the writer through a ccw that uses the given zlib strategy over a fresh sink. ccw_finish
  // runs before take, so the captured bytes include whatever finishing writes.
  wire_sink sink;
  ccw w;
  ccw_init(w, sink.socket(), strategy);
  write(w);
  ccw_finish(w);
  return sink.take();
}

// Frees the user cases when each test ends and hands every device_stream the same budget of 1 <<
// 24.
class codec_compat_test : public mnemara::testing::sync_fixture {
 protected:
  ~codec_compat_test() override { free_ucases(); }
  memory_budget budget{1 << 24};
};

TEST_F(codec_compat_test, DeviceSummaryReadsAsTheServerComputesIt) {
  const learning_database db = sample_database();
  put_on_device(db);
  // The device side writes its autosync summary with Huffman-only compression, and the server side
  // reads it back from those bytes.
  wire_feed feed(written(Z_HUFFMAN_ONLY, [](ccw& w) {
    write_summary(w, mnemara::summary_kind::autosync, mnemara::categories_crc());
  }));
  device_stream in(feed.socket(), budget);
  database_summary got = read_summary(in, summary_kind::autosync);
  in.finish();
  // The summary is sorted before the comparison. rp is checked element by element besides
  // same_content.
  sort_summary(got);
  const database_summary expected = summarize(db);
  EXPECT_TRUE(same_content(got, expected));
  for (std::size_t i = 0; i < got.elements.size(); ++i)
    EXPECT_EQ(got.elements[i].rp, expected.elements[i].rp);
}

TEST_F(codec_compat_test, DownloadCommandsReadOnTheDeviceAsPlanned) {
  const learning_database server_db = sample_database();
  // The device copy differs in four ways: an edited answer, an element only it has, a queue entry
  // moved to category 0 and a renamed category.
  learning_database device_db = server_db;
  device_db.elements[1].a = "changed";
  device_db.elements.push_back(sample_element(99, "only", "here"));
  device_db.queue[0].ctgr = 0;
  device_db.categories[1].name = "Renamed";
  const download_plan plan = plan_download(summarize(device_db), server_db);

  wire_feed feed(written(Z_DEFAULT_STRATEGY, [&](ccw& w) {
    encode_download(plan, server_db.categories,
                    [&](std::string_view piece) { ccw_put(w, piece.data(), piece.size()); });
  }));
  ccr r;
  ccr_init(r, feed.socket());
  std::vector<download_command> commands;
  // The do-while reads at least one command and stops after the one that ends the download, which
  // stays in the list.
  do commands.push_back(read_download_command(r));
  while (!ends_download(commands.back().command));
  ccr_deinit(r);

  std::vector<int> order;
  for (const download_command& c : commands) order.push_back(c.command);
  // Deletion, the queue entry out before it comes back, the changed element,
  // then the category table.
  EXPECT_EQ(order, (std::vector<int>{3, 4, 1, 2, 5}));
  EXPECT_EQ(commands[0].id, 99u);
  EXPECT_EQ(commands[1].key.ctgr, 0);
  // The changed element carries the server's answer, due day and sstick.
  const element& changed = *commands[2].record;
  EXPECT_EQ(changed.id, server_db.elements[1].id);
  EXPECT_FALSE(changed.q.present());  // same question: not sent
  EXPECT_EQ(changed.a.view(), server_db.elements[1].a);
  EXPECT_EQ(changed.tm_t_rpt, server_db.elements[1].fields.tm_t_rpt);
  EXPECT_EQ(changed.sstick, server_db.elements[1].fields.sstick);
  EXPECT_EQ(commands[3].entry->q.view(), "tres");
  EXPECT_EQ(commands[3].entry->ctgr, 1);
  // The category table arrives whole. An image that is not set arrives as not present.
  ASSERT_EQ(commands[4].categories.size(), 2u);
  EXPECT_EQ(commands[4].categories[1]->name, "Spanish");
  EXPECT_EQ(commands[4].categories[1]->qimg.view(), "bg.png");
  EXPECT_FALSE(commands[4].categories[1]->aimg.present());
}

// The device's answers to a request, as its engine writes them.
void answer(ccw& w, const upload_request& request) {
  // Request 1 looks an element up by id. Request 2 finds the queue entry whose key of question
  // crc, answer crc and category matches. Request 5 writes the category table. A pointer that
  // matched nothing is passed on as null.
  if (request.request == 1) {
    const element* e = db.element_list;
    while (e && e->id != request.id) e = e->next;
    write_element_answer(w, e, request.selector);
  } else if (request.request == 2) {
    const queue_entry* q = db.queue_list;
    while (q && queue_key{text_crc(q->q.view()), text_crc(q->a.view()), q->ctgr} != request.key)
      q = q->next;
    write_queue_answer(w, q);
  } else if (request.request == 5) {
    write_category_table(w);
  }
}

// The server plans an upload from the device's full summary with no stored database and encodes
// its requests. The device answers each one until request 6, then appends its user cases and tag
// 2. The server then reads the answers in plan order and assembles them.
TEST_F(codec_compat_test, UploadRequestsAndAnswersRoundTrip) {
  const learning_database device_db = sample_database();
  put_on_device(device_db);
  database_summary sent;
  for (const stored_element& e : device_db.elements) sent.elements.push_back(print_of(e));
  for (const stored_queue_entry& q : device_db.queue) sent.queue.push_back(key_of(q));
  sent.categories_crc = categories_crc(device_db.categories);
  const upload_plan plan = plan_upload(sent, nullptr);

  wire_feed requests(written(Z_DEFAULT_STRATEGY, [&](ccw& w) {
    const std::string bytes = encode_upload_requests(plan);
    ccw_put(w, bytes.data(), bytes.size());
  }));
  ccr r;
  ccr_init(r, requests.socket());
  wire_feed answers(written(Z_DEFAULT_STRATEGY, [&](ccw& w) {
    // Request 6 ends the loop without being answered.
    for (upload_request q = read_upload_request(r); q.request != 6; q = read_upload_request(r))
      answer(w, q);
    write_user_cases_and_tag(w, 2);
  }));
  ccr_deinit(r);

  upload_answers got;
  device_stream in(answers.socket(), budget);
  for (const element_request& request : plan.elements) {
    stored_element& e = got.elements.emplace_back();
    read_element_answer(in, request.selector, e);
  }
  for (std::size_t i = 0; i < plan.queue.size(); ++i) got.queue.push_back(read_queue_answer(in));
  got.categories = read_category_table(in);
  const upload_tail tail = read_upload_tail(in);
  in.finish();
  EXPECT_EQ(tail.tag, 2);
  got.user_cases = tail.user_cases;
  // The weights are copied from the device because they are not among the answers read here.
  got.weights = device_db.weights;

  learning_database stored = assemble_upload(sent, nullptr, plan, std::move(got));
  // Both times are taken from the device so that the equality covers everything else.
  stored.time_of_start = device_db.time_of_start;
  stored.last_modified = device_db.last_modified;
  EXPECT_EQ(stored, device_db);
}

TEST_F(codec_compat_test, UserCasesReachTheDeviceWhole) {
  std::string cases;
  for (int i = 0; i < 5000; ++i) {
    // Each of the 5000 cases holds five floats, stored as their raw 32-bit patterns.
    for (int k = 0; k < 5; ++k) put_u32(cases, std::bit_cast<std::uint32_t>(i * 0.001f + k));
  }
  wire_feed feed(encode_user_cases(cases));
  const std::vector<ann_case> received = receive_user_cases(feed.socket());
  ASSERT_EQ(received.size(), 5000u);
  // The received cases must match the sent bytes bit for bit.
  EXPECT_EQ(std::memcmp(received.data(), cases.data(), cases.size()), 0);

  // An empty string arrives as no cases at all.
  wire_feed none(encode_user_cases(""));
  EXPECT_TRUE(receive_user_cases(none.socket()).empty());
}

}  // namespace
}  // namespace mnemara::server
