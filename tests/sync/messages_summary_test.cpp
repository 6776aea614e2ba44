/*
 * Tests how the sync summary is laid out and fingerprinted. `summary_bytes` runs `write_summary`
 * into a chunk writer and returns the decompressed bytes. The layout is element entries, then
 * queue entries, then the caller's fingerprint, with counts as little-endian 32-bit values. The
 * CRC helpers `fields_crc`, `text_crc` and `categories_crc` are checked against fixed values, and
 * an optional visitor sees each queue entry with its two text CRCs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/queue.h"
#include "sync/chunk_writer.h"
#include "sync/messages_header.h"
#include "sync/messages_summary.h"
#include "tests/sync/stream_bytes.h"
#include "tests/sync/sync_fixture.h"

namespace mnemara {
namespace {

using namespace std::string_literals;

// Little-endian helpers: `le16(0x0102)` yields bytes 0x02, 0x01, and `le32` puts the low half
// first.
std::string le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) { return le16(static_cast<std::uint16_t>(v)) + le16(v >> 16); }

class messages_summary_test : public testing::sync_fixture {
 protected:
  // Everything the summary puts into a finished writer, decompressed.
  std::string summary_bytes(summary_kind kind, std::uint32_t fingerprint,
                            const queue_summary_visitor& visit = {}) {
    testing::wire_sink sink;
    ccw w;
    // Huffman-only compression is used here; the test compares only the inflated bytes, so the
    // strategy does not change the expected output.
    ccw_init(w, sink.socket(), Z_HUFFMAN_ONLY);
    write_summary(w, kind, fingerprint, visit);
    ccw_finish(w);
    return testing::inflate_all(testing::parse_chunks(sink.take()).stream);
  }

  // Fields whose CRC was computed independently: 0x0d837dc5.
  element* add_known_element(const std::string& q, const std::string& a) {
    element* e = add_element(1, 3, q);
    e->a = a;
    e->stm_t_rpt = 2;
    e->l_ivl = 4;
    e->rl_l_ivl = 5;
    e->ivl = 6;
    e->rp = 7;
    e->gr = 8;
    e->sstick = 0x01020304;
    e->hstick = 0xA0B0C0D0;
    return e;
  }

  // Zeroing the root's colours and parent makes the root's part of `categories_crc` fixed by its
  // remaining fields.
  void clear_root_colours() {
    category& root = *db.category_table[0];
    root.qbgclr = root.abgclr = root.qfntclr = root.afntclr = 0;
    root.parent = 0;
  }
};

TEST_F(messages_summary_test, SyncHeaderLaysOutItsFieldsLittleEndian) {
  // Layout: byte 0x01, the first field as one byte, then three 32-bit fields at offsets 2, 6 and
  // 10, 14 bytes in all.
  const auto bytes = encode_sync_header({2, 0x11223344, 0, 0xA1B2C3D4});
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "\x01\x02\x44\x33\x22\x11\0\0\0\0\xD4\xC3\xB2\xA1"s)
      << "a never-changed database sends 0 at offset 6";
}

TEST_F(messages_summary_test, FingerprintsMatchZlibCrcOfTheWireBytes) {
  const element* e = add_known_element("Q", "");
  EXPECT_EQ(fields_crc(*e), 0x0d837dc5u);
  EXPECT_EQ(text_crc(e->q), 0xce6e8eefu);
  EXPECT_EQ(text_crc(e->a), 0u) << "the CRC of nothing is 0";
  EXPECT_EQ(text_crc(text{}), 0u);
}

TEST_F(messages_summary_test, CategoriesCrcRunsFromTheLastIndexAndSkipsAbsentTexts) {
  clear_root_colours();
  EXPECT_EQ(categories_crc(), 0x805e48cau);
  const int b = add_category("B", 0);
  category& c = *db.category_table[b];
  c.qbgclr = 0x112233;
  c.abgclr = c.qfntclr = c.afntclr = 0;
  c.qimg = "p.png";
  // `cat_id` is excluded from the CRC, so this assignment must not change the expected value.
  c.cat_id = 999;  // takes no part
  EXPECT_EQ(categories_crc(), 0x484e3707u);
  free_categories();
  // With no categories the CRC is 0.
  EXPECT_EQ(categories_crc(), 0u);
}

TEST_F(messages_summary_test, EmptyDatabaseSummaryIsTwoZeroCountsAndTheFingerprint) {
  EXPECT_EQ(summary_bytes(summary_kind::autosync, 0xCAFEF00D),
            le32(0) + le32(0) + le32(0xCAFEF00D));
}

TEST_F(messages_summary_test, AutosyncSummaryCarriesRpAndPlainSummaryDoesNot) {
  add_known_element("Q", "ans")->id = 0x0A0B0C0D;
  ASSERT_NE(queue_add("Q", "ans", 5), nullptr);
  // A queue entry is its question CRC, answer CRC and category as 16 bits; with one entry the
  // queue part is 4 + 4 + 4 + 2 = 14 bytes.
  const std::string queue_part = le32(1) + le32(0xce6e8eef) + le32(0x84261eaa) + le16(5);
  const std::string texts = le32(0xce6e8eef) + le32(0x84261eaa) + le32(0x0d837dc5);
  // Autosync inserts the element's `rp` (7) as 16 bits after its id; the plain kind omits it.
  EXPECT_EQ(summary_bytes(summary_kind::autosync, 77),
            le32(1) + le32(0x0A0B0C0D) + le16(7) + texts + queue_part + le32(77));
  EXPECT_EQ(summary_bytes(summary_kind::plain, 77),
            le32(1) + le32(0x0A0B0C0D) + texts + queue_part + le32(77));
}

TEST_F(messages_summary_test, VisitorSeesEveryQueueEntryWithItsCrcs) {
  queue_entry* first = queue_add("Q", "ans", 1);
  queue_entry* second = queue_add("", "ans", 2);
  std::vector<std::tuple<queue_entry*, std::uint32_t, std::uint32_t>> seen;
  summary_bytes(summary_kind::plain, 0, [&](queue_entry& q, std::uint32_t qc, std::uint32_t ac) {
    seen.emplace_back(&q, qc, ac);
  });
  // An empty question yields CRC 0, as with the empty element texts above.
  const decltype(seen) expected = {{first, 0xce6e8eef, 0x84261eaa}, {second, 0, 0x84261eaa}};
  EXPECT_EQ(seen, expected);
}

TEST_F(messages_summary_test, LargeSummarySpansManyChunksIntact) {
  for (int i = 0; i < 5000; ++i) add_known_element("", "")->id = static_cast<std::uint32_t>(i);
  const std::string bytes = summary_bytes(summary_kind::plain, 1);
  // Each plain element entry is id plus three CRCs, 16 bytes. So 5000 elements give 4 + 80000 + 4
  // + 4 = 80012 bytes, which spans many chunks.
  ASSERT_EQ(bytes.size(), 4 + 5000 * 16 + 4 + 4u);
  EXPECT_EQ(bytes.substr(0, 4), le32(5000));
  // The last 8 bytes are the zero queue count and fingerprint 1.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), le32(0) + le32(1));
}

}  // namespace
}  // namespace mnemara
