/*
 * Tests the readers and writers for sync message bodies carried in compressed chunk streams.
 * `feed_reader` wraps input bytes in a zlib stream and chunk framing for a `ccr` reader.
 * `answer_bytes` runs a `ccw` writer and returns the decompressed output. Reader functions signal
 * malformed input by throwing `sync_error`, whose `site()` number identifies the check that
 * failed; `site_of` turns that into a comparable integer. Raw socket helpers for server state,
 * decision bytes and weights are tested on uncompressed feeds.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "predict/case_store.h"
#include "sync/chunk_reader.h"
#include "sync/chunk_writer.h"
#include "sync/messages_download.h"
#include "sync/messages_header.h"
#include "sync/messages_upload.h"
#include "sync/messages_weights.h"
#include "sync/sync_error.h"
#include "tests/sync/stream_bytes.h"
#include "tests/sync/sync_fixture.h"
#include "tests/sync/wire_text.h"

namespace mnemara {
namespace {

using namespace std::string_literals;
using testing::category_record;
using testing::le16;
using testing::le32;
using testing::long_text;
using testing::short_text;

// tm_t_rpt .. gr as 1..8, sstick 9, hstick 10.
const std::string record_fields = le16(1) + le16(2) + le16(3) + le16(4) + le16(5) + le16(6) +
                                  le16(7) + le16(8) + le32(9) + le32(10);

class messages_stream_test : public testing::sync_fixture {
 protected:
  // A reader over one chunk stream holding `data`.
  struct feed_reader {
    // The data is compressed first and then framed as a chunk, matching what the reader consumes;
    // `ccr_init` must run after the feed exists so that its socket is valid.
    explicit feed_reader(const std::string& data)
        : feed(testing::chunk(testing::zlib_stream(data))) {
      ccr_init(reader, feed.socket());
    }
    testing::wire_feed feed;
    ccr reader;
  };

  // What `put` writes into a finished answer stream, decompressed.
  template <typename F>
  std::string answer_bytes(F put) {
    // Returns the writer's output, parsed back out of its chunks and inflated, so tests compare
    // plain message bytes. `ccw_finish` must run before `take()` so the last chunk is flushed.
    testing::wire_sink sink;
    ccw w;
    ccw_init(w, sink.socket(), Z_DEFAULT_STRATEGY);
    put(w);
    ccw_finish(w);
    return testing::inflate_all(testing::parse_chunks(sink.take()).stream);
  }

  // Returns the failing site, or 0 when `read` finishes without throwing.
  static int site_of(const std::string& data, void (*read)(ccr&)) {
    feed_reader f(data);
    try {
      read(f.reader);
    } catch (const sync_error& e) {
      return e.site();
    }
    return 0;
  }
};

TEST_F(messages_stream_test, ServerStateAndDecisionAreReadRawAndShortOnesRaise) {
  {
    // One decision byte, then three 32-bit fields read in order. 0xFFFFFFFF checks that the last
    // field is kept as an unsigned value.
    testing::wire_feed feed("\x66"s + le32(7) + le32(8) + le32(0xFFFFFFFF));
    EXPECT_EQ(read_decision_byte(feed.socket()), decision_in_sync);
    const server_state s = read_server_state(feed.socket());
    EXPECT_EQ(s.time_of_start, 7u);
    EXPECT_EQ(s.last_modified, 8u);
    EXPECT_EQ(s.clock_offset, 0xFFFFFFFFu);
  }
  // Only 5 of the 12 state bytes are present, which must raise site 102.
  testing::wire_feed cut(le32(7) + "\x01"s);
  try {
    read_server_state(cut.socket());
    FAIL();
  } catch (const sync_error& e) {
    EXPECT_EQ(e.site(), 102);
  }
}

TEST_F(messages_stream_test, ReadsEveryDownloadCommandUpToTheTable) {
  const std::string data = "\x01"s + long_text("") + long_text("ans") + le32(0xDEADBEEF) +
                           record_fields + "\x02"s + le16(4) + long_text("") + long_text("x") +
                           "\x03"s + le32(42) + "\x04"s + le16(9) + le32(0x11111111) +
                           le32(0x22222222) + "\x05"s + le16(2) + category_record("root", 0) +
                           category_record("B", 0, "b.png");
  // One reader serves all five commands in turn; each call resumes where the previous one stopped.
  feed_reader f(data);
  download_command c1 = read_download_command(f.reader);
  ASSERT_EQ(c1.command, 1);
  EXPECT_FALSE(c1.record->q.present()) << "length 0 keeps the device's text";
  EXPECT_EQ(c1.record->a, "ans");
  EXPECT_EQ(c1.record->id, 0xDEADBEEFu);
  EXPECT_EQ(c1.record->tm_t_rpt, 1);
  EXPECT_EQ(c1.record->gr, 8);
  EXPECT_EQ(c1.record->sstick, 9u);
  EXPECT_EQ(c1.record->hstick, 10u);
  download_command c2 = read_download_command(f.reader);
  ASSERT_EQ(c2.command, 2);
  EXPECT_EQ(c2.entry->ctgr, 4);
  EXPECT_TRUE(c2.entry->q.present()) << "an empty queue text is a text";
  EXPECT_EQ(c2.entry->a, "x");
  EXPECT_EQ(read_download_command(f.reader).id, 42u);
  const queue_key key = read_download_command(f.reader).key;
  EXPECT_EQ(key.ctgr, 9);
  EXPECT_EQ(key.question_crc, 0x11111111u);
  EXPECT_EQ(key.answer_crc, 0x22222222u);
  download_command c5 = read_download_command(f.reader);
  ASSERT_EQ(c5.command, 5);
  EXPECT_TRUE(ends_download(c5.command));
  ASSERT_EQ(c5.categories.size(), 2u);
  // Read categories get `cat_id` equal to their index plus one, so index 1 has id 2.
  const category& b = *c5.categories[1];
  EXPECT_EQ(b.name, "B");
  EXPECT_EQ(b.cat_id, 2);
  EXPECT_EQ(b.qbgclr, 0x10u);
  EXPECT_EQ(b.afntclr, 0x40u);
  EXPECT_EQ(b.qimg, "b.png");
  EXPECT_FALSE(b.aimg.present());
  ccr_deinit(f.reader);
}

TEST_F(messages_stream_test, CommandSixAloneEndsTheDownload) {
  feed_reader f("\x06"s);
  EXPECT_TRUE(ends_download(read_download_command(f.reader).command));
  ccr_deinit(f.reader);
}

TEST_F(messages_stream_test, MalformedDownloadsRaiseTheirOwnSites) {
  struct case_t {
    const char* what;
    std::string data;
    // Site 0 accepts any site from 1 to 99 for truncations caught by the generic stream checks;
    // larger numbers name the specific command checks.
    int site;  // 0: any reader site below 100
  };
  const case_t cases[] = {
      {"unknown command", "\x09"s, 103},
      {"category name over 127 bytes",
       "\x05"s + le16(1) + category_record(std::string(128, 'n'), 0), 104},
      {"category name with a quote", "\x05"s + le16(1) + category_record("a\"b", 0), 105},
      {"parent outside the table",
       "\x05"s + le16(2) + category_record("r", 0) + category_record("c", 2), 106},
      {"65535 categories, one sent", "\x05"s + le16(65535) + category_record("r", 0), 0},
      {"element record cut short", "\x01"s + long_text("q") + long_text("a") + le32(1), 0},
      {"text length beyond the stream", "\x01"s + le16(65535) + "abc", 0},
  };
  for (const case_t& c : cases) {
    const int site = site_of(c.data, [](ccr& r) { read_download_command(r); });
    if (c.site == 0) {
      EXPECT_GT(site, 0) << c.what;
      EXPECT_LT(site, 100) << c.what;
    } else {
      EXPECT_EQ(site, c.site) << c.what;
    }
  }
  // Only the unknown command writes this log line; the other cases fail without logging it.
  EXPECT_NE(log_text().find("default case in unknown-function, command=9\n"), std::string::npos);
}

TEST_F(messages_stream_test, ReadsUploadRequestsAndRejectsUnknownOnes) {
  // Request 1 carries a 32-bit id and a selector byte, request 2 carries a queue key, and requests
  // 5 and 6 carry nothing.
  feed_reader f("\x01"s + le32(77) + "\x07"s + "\x02"s + le16(3) + le32(5) + le32(6) + "\x05\x06"s);
  const upload_request r1 = read_upload_request(f.reader);
  EXPECT_EQ(r1.request, 1);
  EXPECT_EQ(r1.id, 77u);
  EXPECT_EQ(r1.selector, 7);
  const upload_request r2 = read_upload_request(f.reader);
  EXPECT_EQ(r2.request, 2);
  EXPECT_EQ(r2.key.ctgr, 3);
  EXPECT_EQ(r2.key.question_crc, 5u);
  EXPECT_EQ(r2.key.answer_crc, 6u);
  EXPECT_EQ(read_upload_request(f.reader).request, 5);
  EXPECT_EQ(read_upload_request(f.reader).request, 6);
  ccr_deinit(f.reader);
  EXPECT_EQ(site_of("\x03"s, [](ccr& r) { read_upload_request(r); }), 107);
  EXPECT_NE(log_text().find("default case in unknown-function, command=3\n"), std::string::npos);
}

TEST_F(messages_stream_test, ElementAnswersFollowTheSelector) {
  element* e = add_element(1, 3, "Q");
  e->a = "ans";
  e->stm_t_rpt = 2, e->l_ivl = 4, e->rl_l_ivl = 5, e->ivl = 6, e->rp = 7, e->gr = 8;
  e->sstick = 9, e->hstick = 10;
  struct case_t {
    const element* source;
    std::uint8_t selector;
    std::string expected;
  };
  const std::string zero_fields(24, '\0');
  // From these cases, selector bit 1 adds the 24 bytes of fields, bit 2 the question and bit 4 the
  // answer. The high bits in 0xF8 add nothing, and a null element sends zeroed fields and two
  // empty texts.
  const case_t cases[] = {
      {e, 0, ""},
      {e, 7, record_fields + long_text("Q") + long_text("ans")},
      {e, 4, long_text("ans")},
      {e, 0xF8, ""},
      {nullptr, 7, zero_fields + long_text("") + long_text("")},
  };
  for (const case_t& c : cases)
    EXPECT_EQ(answer_bytes([&](ccw& w) { write_element_answer(w, c.source, c.selector); }),
              c.expected)
        << int(c.selector);
}

TEST_F(messages_stream_test, QueueAnswerIsTextsThenCategory) {
  queue_entry q;
  q.q = "Q";
  q.a = "";
  q.ctgr = 6;
  EXPECT_EQ(answer_bytes([&](ccw& w) { write_queue_answer(w, &q); }),
            long_text("Q") + long_text("") + le16(6));
  // A null entry is written as two empty texts and category 0.
  EXPECT_EQ(answer_bytes([](ccw& w) { write_queue_answer(w, nullptr); }),
            long_text("") + long_text("") + le16(0));
}

TEST_F(messages_stream_test, OverlongElementTextIsCutToItsLengthField) {
  element* e = add_element(1);
  e->q = std::string(70000, 'x');
  const std::string bytes = answer_bytes([&](ccw& w) { write_element_answer(w, e, 2); });
  // 65535 is the largest value a 16-bit length field can hold, so the 70000-byte text is cut
  // there.
  EXPECT_EQ(bytes, long_text(std::string(65535, 'x')));
}

TEST_F(messages_stream_test, CategoryTableSurvivesAWriteAndARead) {
  const int b = add_category("B", 0);
  category& c = *db.category_table[b];
  c.qbgclr = 0xA1A2A3A4;
  c.afont = "Sans";
  // The table written is read back, so the layout is checked only through its own reader.
  const std::string bytes = answer_bytes([](ccw& w) { write_category_table(w); });
  feed_reader f(bytes);
  const category_array table = read_category_table(f.reader);
  ccr_deinit(f.reader);
  ASSERT_EQ(table.size(), category_count());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const category& sent = *db.category_table[i];
    const category& got = *table[i];
    EXPECT_EQ(got.name, sent.name);
    EXPECT_EQ(got.qbgclr, sent.qbgclr);
    EXPECT_EQ(got.parent, sent.parent);
    // Ids are not taken from the sender but assigned again on read, as index plus one.
    EXPECT_EQ(got.cat_id, i + 1);
    EXPECT_EQ(got.afont.present(), sent.afont.present());
    EXPECT_EQ(got.afont.view(), sent.afont.view());
  }
}

TEST_F(messages_stream_test, WeightsTravelAsLittleEndianFloatsAndBadOnesRaise) {
  weight_block w{};
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<float>(i) - 0.5f;
  std::string wire;
  {
    testing::wire_sink sink;
    send_weights(sink.socket(), w);
    wire = sink.take();
  }
  // 640 bytes means 160 four-byte floats.
  ASSERT_EQ(wire.size(), 640u);
  // Element 1 is 1 - 0.5 = 0.5f; its bits are sent little-endian at byte offset 4.
  EXPECT_EQ(wire.substr(4, 4), le32(std::bit_cast<std::uint32_t>(0.5f)));
  {
    testing::wire_feed feed(wire);
    EXPECT_EQ(read_weights(feed.socket()), w);
  }
  std::string nan_wire = wire;
  // The NaN replaces element 2 at offset 8.
  nan_wire.replace(8, 4, le32(std::bit_cast<std::uint32_t>(std::nanf(""))));
  // A stream one byte short raises site 108; a NaN value raises site 109.
  const std::pair<std::string, int> bad[] = {{wire.substr(0, 639), 108}, {nan_wire, 109}};
  for (const auto& [bytes, site] : bad) {
    testing::wire_feed feed(bytes);
    try {
      read_weights(feed.socket());
      ADD_FAILURE() << site;
    } catch (const sync_error& e) {
      EXPECT_EQ(e.site(), site);
    }
  }
}

class messages_user_cases_test : public testing::engine_fixture {};

TEST_F(messages_user_cases_test, UploadSendsOnlyTheUsersCasesThenTheTag) {
  const auto answer = [](std::uint8_t tag) {
    testing::wire_sink sink;
    ccw w;
    ccw_init(w, sink.socket(), Z_DEFAULT_STRATEGY);
    write_user_cases_and_tag(w, tag);
    ccw_finish(w);
    return testing::inflate_all(testing::parse_chunks(sink.take()).stream);
  };
  // With no user cases, the answer is a zero count followed by the tag byte.
  EXPECT_EQ(answer(2), le32(0) + "\x02"s);
  const ann_case c{0.25f, 0.5f, 0.125f, 0.8f, 0.0625f};
  ASSERT_EQ(add_ucase_record(c), 0);
  std::string expected = le32(1);
  // Each of the case's five floats follows the count as little-endian bits.
  for (float v : c) expected += le32(std::bit_cast<std::uint32_t>(v));
  EXPECT_EQ(answer(2), expected + "\x02"s);
}

}  // namespace
}  // namespace mnemara
