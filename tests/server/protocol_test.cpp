// The server's side of the protocol, byte by byte, against a device made of
// raw bytes.
#include <gtest/gtest.h>

#include <thread>

#include "server/direction_rule.h"
#include "server/server_messages.h"
#include "server/wire_bytes.h"
#include "sync/chunk_reader.h"
#include "sync/messages_download.h"
#include "tests/server/raw_client.h"
#include "tests/server/running_server.h"
#include "tests/server/sample_database.h"

namespace mnemara::server {
namespace {

using testing::header_fields;
using testing::raw_client;
using testing::sample_database;
using testing::summary_content;

// Both verdicts are six bytes long, which is why every verdict below is read with read(6).
constexpr char ok[] = "OK 200";
constexpr char refused[] = "ER 401";

// Each test gets a fresh in-process server with its own database, so accounts and counted failures
// don't carry over between tests.
class protocol_test : public ::testing::Test {
 protected:
  // A logged-in device; the verdict is checked.
  std::unique_ptr<raw_client> logged_in(const header_fields& header = {}) {
    auto client = std::make_unique<raw_client>(server.port());
    client->log_in("alice", "secret", header);
    EXPECT_EQ(client->read(6), ok);
    return client;
  }

  // Expected server-state bytes built with the server's own encoder, for comparison with raw
  // reads.
  std::string state_bytes(std::uint32_t start, std::uint32_t modified, std::uint32_t offset = 0) {
    const auto bytes = encode_server_state({start, modified, offset});
    return {bytes.begin(), bytes.end()};
  }

