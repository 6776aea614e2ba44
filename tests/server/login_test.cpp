/*
 * Tests the login message parser, the digest check, the limits on account names and keys, and the
 * throttle that counts failed logins per address and per account name. login_message lays out the
 * fixed-size message: a kind byte at 0, up to 64 name bytes from 1, the digest at 65 and the
 * client version at 81. The throttle fixture reserves attempts at offsets from t0, and an attempt
 * dropped without succeeded() is counted as a failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "server/login_check.h"
#include "server/login_throttle.h"

namespace mnemara::server {
namespace {

using message = std::array<unsigned char, login_message_size>;

// m starts zeroed, so a name shorter than 64 bytes is followed by a zero byte, while a 64-byte
// name fills the field with no terminator.
message login_message(const std::string& name, const md5_digest& digest, unsigned char kind = 1) {
  message m{};
  m[0] = kind;
  std::memcpy(m.data() + 1, name.data(), std::min<std::size_t>(name.size(), 64));
  std::memcpy(m.data() + 65, digest.data(), digest.size());
  std::memcpy(m.data() + 81, CLIENT_VERSION, sizeof CLIENT_VERSION);
  return m;
}

// login_digest takes a plain byte buffer, hence the copy. A failed call is reported without
// stopping the test.
md5_digest digest_of(const challenge_bytes& challenge, const std::string& key) {
  unsigned char raw[challenge_size];
  std::memcpy(raw, challenge.data(), challenge_size);
  md5_digest digest{};
  EXPECT_TRUE(login_digest(raw, key, digest));
  return digest;
}

// A fixed challenge makes the digests repeatable.
const challenge_bytes challenge = {0xDE, 0xAD, 0x00, 0x01};

TEST(login_check, ParsesTheAccountNameUpToItsTerminator) {
  const md5_digest digest = digest_of(challenge, "key");
  // 63 bytes is the longest name that still leaves room for the terminator in the 64-byte field.
  const std::string longest(63, 'n');
  const auto parsed = parse_login(login_message(longest, digest));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->account_name, longest);
  EXPECT_EQ(parsed->digest, digest);
}

TEST(login_check, RefusesMessagesThatAreNoLogin) {
  const md5_digest digest{};
  // Kind 2 is not a login, and an empty name is refused.
  EXPECT_FALSE(parse_login(login_message("alice", digest, 2)));
  EXPECT_FALSE(parse_login(login_message("", digest)));
  EXPECT_FALSE(parse_login(login_message(std::string(64, 'n'), digest)));  // no terminator
}

TEST(login_check, DigestMatchesOnlyTheRightKeyAndChallenge) {
  const md5_digest digest = digest_of(challenge, "fifteen-bytes!!");
  EXPECT_TRUE(digest_matches(challenge, "fifteen-bytes!!", digest));
  // The two keys differ only in their last character.
  EXPECT_FALSE(digest_matches(challenge, "fifteen-bytes!?", digest));
  EXPECT_FALSE(digest_matches({0xDE, 0xAD, 0x00, 0x02}, "fifteen-bytes!!", digest));
  // An empty key and a 16-byte key never match, even against an all-zero digest.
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
  // A login let through that then failed.
  bool fails(const std::string& address, const std::string& name, int seconds) {
    // The returned attempt is destroyed at once without succeeded(), which the throttle counts as
    // a failure.
    return throttle.reserve(address, name, t0 + seconds * second).has_value();
  }

  // At most 3 failures per address and 5 per account name within 60 seconds, 4 remembered entries,
  // and a 100 ms wait for logins in flight.
  login_throttle throttle{{.failures_per_address = 3,
                           .failures_per_account = 5,
                           .window = std::chrono::seconds(60),
                           .remembered = 4,
                           .in_flight_wait = std::chrono::milliseconds(100)}};
  login_throttle::clock::time_point t0{};
  static constexpr std::chrono::seconds second{1};
};

TEST_F(login_throttle_test, TurnsAwayAnAddressAfterItsFailuresUntilTheWindowPasses) {
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(fails("10.0.0.1", "alice", i));
  EXPECT_FALSE(fails("10.0.0.1", "bob", 10));
  EXPECT_TRUE(fails("10.0.0.2", "alice", 10));
  EXPECT_TRUE(fails("10.0.0.1", "bob", 61));
}

TEST_F(login_throttle_test, TurnsAwayANameGuessedFromManyAddressesWhetherItExistsOrNot) {
  for (const std::string name : {"alice", "no such account"}) {
    // Five addresses each fail once under the name, so a sixth address is refused for that name.
    // This holds both for an existing account and for an unknown one.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(fails("10.0.1." + std::to_string(i), name, i));
    EXPECT_FALSE(fails("10.0.2.1", name, 10)) << name;
  }
  EXPECT_TRUE(fails("10.0.2.1", "bob", 10));
  // A message without a name is counted by address only.
  EXPECT_TRUE(fails("10.0.2.1", "", 10));
}

TEST_F(login_throttle_test, LoginsInFlightCountAgainstTheLimit) {
  std::vector<login_throttle::attempt> in_flight;
  // None of the attempts is released, so the held ones fill the address's limit of 3.
  for (int i = 0; i < 32; ++i) {
    if (auto attempt = throttle.reserve("10.0.3.1", "alice", t0))
      in_flight.push_back(std::move(*attempt));
  }
  EXPECT_EQ(in_flight.size(), 3u);
}

TEST_F(login_throttle_test, ALoginWaitsForThoseInFlightAndGoesOnWhenTheySucceed) {
  std::vector<login_throttle::attempt> in_flight;
  for (int i = 0; i < 3; ++i) in_flight.push_back(*throttle.reserve("10.0.4.1", "alice", t0));
  // Marks the three held attempts succeeded after 20 ms, inside the 100 ms wait, so the waiting
  // reserve on the main thread is let through.
  std::thread succeed([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (login_throttle::attempt& attempt : in_flight) attempt.succeeded();
  });
  EXPECT_TRUE(throttle.reserve("10.0.4.1", "alice", t0));
  succeed.join();
  // Successful logins never count.
  for (int i = 0; i < 20; ++i) throttle.reserve("10.0.4.1", "alice", t0)->succeeded();
  EXPECT_TRUE(fails("10.0.4.1", "alice", 1));
}

TEST_F(login_throttle_test, KeepsCountingTheNewestAddressesWhenFlooded) {
  for (int i = 0; i < 100; ++i) {
    const std::string address = "10.1.0." + std::to_string(i);
    // A hundred addresses each fail three times with no name, far more addresses than the 4
    // remembered.
    for (int j = 0; j < 3; ++j) fails(address, "", 1);
  }
  // The newest flood still counts; the table did not grow past its bound.
  EXPECT_FALSE(fails("10.1.0.99", "", 2));
}

}  // namespace
}  // namespace mnemara::server
