/*
 * Drives the chunked zlib reader (ccr) over scripted wire bytes and checks two things: how its
 * input and output buffers grow, and that each malformed stream throws a sync_error naming its
 * failing site and writes the expected log text. Each case puts a reader on a fresh wire_feed,
 * calls ccr_get with given sizes, then calls ccr_deinit, where the final chunk and any leftover
 * bytes are checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/chunk_reader.h"
#include "sync/sync_error.h"
#include "tests/sync/stream_bytes.h"
#include "tests/sync/sync_fixture.h"

namespace mnemara {
namespace {

using namespace std::string_literals;
using testing::chunk;
using testing::chunked;
using testing::zlib_pieces;
using testing::zlib_stream;

class chunk_reader_test : public testing::sync_fixture {};

TEST_F(chunk_reader_test, GrowsItsBuffersToTheLargestChunkAndRequest) {
  const std::string data = testing::random_bytes(30000, 9);
  const std::string stream = zlib_stream(data, Z_HUFFMAN_ONLY);
  testing::wire_feed feed(chunked(stream, {5000, 25000}));
  ccr reader;
  ccr_init(reader, feed.socket());
  EXPECT_EQ(reader.input_capacity, ccr_input_start);
  EXPECT_EQ(reader.output_capacity, ccr_output_start);
  // The 4000-byte request needs only the first chunk, so input capacity becomes 5000 and output
  // stays at its start size; the next request spans both chunks and must come back contiguous, so
  // output grows to exactly 20000.
  ccr_get(reader, 4000);
  EXPECT_EQ(reader.input_capacity, 5000u);
  EXPECT_EQ(reader.output_capacity, ccr_output_start);
  // Served across the first two chunks, in one pointer.
  const unsigned char* bytes = ccr_get(reader, 20000);
  EXPECT_TRUE(std::string(reinterpret_cast<const char*>(bytes), 20000) == data.substr(4000, 20000));
  EXPECT_EQ(reader.input_capacity, 25000u);
  EXPECT_EQ(reader.output_capacity, 20000u);
  // 4000 + 20000 + 6000 takes all 30000 bytes, so ccr_deinit finds nothing unread.
  ccr_get(reader, 6000);
  EXPECT_EQ(reader.input_capacity, 25000u) << "a smaller chunk does not shrink it";
  ccr_deinit(reader);
}

TEST_F(chunk_reader_test, ReadsATrailerThatComesInAChunkOfItsOwn) {
  const std::string stream = zlib_stream("field");
  // All but the last four bytes go in the first chunk, so zlib's four-byte Adler-32 trailer
  // arrives alone; reading the five data bytes must not mark the stream ended before that chunk is
  // read.
  testing::wire_feed feed(chunked(stream, {stream.size() - 4}));
  ccr reader;
  ccr_init(reader, feed.socket());
  char field[5];
  ccr_read(reader, field, 5);
  EXPECT_FALSE(reader.stream_ended);
  ccr_deinit(reader);
  EXPECT_EQ(std::string(field, 5), "field");
}

TEST_F(chunk_reader_test, MalformedStreamsRaiseTheirSites) {
  const std::string abc = zlib_stream("abc");
  const std::vector<std::string> halves = zlib_pieces({"abc", "def"});
  // The deflate data is complete but the checksum never comes.
  const std::string without_trailer = abc.substr(0, abc.size() - 4);
  struct case_t {
    const char* what;
    std::string wire;
    std::vector<std::size_t> requests;
    failure_site site;
    std::string log;
  };
  // An empty log means the site is raised without logging. The first cases fail inside ccr_get;
  // from "the final chunk never comes" on, the requests succeed and ccr_deinit fails. The
  // over-the-limit log shows ccr_output_limit is 1048576, one below the request.
  const case_t cases[] = {
      {"nothing at all", "", {1}, failure_site::chunk_size_read, ""},
      {"half a chunk length", "\x05"s, {1}, failure_site::chunk_size_read, ""},
      {"a truncated chunk", "\x64\x00"s + abc, {1}, failure_site::chunk_read, ""},
      {"a huge chunk length and little data", "\xff\xff"s + abc, {1}, failure_site::chunk_read, ""},
      {"a broken zlib header",
       chunk("\x78\x00"s + abc.substr(2)),
       {1},
       failure_site::chunk_inflate,
       "Z_DATA_ERROR in ccr_get(), chunkSize=11\n"},
      {"broken deflate data",
       chunk(abc.substr(0, 2) + "\xff\xff\xff\xff"s),
       {3},
       failure_site::chunk_inflate,
       "Z_DATA_ERROR in ccr_get(), chunkSize=6\n"},
      {"a zero chunk before the stream's end",
       chunk(halves[0]) + "\0\0"s,
       {4},
       failure_site::final_cut_short,
       ""},
      {"a zero chunk after the stream's end",
       chunk(abc) + "\0\0"s,
       {3, 1},
       failure_site::zero_chunk_after_end,
       ""},
      {"a data chunk after the stream's end",
       chunk(abc) + chunk(abc),
       {3, 1},
       failure_site::chunk_after_end,
       ""},
      {"a stream shorter than the request",
       chunk(abc + "junk"),
       {2, 2},
       failure_site::ended_before_request,
       ""},
      {"a request over the limit",
       chunk(abc),
       {ccr_output_limit + 1},
       failure_site::request_too_large,
       "ccr_get(), request of 1048577 bytes is over the limit\n"},
      {"the final chunk never comes",
       chunk(without_trailer),
       {3},
       failure_site::deinit_chunk_size_read,
       "ccr_deinit(), cannot get chunkSize\n"},
      {"the final chunk is cut short",
       chunk(without_trailer) + "\x04\x00\x01\x02"s,
       {3},
       failure_site::deinit_chunk_read,
       "ccr_deinit(), cannot get chunk (chunkSize=4)\n"},
      {"a zero final chunk",
       chunk(without_trailer) + "\0\0"s,
       {3},
       failure_site::deinit_chunk_read,
       "ccr_deinit(), cannot get chunk (chunkSize=0)\n"},
      {"a broken final chunk",
       chunk(without_trailer) + chunk("\x01\x02\x03\x04"),
       {3},
       failure_site::deinit_inflate,
       "ccr_deinit(), inflate() returned -3.\n"},
      {"data nobody asked for in the final chunk",
       chunk(halves[0]) + chunk(halves[1]),
       {3},
       failure_site::deinit_bytes_left,
       "ccr_deinit(), 0==done. 3 bytes left.\n"},
      {"one byte left unread",
       chunk(abc),
       {2},
       failure_site::deinit_unread_bytes,
       "ccr_deinit(): 0!=ccr->uncompressedSize\n"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is shared, so clearing it keeps one case's messages out of the next comparison.
    log.clear();
    testing::wire_feed feed(c.wire);
    ccr reader;
    ccr_init(reader, feed.socket());
    try {
      // ccr_deinit is inside the try because several sites are raised only there.
      for (const std::size_t n : c.requests) ccr_get(reader, n);
      ccr_deinit(reader);
      ADD_FAILURE() << "no exception";
    } catch (const sync_error& e) {
      EXPECT_EQ(e.where(), c.site);
    }
    EXPECT_EQ(log_text(), c.log);
    // Even after a failure the buffers stay bounded: input by the largest two-byte chunk length,
    // output by the request limit.
    EXPECT_LE(reader.input_capacity, 0xFFFFu);
    EXPECT_LE(reader.output_capacity, ccr_output_limit);
  }
}

}  // namespace
}  // namespace mnemara