  testing::running_server server;
};

TEST_F(protocol_test, LoginVerdicts) {
  struct login_case {
    const char* name;
    const char* key;
    const char* verdict;
  };
  for (const login_case& c :
       {login_case{"alice", "secret", ok}, login_case{"alice", "Secret", refused},
        login_case{"mallory", "secret", refused}}) {
    raw_client client(server.port());
    client.log_in(c.name, c.key);
    EXPECT_EQ(client.read(6), c.verdict) << c.name << " " << c.key;
    // A refused device must also be disconnected, not left to try again on the same connection.
    if (std::string(c.verdict) == refused) {
      EXPECT_TRUE(client.closed());
    }
  }
  raw_client not_a_login(server.port());
  // Reads and ignores the challenge, then sends bytes that differ from the login message answer
  // builds; the server must still answer refused.
  not_a_login.read(4);
  not_a_login.send(std::string(89, '\x02') + "\x0e" + std::string(14, '\x01'));
  EXPECT_EQ(not_a_login.read(6), refused);
  // A name that did not log in shows only as its length and a short hash
  // (it may be a key typed into the wrong field); keys never show.
  EXPECT_EQ(server.log_text().find("mallory"), std::string::npos);
  EXPECT_NE(server.log_text().find("login refused for a name of 7 bytes (hash "),
            std::string::npos);
  EXPECT_EQ(server.log_text().find("secret"), std::string::npos);
  EXPECT_NE(server.log_text().find("login for account alice accepted"), std::string::npos);
}

TEST_F(protocol_test, SilentDeviceIsDroppedAfterTheLoginGrace) {
  raw_client client(server.port());
  EXPECT_EQ(client.read(4).size(), 4u);
  client.send(std::string(20, '\x01'));  // part of a login, then nothing
  // The 20 bytes are fewer than a full login, so only the one-second login_grace from short_limits
  // ends this connection.
  EXPECT_TRUE(client.closed());
  // Stopping first lets the per-address summary line be written before the log is searched.
  server.stop();
  EXPECT_NE(server.log_text().find("127.0.0.1: 1 connections ended before a login in the last "
                                   "minute (0 refused, 1 without a login in time"),
            std::string::npos)
      << server.log_text();
}

TEST(protocol, RepeatedFailuresTurnTheAddressAwayEvenWithTheRightKey) {
  testing::running_server server(testing::running_server::short_limits(),
                                 {.failures_per_address = 3});
  for (int i = 0; i < 3; ++i) {
    raw_client guess(server.port());
    guess.log_in("alice", "guess" + std::to_string(i));
    EXPECT_EQ(guess.read(6), refused);
  }
  // Three refusals reached failures_per_address, so this connection from the same address is
  // closed before its login is judged, even though the key is right.
  raw_client owner(server.port());
  owner.log_in("alice", "secret");
  EXPECT_EQ(owner.read(6), "");  // no verdict: closed
  server.stop();
  EXPECT_NE(server.log_text().find("1 turned away after failed logins"), std::string::npos)
      << server.log_text();
}

TEST(protocol, SimultaneousWrongLoginsFromOneAddressGetNoMoreChecksThanTheLimit) {
  testing::running_server server(testing::running_server::short_limits(),
                                 {.failures_per_address = 5},
                                 {.logging_in = 32, .logged_in = 32, .per_address = 32});
  std::vector<std::unique_ptr<raw_client>> guessers;
  std::vector<std::string> challenges;
  for (int i = 0; i < 32; ++i) {
    guessers.push_back(std::make_unique<raw_client>(server.port(), "127.0.0.7"));
    challenges.push_back(guessers.back()->read(4));
  }
  // Every login is in before any verdict could be counted.
  for (int i = 0; i < 32; ++i) guessers[i]->answer(challenges[i], "alice", "guess");
  int verdicts = 0;
  // Connections past the limit are closed without a verdict, so their read returns empty and adds
  // nothing; at most five may be refused.
  for (auto& guesser : guessers) verdicts += guesser->read(6) == refused ? 1 : 0;
  EXPECT_LE(verdicts, 5);
}

TEST(protocol, OverTheLimitAKnownAndAnUnknownNameAreAnsweredAlike) {
  // The address limit is set high so that only the per-account limit of three can cut off the
  // fourth attempt.
  testing::running_server server(testing::running_server::short_limits(),
                                 {.failures_per_address = 100, .failures_per_account = 3});
  for (const char* name : {"alice", "mallory"}) {
    for (int i = 0; i < 3; ++i) {
      raw_client guess(server.port());
      guess.log_in(name, "guess");
      EXPECT_EQ(guess.read(6), refused) << name;
    }
    // The fourth attempt ends silently for the known alice and the unknown mallory alike, so the
    // answers don't show which names exist.
    raw_client over(server.port());
    over.log_in(name, "guess");
    EXPECT_EQ(over.read(6), "") << name;  // closed without a verdict
  }
}

// The answers of a device holding db to the requests for everything.
std::string answers_for_everything(const learning_database& db) {
  // The answers are read in this order: each element's fields and both texts, each queue entry's
  // texts and ctgr, the category table, the count of user cases followed by their raw bytes, and a
  // final byte 2.
  std::string out;
  for (const stored_element& e : db.elements) {
    put_fields(out, e.fields);
    put_long_text(out, e.q);
    put_long_text(out, e.a);
  }
  for (const stored_queue_entry& q : db.queue) {
    put_long_text(out, q.q);
    put_long_text(out, q.a);
    put_u16(out, q.ctgr);
  }
  put_category_table(out, db.categories);
  put_u32(out, static_cast<std::uint32_t>(db.user_cases.size() / user_case_bytes));
  out += db.user_cases;
  put_u8(out, 2);
  return out;
}

TEST_F(protocol_test, UploadIntoAnEmptyAccountThenInSyncOnTheSameConnection) {
  const learning_database db = sample_database();
  auto client = logged_in();
  // The account holds nothing yet, so the server decides to upload and reports a zero start and
  // modification time.
  client->send_stream(summary_content(db, true));
  EXPECT_EQ(client->read(1), std::string(1, static_cast<char>(decide_upload)));
  EXPECT_EQ(client->read(12), state_bytes(0, 0));

  // This is the request stream expected: every element (each paired with 7), every queue entry by
  // key_of, and the category table.
  upload_plan everything;
  for (const stored_element& e : db.elements) everything.elements.push_back({e.id, 7});
  for (const stored_queue_entry& q : db.queue) everything.queue.push_back(key_of(q));
  everything.categories = true;
  EXPECT_EQ(client->read_stream(), encode_upload_requests(everything));
  client->send_stream(answers_for_everything(db));
  // The weights follow the stream as plain bytes, outside any compressed chunk.
  client->send(std::string(db.weights.begin(), db.weights.end()));

  // Same connection, no second login.
  client->send_header({});
  client->send_stream(summary_content(db, true));
  EXPECT_EQ(client->read(1), std::string(1, static_cast<char>(decision_in_sync)));
  // A budget of 1 << 30 bytes (one GiB) means loading is not cut short by the budget.
  memory_budget budget{std::size_t{1} << 30};
  // Version 1 is the one this upload created, since the account was empty.
  learning_database stored = *server.store()->load_version(server.account_id("alice"), 1, budget);
  // The stored last_modified equals the default header's value, not db's. It is checked on its own
  // and then copied over before the whole database is compared.
  EXPECT_EQ(stored.last_modified, header_fields{}.last_modified);
  stored.last_modified = db.last_modified;
  EXPECT_EQ(stored, db);
}

// Weights or user cases that are no numbers would poison every device's
// training: an upload holding one is not stored.
TEST_F(protocol_test, AnUploadWithAWeightOrAUserCaseThatIsNoNumberIsNotStored) {
  struct poisoned {
    const char* what;
    bool in_cases;
    std::string bits;  // the first value's bytes as sent
  };
  for (const poisoned& p : {poisoned{"NaN weight", false, "\xff\xff\xff\xff"},
                            poisoned{"NaN case", true, "\x01\x00\xc0\x7f"},
                            poisoned{"infinite case", true, std::string("\x00\x00\x80\x7f", 4)},
                            poisoned{"-infinite case", true, std::string("\x00\x00\x80\xff", 4)}}) {
    learning_database db = sample_database();
    // Guarantees that the first four bytes exist, so replace(0, 4, ...) overwrites exactly the
    // first value.
    ASSERT_GE(db.user_cases.size(), 4u);
    if (p.in_cases)
      db.user_cases.replace(0, 4, p.bits);
    else
      std::copy(p.bits.begin(), p.bits.end(), db.weights.begin());
    auto client = logged_in();
    client->send_stream(summary_content(db, true));
    ASSERT_EQ(client->read(1), std::string(1, static_cast<char>(decide_upload))) << p.what;
    // The state and the request stream are read only to reach the point where the answers are
    // sent.
    client->read(12);
    client->read_stream();
    client->send_stream(answers_for_everything(db));
    client->send(std::string(db.weights.begin(), db.weights.end()));
    // The poisoned upload ends the connection and leaves the account without any stored version.
    EXPECT_TRUE(client->closed()) << p.what;
    EXPECT_TRUE(server.store()->versions(server.account_id("alice")).empty()) << p.what;
  }
}

TEST_F(protocol_test, ImportFromAnEmptyAccountEndsAfterTheServerState) {
  // With mode 1 the server sends its state right after the verdict, before any summary.
  auto client = logged_in({.mode = 1});
  EXPECT_EQ(client->read(12), state_bytes(0, 0));
  // The device sends no summary but its next command.
  client->send_header({});
  client->send_stream(summary_content(learning_database{}, true));
  EXPECT_EQ(client->read(1), std::string(1, static_cast<char>(decide_upload)));
}

TEST_F(protocol_test, FreshDeviceDownloadsTheStoredVersion) {
  const learning_database db = sample_database();
  const std::int64_t alice = server.account_id("alice");
  // Stores db as alice's version, dated a minute before the server's fixed clock.
  ASSERT_TRUE(server.store()->store_version(alice, db, "test", 0, testing::server_clock - 60));

  // The device's now is five seconds behind server_clock; the 5 expected as the third state value
  // equals that difference.
  auto client =
      logged_in({.time_of_start = 42, .last_modified = 0, .now = testing::server_clock - 5});
  client->send_stream(summary_content(learning_database{}, true));
  EXPECT_EQ(client->read(1), std::string(1, static_cast<char>(decide_download)));
  EXPECT_EQ(client->read(12), state_bytes(db.time_of_start, db.last_modified, 5));

  // Reads download commands with the sync library's chunk reader on the raw socket until one ends
  // the download.
  ccr reader;
  ccr_init(reader, client->socket());
  std::vector<int> commands;
  for (;;) {
    const download_command c = read_download_command(reader);
    commands.push_back(c.command);
    if (ends_download(c.command)) break;
  }
  ccr_deinit(reader);
  EXPECT_EQ(commands, (std::vector<int>{1, 1, 1, 2, 2, 5}));
  // After the commands come 640 bytes of weights (160 four-byte values in sample_database), then
  // the encoded user cases.
  EXPECT_EQ(client->read(640), std::string(db.weights.begin(), db.weights.end()));
  const std::string cases = encode_user_cases(db.user_cases);
  EXPECT_EQ(client->read(cases.size()), cases);
}

TEST_F(protocol_test, MalformedStreamEndsOnlyItsOwnConnection) {
  auto broken = logged_in();
  broken->send(std::string("\x05\x00garbage", 9));  // a chunk that is no zlib stream
  EXPECT_TRUE(broken->closed());
  // A connection opened after the broken one still gets its decision byte, so the bad stream did
  // not stop the server.
  auto fine = logged_in();
  fine->send_stream(summary_content(sample_database(), true));
  EXPECT_EQ(fine->read(1).size(), 1u);
}

TEST(protocol, SummaryOverTheMemoryCapEndsTheConnection) {
  connection_limits limits = testing::running_server::short_limits();
  limits.memory_cap = 64 * 1024;
  testing::running_server server(limits);
  raw_client client(server.port());
  client.log_in("alice", "secret");
  EXPECT_EQ(client.read(6), ok);
  // 10,000 elements of 18 bytes: more than the cap, though it compresses well.
  std::string summary = testing::le32(10000);
  // The decompressed size is 4 + 10,000 × 18 = 180,004 bytes, against a cap of 64 × 1024 = 65,536.
  for (std::uint32_t id = 0; id < 10000; ++id) summary += testing::le32(id) + std::string(14, 'x');
  client.send_stream(summary);
  EXPECT_TRUE(client.closed());
  EXPECT_NE(server.log_text().find("memory cap"), std::string::npos);
}

TEST_F(protocol_test, SyncsOfOneAccountWaitForEachOther) {
  const learning_database db = sample_database();
  ASSERT_TRUE(server.store()->store_version(server.account_id("alice"), db, "test", 0, 1));
  // The first device holds the account while its summary is due.
  auto first = logged_in();
  // Polls every millisecond for up to about 60 seconds until the first connection's sync has taken
  // the account lock.
  for (int i = 0; i < 60000 && !server.account_busy("alice"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(server.account_busy("alice"));
  auto second = logged_in();
  second->send_stream(summary_content(db, true));
  // Within 150 ms the second device gets no decision, because the first still holds the lock.
  EXPECT_EQ(second->read(1, std::chrono::milliseconds(150)), "");
  first->send_stream(summary_content(db, true));
  const std::string in_sync(1, static_cast<char>(decision_in_sync));
  EXPECT_EQ(first->read(1), in_sync);
  // Once the first summary is answered, the second device is answered as well.
  EXPECT_EQ(second->read(1), in_sync);
}

TEST_F(protocol_test, NewKeyEndsConnectionsLoggedInWithTheOldOne) {
  const learning_database db = sample_database();
  ASSERT_TRUE(server.store()->store_version(server.account_id("alice"), db, "test", 0, 1));
  auto client = logged_in();
  client->send_stream(summary_content(db, true));
  EXPECT_EQ(client->read(1), std::string(1, static_cast<char>(decision_in_sync)));
  // The key changes in the store while the connection is open; the next sync header on that
  // connection must end it instead of starting another sync.
  ASSERT_TRUE(server.store()->set_key("alice", "changed"));
  client->send_header({});
  EXPECT_TRUE(client->closed());
}

}  // namespace
}  // namespace mnemara::server
