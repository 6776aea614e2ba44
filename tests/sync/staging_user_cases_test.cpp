/*
 * Checks receive_user_cases. It reads a 4-byte little-endian byte count, then that many bytes of
 * one zlib stream, and inflates them into whole ann_case records. Malformed input raises
 * sync_error, whose site tells which check failed. A socket pair with a writer thread plays the
 * peer, and the helpers build the framed bytes.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sync/staging_user_cases.h"
#include "tests/sync/sync_fixture.h"

namespace mnemara::testing {
namespace {

std::vector<ann_case> numbered_cases(std::size_t count) {
  std::vector<ann_case> cases(count);
  for (std::size_t k = 0; k < count; ++k) {
    // Case k holds k, k + 0.1, … k + 0.4, so a case that is lost, repeated or moved shows in the
    // comparison.
    for (std::size_t v = 0; v < 5; ++v) cases[k][v] = static_cast<float>(k) + 0.1f * v;
  }
  return cases;
}

std::string deflated(const std::string& content) {
  // compress writes a zlib stream with its header and checksum, which compressBound leaves room
  // for.
  uLongf size = compressBound(content.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size,
           reinterpret_cast<const Bytef*>(content.data()), content.size());
  out.resize(size);
  return out;
}

std::string as_bytes(const std::vector<ann_case>& cases) {
  return {reinterpret_cast<const char*>(cases.data()), cases.size() * sizeof(ann_case)};
}

// The byte count N, then the stream.
std::string framed(const std::string& stream, std::uint32_t n) {
  std::string bytes(4, '\0');
  // Little-endian: a count of 300 is sent as 0x2C, 0x01, 0x00, 0x00.
  for (int b = 0; b < 4; ++b) bytes[b] = static_cast<char>(n >> (8 * b));
  return bytes + stream;
}
std::string framed(const std::string& stream) {
  return framed(stream, static_cast<std::uint32_t>(stream.size()));
}

class user_cases_test : public sync_fixture {
 protected:
  // Receives from a socket whose peer sends `bytes` and then closes.
  std::vector<ann_case> receive(const std::string& bytes) {
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::thread writer([&] {
      ::send(pair[1], bytes.data(), bytes.size(), MSG_NOSIGNAL);
      ::close(pair[1]);
    });
    struct closer {
      int fd;
      std::thread& t;
      ~closer() {
        ::shutdown(fd, SHUT_RDWR);  // a writer blocked on a full socket gives up
        t.join();
        ::close(fd);
      }
    } close_after{pair[0], writer};
    return receive_user_cases(pair[0]);
  }

  int failure_site_of(const std::string& bytes) {
    try {
      receive(bytes);
    } catch (const sync_error& e) {
      return e.site();
    }
    return 0;
  }
};

TEST_F(user_cases_test, CasesArriveWholeAndInOrder) {
  // Counts 0 and 1 check the smallest cases. The last two differ by one case, so a case just past
  // a round count must not be dropped.
  for (std::size_t count : {0u, 1u, 4096u, 4097u}) {
    const auto sent = numbered_cases(count);
    const auto received = receive(framed(deflated(as_bytes(sent))));
    EXPECT_EQ(received, sent) << count << " cases";
  }
}

// A zero count is taken as no cases at all, though it carries no zlib stream.
TEST_F(user_cases_test, ZeroByteCountMeansNoCases) { EXPECT_TRUE(receive(framed("", 0)).empty()); }

TEST_F(user_cases_test, MalformedStreamsRaiseAtTheirSite) {
  const std::string three = deflated(as_bytes(numbered_cases(3)));
  struct bad {
    const char* what;
    std::string bytes;
    int site;
  };
  // Each input fails one check. Two bytes cannot hold the count (211). A count that disagrees with
  // the stream, either way, gives 212. Bytes that are not zlib give 213. A stream of three cases
  // plus 3 bytes is not whole cases (215). Bytes after the stream's end give 217. Zero bytes
  // filling cap + 1 cases of 20 bytes each give 214.
  const std::vector<bad> cases = {
      {"count cut short", std::string("\x05\x00", 2), 211},
      {"stream shorter than its count", framed(three, static_cast<std::uint32_t>(three.size() + 1)),
       212},
      {"count shorter than the stream", framed(three, static_cast<std::uint32_t>(three.size() - 2)),
       212},
      {"not zlib", framed(std::string(40, 'x')), 213},
      {"content not whole cases", framed(deflated(as_bytes(numbered_cases(3)) + "abc")), 215},
      {"bytes after the stream's end", framed(three + "zz"), 217},
      {"more cases than the cap",
       framed(deflated(std::string((max_received_user_cases + 1) * 20, '\0'))), 214},
  };
  for (const bad& c : cases) EXPECT_EQ(failure_site_of(c.bytes), c.site) << c.what;
}

}  // namespace
}  // namespace mnemara::testing
