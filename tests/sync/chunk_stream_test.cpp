/*
 * Round-trips data through the chunked zlib writer (ccw) and reader (ccr). The writer's wire is
 * captured from a wire_sink, parsed into chunk sizes and the raw zlib stream, inflated on its own,
 * and fed back to a reader in given request sizes. Other tests check that ccw_finish leaves
 * ccw_deinit nothing to send, that the strategy argument reaches deflate, and that writer failures
 * raise a sync_error with a site and a log line.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <numeric>
#include <string>
#include <vector>

#include "sync/chunk_reader.h"
#include "sync/chunk_writer.h"
#include "sync/sync_error.h"
#include "tests/sync/stream_bytes.h"
#include "tests/sync/sync_fixture.h"

namespace mnemara {
namespace {

using testing::parse_chunks;
using testing::random_bytes;
using testing::text_bytes;

class chunk_stream_test : public testing::sync_fixture {
 protected:
  // What a writer sends for the fields; pending never reaches the threshold
  // after a put.
  std::string write(const std::vector<std::string>& fields, int strategy) {
    testing::wire_sink sink;
    ccw writer;
    ccw_init(writer, sink.socket(), strategy);
    for (const std::string& field : fields) {
      ccw_put(writer, field.data(), field.size());
      EXPECT_LT(writer.pending, CHUNK_SEND_THRESHOLD);
    }
    // Without an earlier ccw_finish, this sends the last chunk, so the returned wire holds the
    // whole stream.
    ccw_deinit(writer);
    return sink.take();
  }

  // Reads the wire back in requests of the given sizes, then ends the stream.
  std::string read(const std::string& wire, const std::vector<std::size_t>& requests) {
    testing::wire_feed feed(wire);
    ccr reader;
    ccr_init(reader, feed.socket());
    std::string data;
    for (const std::size_t n : requests)
      data.append(reinterpret_cast<const char*>(ccr_get(reader, n)), n);
    // Checks the end of the stream, so a request list that does not use up the data throws here.
    ccr_deinit(reader);
    return data;
  }
};

// Cuts data into pieces of `piece` bytes; only the last may be shorter, and empty data gives no
// pieces. For example, 7 bytes by 3 gives 3, 3 and 1.
std::vector<std::string> split(const std::string& data, std::size_t piece) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < data.size(); at += piece) pieces.push_back(data.substr(at, piece));
  return pieces;
}

// One request per field, the default when a case gives no requests.
std::vector<std::size_t> sizes_of(const std::vector<std::string>& pieces) {
  std::vector<std::size_t> sizes;
  for (const std::string& p : pieces) sizes.push_back(p.size());
  return sizes;
}

TEST_F(chunk_stream_test, RoundTripsWhatIsPutInTheRequestedPieces) {
  struct case_t {
    const char* what;
    int strategy;
    std::vector<std::string> fields;
    std::vector<std::size_t> requests;  // empty: one per field
  };
  // Split by 14 below, these 70000 bytes become 5000 fields of 14 bytes each.
  const std::string summary_like = random_bytes(14 * 5000, 1);
  const std::string text = text_bytes(1 << 20);
  const std::string noise = random_bytes(300000, 2);
  // In the large-text case the last request is what is left of 1048576 after the others add up to
  // 110112, that is 938464, so the requests cover the text exactly; the empty-puts case reads "ab"
  // and "c" as one 3-byte request.
  const case_t cases[] = {
      {"empty stream", Z_HUFFMAN_ONLY, {}, {}},
      {"one byte", Z_HUFFMAN_ONLY, {"x"}, {}},
      {"threshold-sized field", Z_HUFFMAN_ONLY, {random_bytes(CHUNK_SEND_THRESHOLD, 3)}, {}},
      {"field the size of the writer's buffer",
       Z_HUFFMAN_ONLY,
       {random_bytes(ccw_capacity, 4)},
       {}},
      {"many small fields, one request each", Z_HUFFMAN_ONLY, split(summary_like, 14), {}},
      {"small fields read as one request",
       Z_DEFAULT_STRATEGY,
       split(text.substr(0, 30000), 3),
       {30000}},
      {"large text in large and odd requests",
       Z_DEFAULT_STRATEGY,
       {text},
       {20000, 65535, 1, 8191, 8192, 8193, (1 << 20) - 20000 - 65535 - 1 - 8191 - 8192 - 8193}},
      {"incompressible data in one request", Z_HUFFMAN_ONLY, {noise}, {noise.size()}},
      {"empty puts between fields", Z_DEFAULT_STRATEGY, {"", "ab", "", "c"}, {3}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string wire = write(c.fields, c.strategy);
    const testing::parsed_wire chunks = parse_chunks(wire);
    ASSERT_TRUE(chunks.whole);
    ASSERT_FALSE(chunks.sizes.empty()) << "every stream ends in a chunk";
    // Every chunk holds 1 to ccw_capacity bytes, and all but the last hold at least
    // CHUNK_SEND_THRESHOLD, so the writer sends early only once that much is pending.
    for (std::size_t i = 0; i < chunks.sizes.size(); ++i) {
      EXPECT_LE(chunks.sizes[i], ccw_capacity);
      EXPECT_GT(chunks.sizes[i], 0u);
      if (i + 1 < chunks.sizes.size()) {
        EXPECT_GE(chunks.sizes[i], CHUNK_SEND_THRESHOLD);
      }
    }
    // However puts and requests are split, both the separate inflate and the reader must give back
    // the fields joined in order.
    const std::string all = std::accumulate(c.fields.begin(), c.fields.end(), std::string());
    EXPECT_TRUE(testing::inflate_all(chunks.stream) == all);
    const std::vector<std::size_t> requests = c.requests.empty() ? sizes_of(c.fields) : c.requests;
    EXPECT_TRUE(read(wire, requests) == all);
    EXPECT_EQ(log_text(), "");
  }
}

TEST_F(chunk_stream_test, AByteAndFinishMakeOneChunkHoldingTheWholeStream) {
  testing::wire_sink sink;
  ccw writer;
  ccw_init(writer, sink.socket(), Z_HUFFMAN_ONLY);
  ccw_put(writer, "x", 1);
  ccw_finish(writer);
  ccw_deinit(writer);  // finished already: sends nothing more
  const testing::parsed_wire chunks = parse_chunks(sink.take());
  // A single chunk whose size is the whole zlib stream: header, data and trailer all went out
  // together at ccw_finish.
  EXPECT_EQ(chunks.sizes, std::vector<std::size_t>{chunks.stream.size()});
  EXPECT_EQ(testing::inflate_all(chunks.stream), "x");
}

TEST_F(chunk_stream_test, StrategyReachesTheCompressor) {
  const std::vector<std::string> fields = {text_bytes(100000)};
  const std::size_t huffman = write(fields, Z_HUFFMAN_ONLY).size();
  const std::size_t matching = write(fields, Z_DEFAULT_STRATEGY).size();
  // For 100000 bytes of text, the default strategy's wire must be under a fifth of the
  // Huffman-only wire, which does no string matching.
  EXPECT_LT(matching * 5, huffman) << "only the default strategy finds repeated words";
}

TEST_F(chunk_stream_test, WriterFailuresRaiseTheirSites) {
  int pair[2];
  // With pair[1] closed at once, every send on pair[0] has no reader and fails with EPIPE, as the
  // expected logs record.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ::close(pair[1]);
  const std::string noise = random_bytes(100000, 5);
  struct case_t {
    const char* what;
    int strategy;
    std::string put;
    failure_site site;
    std::string log;
  };
  const std::string broken_pipe = "send() returned -1,errno=" + std::to_string(EPIPE) + "\n";
  // Strategy 99 is out of deflate's range, so deflateInit and then deflate return Z_STREAM_ERROR
  // (-2). The expected sites show that 100000 bytes of noise make ccw_put send a chunk itself,
  // while one byte is sent only by ccw_finish.
  const case_t cases[] = {
      {"deflate refuses its parameters", 99, "x", failure_site::put_deflate,
       "unknown-function(),deflateInit() returned -2\nunknown-function(),deflate() returned -2\n"},
      {"a chunk cannot be sent", Z_HUFFMAN_ONLY, noise, failure_site::put_send, broken_pipe},
      {"the last chunk cannot be sent", Z_HUFFMAN_ONLY, "x", failure_site::finish_send,
       broken_pipe},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case clears the log and puts a new writer on the same dead socket.
    log.clear();
    ccw writer;
    ccw_init(writer, pair[0], c.strategy);
    try {
      ccw_put(writer, c.put.data(), c.put.size());
      ccw_finish(writer);
      ADD_FAILURE() << "no exception";
    } catch (const sync_error& e) {
      EXPECT_EQ(e.where(), c.site);
    }
    EXPECT_EQ(log_text(), c.log);
  }
  ::close(pair[0]);
}

}  // namespace
}  // namespace mnemara
