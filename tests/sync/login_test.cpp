/*
 * Tests the sync login exchange and the account limits it enforces. Each scripted `test_peer`
 * plays the server: it sends a challenge, records what the client writes, then sends a verdict.
 * The tests drive `sync_login`, which writes an 89-byte login message. After it, the verdict is
 * read only when `sync_read_reply` runs after the engine's command byte and header. The tests also
 * cover `login_digest`, `login_account_of` truncation, and refusal of bad accounts before any byte
 * moves.
 */
#include <gtest/gtest.h>

#include <string>

#include "sync/login.h"
#include "sync/transport.h"
#include "tests/sync/sync_fixture.h"
#include "tests/sync/test_peer.h"

namespace mnemara {
namespace {

using namespace std::string_literals;
using testing::test_peer;

// Renders `n` bytes as lowercase hex, high nibble first, so {0xff, 0x05} gives "ff05" and n = 0
// gives "". The tests compare binary data through it so that failures print readably.
std::string hex(const unsigned char* bytes, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// Four challenge bytes, equal to the first `login_digest` case below, so the digest in the
// expected login message can be checked against that case.
const std::string challenge = "\x01\x02\x03\x04"s;
// The command byte and a sync header that the engine sends before it reads
// the verdict.
const std::string command_and_header = "\x0e\x01\x00"s + std::string(12, '\x07');

// 3 command bytes plus 12 header bytes gives 15, the size passed to `send_netdata` and expected
// back from it.
const int header_size = static_cast<int>(command_and_header.size());

class login_test : public testing::sync_fixture {};

// The expected digests come from the cases themselves. Changing a key or challenge byte changes
// the result, as the first two cases differ only in their last challenge byte.
TEST(login_digest, IsMd5OfTheChallengeFollowedByTheKey) {
  struct case_t {
    unsigned char challenge[4];
    std::string key;
    const char* md5;
  };
  const case_t cases[] = {
      {{1, 2, 3, 4}, "secret", "387320e07a6fcdd65df9aa75f50817ce"},
      {{1, 2, 3, 5}, "secret", "a6518711cf00b79ad60dfc31ca9081d0"},
      {{0xff, 0x00, 0x10, 0x80}, std::string(15, 'k'), "4eac91b6b2897573b4e065f1679c290f"},
  };
  for (const case_t& c : cases) {
    md5_digest digest{};
    ASSERT_TRUE(login_digest(c.challenge, c.key, digest));
    EXPECT_EQ(hex(digest.data(), digest.size()), c.md5) << c.key;
  }
}

TEST_F(login_test, SendsTheLoginMessageAndReadsTheVerdictLate) {
  struct case_t {
    std::string verdict;
    int reply;
    std::string log;
  };
  // Each case pairs the server's verdict bytes with what `sync_read_reply` must return and what it
  // must log. Unexpected text is echoed with non-printable bytes shown as dots, and a five-byte
  // "OK 20" returns 4.
  const case_t cases[] = {
      // Only 6 bytes are the verdict: what follows stays for the next read.
      {"OK 200"
       "\x05",
       0, ""},
      {"ER 401", -1, ""},
      {"ok 200", 5, "Unknown answer from server, server replied=[ok 200]\n"},
      {"OK\n\x00"s + "00", 5, "Unknown answer from server, server replied=[OK..00]\n"s},
      {"OK 20", 4, ""},
  };
  const login_account account{"learner", "secret"};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.verdict);
    log.clear();
    test_peer peer;
    // The peer expects the 89-byte login message and the 15-byte command and header as one
    // received block, which `received()[0]` holds below.
    peer.accept().send(challenge).receive(89).receive(command_and_header.size());
    peer.send(c.verdict).close().start();
    const int socket = connect_to(peer);
    // `sync_login` returns 0 before any verdict is read; the verdict waits until
    // `sync_read_reply`.
    ASSERT_EQ(sync_login(socket, account), 0);
    ASSERT_EQ(send_netdata(socket, command_and_header.data(), header_size), header_size);
    EXPECT_EQ(sync_read_reply(socket), c.reply);
    EXPECT_EQ(log_text(), c.log);
    // Only the success case leaves the trailing 0x05 byte unread, which proves the reply reader
    // takes exactly six verdict bytes.
    if (c.reply == 0) {
      char extra;
      EXPECT_EQ(read_netdata(socket, &extra, 1), 1);
      EXPECT_EQ(extra, '\x05');
    }
    net_close();
    ASSERT_EQ(peer.finish(), "");
    // The layout is 1 command byte, then a 64-byte zero-padded name field (7 + 57), then the
    // 16-byte digest of the first `login_digest` case, then an 8-byte field. That is 1 + 64 + 16 +
    // 8 = 89 bytes, followed by the 15 bytes the engine sent.
    const std::string expected =
        "\x01"s + "learner" + std::string(57, '\0') +
        "\x38\x24\xf5\xc8\xbc\x2d\xf8\x7a\x08\xa1\x3d\x63\x40\x14\x7e\x65"s + "1.4.19\0\0"s +
        command_and_header;
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(peer.received()[0].data()),
                  peer.received()[0].size()),
              hex(reinterpret_cast<const unsigned char*>(expected.data()), expected.size()));
  }
}

