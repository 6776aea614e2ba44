#include <gtest/gtest.h>

#include <cstring>

#include "server/login_check.h"
#include "server/login_throttle.h"

namespace mnemara::server {
namespace {

using message = std::array<unsigned char, login_message_size>;

message login_message(const std::string& name, const md5_digest& digest, unsigned char kind = 1) {
  message m{};
  m[0] = kind;
  std::memcpy(m.data() + 1, name.data(), std::min<std::size_t>(name.size(), 64));
  std::memcpy(m.data() + 65, digest.data(), digest.size());
  std::memcpy(m.data() + 81, CLIENT_VERSION, sizeof CLIENT_VERSION);
  return m;
}

md5_digest digest_of(const challenge_bytes& challenge, const std::string& key) {
  unsigned char raw[challenge_size];
  std::memcpy(raw, challenge.data(), challenge_size);
  md5_digest digest{};
  EXPECT_TRUE(login_digest(raw, key, digest));
  return digest;
}

const challenge_bytes challenge = {0xDE, 0xAD, 0x00, 0x01};

TEST(login_check, ParsesTheAccountNameUpToItsTerminator) {
  const md5_digest digest = digest_of(challenge, "key");
  const std::string longest(63, 'n');
  const auto parsed = parse_login(login_message(longest, digest));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->account_name, longest);
  EXPECT_EQ(parsed->digest, digest);
}

TEST(login_check, RefusesMessagesThatAreNoLogin) {
  const md5_digest digest{};
  EXPECT_FALSE(parse_login(login_message("alice", digest, 2)));
  EXPECT_FALSE(parse_login(login_message("", digest)));
  EXPECT_FALSE(parse_login(login_message(std::string(64, 'n'), digest)));  // no terminator
}

TEST(login_check, DigestMatchesOnlyTheRightKeyAndChallenge) {
  const md5_digest digest = digest_of(challenge, "fifteen-bytes!!");
  EXPECT_TRUE(digest_matches(challenge, "fifteen-bytes!!", digest));
  EXPECT_FALSE(digest_matches(challenge, "fifteen-bytes!?", digest));
  EXPECT_FALSE(digest_matches({0xDE, 0xAD, 0x00, 0x02}, "fifteen-bytes!!", digest));
  EXPECT_FALSE(digest_matches(challenge, "", md5_digest{}));
  EXPECT_FALSE(digest_matches(challenge, std::string(16, 'k'), md5_digest{}));
}

TEST(login_check, ChallengesComeFromTheRandomSource) {
  // Four random bytes repeat by chance once in 4 billion draws.
  EXPECT_NE(random_challenge(), random_challenge());
}

TEST(login_check, AccountNamesAndKeysFitTheLoginMessage) {
  EXPECT_TRUE(valid_account_name(std::string(63, 'a')));
  EXPECT_FALSE(valid_account_name(std::string(64, 'a')));
  EXPECT_FALSE(valid_account_name(std::string("a\0b", 3)));
  EXPECT_TRUE(valid_account_key(std::string(15, 'k')));
  EXPECT_FALSE(valid_account_key(std::string(16, 'k')));
  EXPECT_FALSE(valid_account_key(""));
}

class login_throttle_test : public ::testing::Test {
 protected:
  login_throttle throttle{{.failures_per_address = 3,
                           .failures_per_account = 5,
                           .window = std::chrono::seconds(60),
                           .remembered = 4}};
  login_throttle::clock::time_point t0{};
  static constexpr std::chrono::seconds second{1};
};

TEST_F(login_throttle_test, TurnsAwayAnAddressAfterItsFailuresUntilTheWindowPasses) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(throttle.allows("10.0.0.1", "alice", t0 + i * second));
    throttle.record_failure("10.0.0.1", "alice", t0 + i * second);
  }
  EXPECT_FALSE(throttle.allows("10.0.0.1", "bob", t0 + 10 * second));
  EXPECT_TRUE(throttle.allows("10.0.0.2", "alice", t0 + 10 * second));
  EXPECT_TRUE(throttle.allows("10.0.0.1", "bob", t0 + 61 * second));
}

TEST_F(login_throttle_test, TurnsAwayAnAccountGuessedFromManyAddresses) {
  for (int i = 0; i < 5; ++i)
    throttle.record_failure("10.0.1." + std::to_string(i), "alice", t0 + i * second);
  EXPECT_FALSE(throttle.allows("10.0.2.1", "alice", t0 + 10 * second));
  EXPECT_TRUE(throttle.allows("10.0.2.1", "bob", t0 + 10 * second));
  // An unknown account is counted by address only.
  EXPECT_TRUE(throttle.allows("10.0.2.1", "", t0 + 10 * second));
}

TEST_F(login_throttle_test, KeepsCountingTheNewestAddressesWhenFlooded) {
  for (int i = 0; i < 100; ++i) {
    const std::string address = "10.1.0." + std::to_string(i);
    for (int j = 0; j < 3; ++j) throttle.record_failure(address, "", t0 + second);
  }
  // The newest flood still counts; the table did not grow past its bound.
  EXPECT_FALSE(throttle.allows("10.1.0.99", "", t0 + 2 * second));
}

}  // namespace
}  // namespace mnemara::server