// The server refuses and closes without reading the command bytes. The verdict must still be
// delivered from what arrived before the close.
TEST_F(login_test, ARefusalIsStillReadAfterTheServerHasClosed) {
  test_peer peer;
  peer.accept().send(challenge).receive(89).send("ER 401").close().start();
  const int socket = connect_to(peer);
  ASSERT_EQ(sync_login(socket, {"learner", "wrong"}), 0);
  ASSERT_EQ(peer.finish(), "");
  // The engine's command byte meets a closed connection; its recovery then
  // reads the verdict that is still waiting.
  send_netdata(socket, command_and_header.data(), header_size);
  // The result of `send_netdata` is ignored on purpose, since the connection is already closed by
  // the time it runs.
  EXPECT_EQ(sync_read_reply(socket), -1);
}

// Names keep at most 63 bytes and keys at most 15. A two-byte UTF-8 letter that would end at byte
// 64 or 16 is dropped whole, together with everything after it.
TEST(login_account_of, CutsEachFieldToItsLimitWithoutSplittingACharacter) {
  struct case_t {
    std::string name;
    std::string key;
    login_account taken;
  };
  const case_t cases[] = {
      {std::string(70, 'n'), std::string(20, 'k'), {std::string(63, 'n'), std::string(15, 'k')}},
      // The two-byte letters straddle the limits.
      {std::string(62, 'n') + "\xc5\xbc" + "x",
       std::string(14, 'k') + "\xc3\xb3",
       {std::string(62, 'n'), std::string(14, 'k')}},
      {"\xc5\xbc\xc3\xb3\xc5\x82w",
       std::string(15, 'k'),
       {"\xc5\xbc\xc3\xb3\xc5\x82w", std::string(15, 'k')}},
  };
  for (const case_t& c : cases) {
    const login_account taken = login_account_of(c.name, c.key);
    EXPECT_EQ(taken.name, c.taken.name);
    EXPECT_EQ(taken.key, c.taken.key);
  }
}

TEST_F(login_test, LongestAccountFillsItsFields) {
  test_peer peer;
  // This challenge and a 15-'k' key are the third `login_digest` case, so the digest at offset 65
  // must equal that case's result.
  peer.accept().send("\xff\x00\x10\x80"s).receive(89).start();
  const int socket = connect_to(peer);
  ASSERT_EQ(sync_login(socket, {std::string(63, 'n'), std::string(15, 'k')}), 0);
  ASSERT_EQ(peer.finish(), "");
  const std::string& message = peer.received()[0];
  // A 63-byte name leaves room for exactly one terminating zero in the 64-byte field at offset 1.
  EXPECT_EQ(message.substr(1, 64), std::string(63, 'n') + '\0');
  EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(message.data()) + 65, 16),
            "4eac91b6b2897573b4e065f1679c290f");
}

// Each account is empty, starts with a zero byte, or exceeds a limit by one byte: a 64-byte name
// or a 16-byte key.
TEST_F(login_test, RefusesAMissingOrOversizedAccountBeforeAnyByteIsExchanged) {
  struct case_t {
    std::string name;
    std::string key;
  };
  // The fields are byte strings that end at their first zero byte.
  const case_t cases[] = {{"learner", ""},
                          {"", "secret"},
                          {"\0name"s, "secret"},
                          {"x", "\0k"s},
                          {std::string(64, 'n'), "secret"},
                          {"x", std::string(16, 'k')}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name + "/" + c.key);
    test_peer peer;
    peer.accept().send(challenge).receive_until_closed().start();
    const int socket = connect_to(peer);
    EXPECT_EQ(sync_login(socket, {c.name, c.key}), -1);
    char byte;
    // The rejection happens before the challenge is read, so its first byte is still readable from
    // the socket.
    EXPECT_EQ(read_netdata(socket, &byte, 1), 1) << "the challenge stays unread";
    net_close();
    ASSERT_EQ(peer.finish(), "");
    // The peer must have received nothing at all.
    EXPECT_EQ(peer.received()[0], "");
  }
}

TEST_F(login_test, FailsWhenTheChallengeDoesNotCome) {
  test_peer peer;
  peer.accept().send("\x01\x02"s).close().start();
  const int socket = connect_to(peer);
  // The peer sends only two of the four challenge bytes and closes; `sync_login` must report 2
  // instead of 0 or -1.
  EXPECT_EQ(sync_login(socket, {"learner", "secret"}), 2);
  EXPECT_EQ(peer.finish(), "");
}

}  // namespace
}  // namespace mnemara
